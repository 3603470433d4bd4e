// Draws the program's artwork into the folder given on the command line:
// the background, the icon (also as SVG) and emblems, and the three progress clips.
#include "drawing.h"
#include "writers.h"

#include <QDir>

#include <cstdio>

namespace generator {

namespace {

// Stores the frame count and rate as PNG text, since the strip's width alone does not tell where
// one frame ends. `frames` must be the count the strip was drawn with.
bool writeClip(const QString& path, const QImage& strip, int frames, int rate) {
    return writePng(strip, path,
                    {{QStringLiteral("Frames"), QString::number(frames)},
                     {QStringLiteral("Rate"), QString::number(rate)}});
}

} // namespace

} // namespace generator

// Returns 2 for wrong usage, 1 for a missing folder or a failed write, and 0 on success. No
// QGuiApplication is made: painting shapes on a QImage works without one, but drawing text would
// need it.
int main(int argc, char** argv) {
    using namespace generator;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists()) {
        std::fprintf(stderr, "%s: no such folder\n", argv[1]);
        return 1;
    }
    auto path = [&](const char* name) { return out.filePath(QLatin1String(name)); };

    // From here the first failure skips all later drawing and writing, because && stops early;
    // files already written stay in place.
    bool ok = writeBaselineJpeg(drawBackground(), path("background.jpg"), 90);

    const QImage icon16 = drawIcon(16), icon32 = drawIcon(32), icon48 = drawIcon(48);
    ok = ok && writeIco({icon16, icon32, icon48}, path("program.ico"));
    ok = ok && writePng(icon16, path("icon-16.png"));
    ok = ok && writePng(icon32, path("icon-32.png"));
    ok = ok && writePng(icon48, path("icon-48.png"));
    ok = ok && writePng(drawIcon(128), path("icon-128.png"));
    ok = ok && writePng(drawIcon(256), path("icon-256.png"));
    ok = ok && saveBytes(path("icon.svg"), drawIconSvg());
    ok = ok && writePng(icon48, path("emblem.png"));
    ok = ok && writeIco({icon48}, path("emblem.ico"));

    const QImage large = drawLargeEmblem(128);
    ok = ok && writePng(large, path("emblem-large.png"));
    ok = ok && writeIco({large}, path("emblem-large.ico"));

    const int rate = 15;
    // The frame count stands twice in each call, for the drawing and for the text chunk, and both
    // must agree. This strip is 272 * 20 = 5440 pixels wide.
    ok = ok && writeClip(path("copy-file.png"), drawCopyFileClip(272, 60, 20), 20, rate);
    ok = ok && writeClip(path("copy-files.png"), drawCopyFilesClip(272, 60, 31), 31, rate);
    ok = ok && writeClip(path("delete-file.png"), drawDeleteFileClip(304, 60, 24), 24, rate);

    if (!ok) {
        std::fprintf(stderr, "%s: could not write the assets\n", argv[0]);
        return 1;
    }
    return 0;
}
