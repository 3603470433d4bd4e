#pragma once

#include <QByteArray>
#include <QImage>

namespace generator {

// The background: 1152 x 896, black with a repeating steel-blue and grey lattice.
QImage drawBackground();

// The program symbol, a folder with an arrow, in pale light blue on transparency.
QImage drawIcon(int size);

// The same symbol as an SVG document in a 48-unit square, for any size.
QByteArray drawIconSvg();

// The symbol in steel blue on an opaque black square; alpha is 0 or 255 only.
QImage drawLargeEmblem(int size);

// Progress clips: the frames side by side, light artwork on black.
QImage drawCopyFileClip(int frameWidth, int frameHeight, int frames);
QImage drawCopyFilesClip(int frameWidth, int frameHeight, int frames);
QImage drawDeleteFileClip(int frameWidth, int frameHeight, int frames);

} // namespace generator
