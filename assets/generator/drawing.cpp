/*
 * Paints the artwork with QPainter on off-screen images, from coordinates and colours fixed in the
 * code, so equal arguments give equal pictures. One set of polygons in a 48-unit square feeds both
 * the raster symbol and the SVG text. The clips share the folder, sheet and bin helpers and are
 * built as one wide strip, each frame shifted and clipped to its own slot. Helpers that move, turn
 * or scale the painter put that back, but pens and brushes may stay changed, so each drawing step
 * sets its own.
 */
#include "drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace generator {

namespace {

const QColor steelBlue(70, 130, 180);
const QColor paleBlue(200, 228, 255);
const QColor paleBlueBack(168, 204, 240);
const QColor paleBlueEdge(120, 168, 214);

constexpr double pi = 3.14159265358979323846;

// t is not clamped: 0 gives a, 1 gives b, and values outside that range run past them.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// ---- the symbol, drawn in a 48-unit square ------------------------------

QPolygonF folderBack() {
    return QPolygonF({{4, 11}, {5, 9}, {17, 9}, {21, 13}, {43, 13}, {44, 14}, {44, 39}, {4, 39}});
}

QPolygonF folderFront() {
    return QPolygonF({{4, 19}, {44, 19}, {44, 39}, {4, 39}});
}

// A shaft 6 units thick, then a head 18 units tall whose tip (36, 29) lies at half the front
// flap's height, 19 to 39.
QPolygonF arrowOutline() {
    return QPolygonF({{11, 26}, {25, 26}, {25, 20}, {36, 29}, {25, 38}, {25, 32}, {11, 32}});
}

QPainterPath arrow() {
    QPainterPath path;
    path.addPolygon(arrowOutline());
    path.closeSubpath();
    return path;
}

struct SymbolColours {
    QColor back, front, edge, arrow;
};

// Copies the colours above when statics are initialised, which follows definition order within a
// file, so those definitions must stay above this one.
const SymbolColours iconColours{paleBlueBack, paleBlue, paleBlueEdge, steelBlue};
constexpr double edgeWidth = 1.5;

// Works in 48-unit coordinates and lets the scale fit them to `size`. The pen scales too: an edge
// of 1.5 units is 1 pixel wide at size 32 and 0.5 at 16.
void drawSymbol(QPainter& p, double size, const SymbolColours& c, bool outline) {
    p.save();
    p.scale(size / 48.0, size / 48.0);
    const QPen edge = outline ? QPen(c.edge, edgeWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)
                              : QPen(Qt::NoPen);
    p.setPen(edge);
    p.setBrush(c.back);
    p.drawPolygon(folderBack());
    p.setBrush(c.front);
    p.drawPolygon(folderFront());
    // The arrow has no edge, with or without `outline`.
    p.setPen(Qt::NoPen);
    p.setBrush(c.arrow);
    p.drawPath(arrow());
    p.restore();
}

// ---- clip pieces --------------------------------------------------------

const QColor folderBackColour(150, 178, 208);
const QColor folderFrontColour(198, 216, 236);
const QColor folderEdgeColour(232, 240, 250);
const QColor sheetColour(246, 246, 246);
const QColor sheetLineColour(140, 150, 165);
const QColor binColour(190, 198, 210);
const QColor binEdgeColour(236, 240, 246);

// A folder in the rectangle: the back with its tab, then separately the front
// flap, so that a sheet can be drawn between the two.
void drawFolderBack(QPainter& p, const QRectF& r) {
    const double tab = r.width() * 0.38;
    QPolygonF back({{r.left(), r.top() + 4},
                    {r.left() + 2, r.top()},
                    {r.left() + tab, r.top()},
                    {r.left() + tab + 5, r.top() + 5},
                    {r.right(), r.top() + 5},
                    {r.right(), r.bottom()},
                    {r.left(), r.bottom()}});
    p.setPen(QPen(folderEdgeColour, 1));
    p.setBrush(folderBackColour);
    p.drawPolygon(back);
}

void drawFolderFront(QPainter& p, const QRectF& r) {
    // The flap starts 11 below the top while the back's body starts at 5, so a strip of the back
    // stays visible. Its upper edge is shifted 3 to the right, which makes it look tilted open.
    QPolygonF front({{r.left() + 3, r.top() + 11},
                     {r.right() + 3, r.top() + 11},
                     {r.right(), r.bottom()},
                     {r.left(), r.bottom()}});
    p.setPen(QPen(folderEdgeColour, 1));
    p.setBrush(folderFrontColour);
    p.drawPolygon(front);
}

// A sheet of paper, 18 x 24, with a folded corner and lines of text.
void drawSheet(QPainter& p, QPointF centre, double angle, double scale = 1.0,
               double opacity = 1.0) {
    p.save();
    // Replaces the painter's opacity rather than multiplying it; the restore at the end brings the
    // former value back.
    p.setOpacity(opacity);
    p.translate(centre);
    p.rotate(angle);
    p.scale(scale, scale);
    // The outline is centred on the origin, so the sheet turns and shrinks about `centre`.
    QPolygonF outline({{-9, -12}, {4, -12}, {9, -7}, {9, 12}, {-9, 12}});
    p.setPen(QPen(sheetLineColour, 0.8));
    p.setBrush(sheetColour);
    p.drawPolygon(outline);
    p.setBrush(QColor(205, 210, 218));
    p.drawPolygon(QPolygonF({{4, -12}, {4, -7}, {9, -7}}));
    p.setPen(QPen(sheetLineColour, 1.2));
    for (int i = 0; i < 5; ++i) {
        // Lines at y = -4, -0.5, 3, 6.5 and 10; the last stops at x = 1 like the end of a
        // paragraph.
        const double y = -4 + i * 3.5;
        p.drawLine(QPointF(-6, y), QPointF(i == 4 ? 1 : 6, y));
    }
    p.restore();
}

QImage blankStrip(int frameWidth, int frameHeight, int frames) {
    QImage strip(frameWidth * frames, frameHeight, QImage::Format_RGB32);
    strip.fill(Qt::black);
    return strip;
}

// A sheet on its arc from one folder to the other; t runs 0..1.
QPointF arc(QPointF from, QPointF to, double height, double t) {
    // The sine is 0 at both ends, so the path starts at `from` and ends at `to`. Image y grows
    // downwards, so subtracting lifts the sheet, by the full `height` at t = 0.5.
    return QPointF(lerp(from.x(), to.x(), t),
                   lerp(from.y(), to.y(), t) - std::sin(pi * t) * height);
}

// Paints back, sheets, then front in each frame, so a sheet seems to rise out of the left folder
// and sink into the right one. `frames` and `sheets` are divisors and must not be 0.
void drawTransferClip(QImage& strip, int frameWidth, int frameHeight, int frames, int sheets) {
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF left(10, frameHeight - 46, 54, 38);
    const QRectF right(frameWidth - 64, frameHeight - 46, 54, 38);
    // For frames 60 high this is y = 36; with the arc's 24 the sheet's centre peaks at 12, so its
    // upright 24-unit height just touches the top edge.
    const QPointF from(left.center().x(), left.center().y() + 3);
    const QPointF to(right.center().x(), right.center().y() + 3);
    for (int i = 0; i < frames; ++i) {
        p.save();
        p.translate(i * frameWidth, 0);
        // Set after the shift, so it is in the frame's own coordinates; it keeps drawing from
        // spilling into the neighbouring frames.
        p.setClipRect(0, 0, frameWidth, frameHeight);
        drawFolderBack(p, left);
        drawFolderBack(p, right);
        for (int k = 0; k < sheets; ++k) {
            double t = double(i) / frames + double(k) / sheets;
            // Keeps only the fraction, so sheets stay evenly spaced and wrap round: frame 30 of 31
            // with k = 2 of 3 gives 1.634, then 0.634. t = 1 would equal t = 0, so the last frame
            // leads into the first without a repeat.
            t -= std::floor(t);
            drawSheet(p, arc(from, to, 24, t), 22 * std::sin(2 * pi * t));
        }
        drawFolderFront(p, left);
        drawFolderFront(p, right);
        p.restore();
    }
}

void drawBin(QPainter& p, const QRectF& body, double lidAngle) {
    QPolygonF shape({body.topLeft(),
                     body.topRight(),
                     {body.right() - 4, body.bottom()},
                     {body.left() + 4, body.bottom()}});
    p.setPen(QPen(binEdgeColour, 1));
    p.setBrush(binColour);
    p.drawPolygon(shape);
    p.setPen(QPen(QColor(120, 130, 145), 1.4));
    for (int i = 1; i < 4; ++i) {
        // Three ribs at the quarters of the top and of the narrower bottom, so they slant with the
        // bin's sides.
        const double x = lerp(body.left(), body.right(), i / 4.0);
        const double xb = lerp(body.left() + 4, body.right() - 4, i / 4.0);
        p.drawLine(QPointF(x, body.top() + 5), QPointF(xb, body.bottom() - 4));
    }
    // The lid hinges at its right end, so it lifts away from the sheet.
    p.save();
    // The origin moves to the hinge, so the lid extends to negative x. A positive angle turns
    // clockwise on screen and raises its left end; at 0 it overhangs the body by 3 on both sides.
    p.translate(body.right() + 3, body.top() - 1);
    p.rotate(lidAngle);
    p.setPen(QPen(binEdgeColour, 1));
    p.setBrush(binColour);
    p.drawRect(QRectF(-body.width() - 6, -5, body.width() + 6, 5));
    p.drawRect(QRectF(-body.width() / 2 - 9, -9, 12, 4));
    p.restore();
}

} // namespace

QImage drawBackground() {
    // Width and height are 18 and 14 whole steps, so the lattice meets opposite edges at matching
    // points.
    const int width = 1152, height = 896, step = 64;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // A lattice of diamonds: lines x + y = k * step and x - y = k * step.
    p.setPen(QPen(QColor(34, 64, 92), 1.0));
    // One range of k serves both families: x + y needs 0 to 32 and x - y needs -14 to 18. Lines
    // that miss the image draw nothing, and the 2-pixel overrun hides the line ends.
    for (int k = -height / step - 1; k <= (width + height) / step + 1; ++k) {
        const double c = k * step;
        p.drawLine(QPointF(c + 2, -2), QPointF(c - height - 2, height + 2));
        p.drawLine(QPointF(c - 2, -2), QPointF(c + height + 2, height + 2));
    }
    // Inner grey diamonds, half the size, centred in every cell.
    p.setPen(QPen(QColor(58, 58, 62), 1.0));
    p.setBrush(Qt::NoBrush);
    for (int y = 0; y <= height + step; y += step / 2) {
        for (int x = 0; x <= width + step; x += step / 2) {
            // On this half-step grid an even sum is a lattice crossing and an odd one a cell's
            // centre: (32, 32) gives 2 and is skipped, (32, 0) gives 1 and gets a diamond. The
            // stud loop below uses the opposite test.
            if (((x + y) / (step / 2)) % 2 == 0) continue;
            const double r = step / 6.0;
            p.drawPolygon(QPolygonF(
                {{x - r, double(y)}, {double(x), y - r}, {x + r, double(y)}, {double(x), y + r}}));
            p.fillRect(QRectF(x - 1, y - 1, 2, 2), QColor(86, 86, 92));
        }
    }
    // Steel-blue studs where the lattice lines cross.
    p.setPen(Qt::NoPen);
    p.setBrush(steelBlue.darker(130));
    for (int y = 0; y <= height; y += step / 2)
        for (int x = 0; x <= width; x += step / 2)
            if (((x + y) / (step / 2)) % 2 == 0) p.drawEllipse(QPointF(x, y), 2.2, 2.2);
    return image;
}

QImage drawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Below 32 the edge would be thinner than a pixel and only blur the shape, so it is left out.
    drawSymbol(p, size, iconColours, size >= 32);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray drawIconSvg() {
    // Builds "4,11 5,9 ..." from the polygons the raster symbol uses, so a change to a shape
    // reaches both.
    auto points = [](const QPolygonF& polygon) {
        QByteArray text;
        for (const QPointF& pt : polygon)
            text += (text.isEmpty() ? "" : " ") + QByteArray::number(pt.x()) + ',' +
                    QByteArray::number(pt.y());
        return text;
    };
    auto colour = [](const QColor& c) { return c.name().toLatin1(); };
    // Begins with the quote that closes the fill attribute, so it has to follow a colour directly.
    const QByteArray edge = "\" stroke=\"" + colour(iconColours.edge) + "\" stroke-width=\"" +
                            QByteArray::number(edgeWidth) +
                            "\" stroke-linejoin=\"miter\" stroke-linecap=\"square\"/>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
           "viewBox=\"0 0 48 48\">\n"
           "  <polygon points=\"" +
           points(folderBack()) + "\" fill=\"" + colour(iconColours.back) + edge +
           "  <polygon points=\"" + points(folderFront()) + "\" fill=\"" +
           colour(iconColours.front) + edge + "  <polygon points=\"" + points(arrowOutline()) +
           "\" fill=\"" + colour(iconColours.arrow) + "\"/>\n</svg>\n";
}

QImage drawLargeEmblem(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The square's corners are cut without smoothing: no half-transparent pixel.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRect(0, 0, size, size), size / 10.0, size / 10.0);
    p.setRenderHint(QPainter::Antialiasing);
    // A margin of 6% on each side and a symbol of 88% fill the square: at 128, 7.68 + 112.64 +
    // 7.68.
    p.translate(size * 0.06, size * 0.06);
    drawSymbol(p, size * 0.88,
               {steelBlue.darker(140), steelBlue, steelBlue.lighter(130), Qt::black}, true);
    p.end();
    // Snaps alpha to 0 or 255. The format is not premultiplied, so setting the alpha bits leaves
    // the colour as it is.
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            line[x] = qAlpha(line[x]) < 128 ? qRgba(0, 0, 0, 0) : (line[x] | 0xff000000u);
    }
    return image;
}

QImage drawCopyFileClip(int frameWidth, int frameHeight, int frames) {
    QImage strip = blankStrip(frameWidth, frameHeight, frames);
    drawTransferClip(strip, frameWidth, frameHeight, frames, 1);
    return strip;
}

QImage drawCopyFilesClip(int frameWidth, int frameHeight, int frames) {
    QImage strip = blankStrip(frameWidth, frameHeight, frames);
    drawTransferClip(strip, frameWidth, frameHeight, frames, 3);
    return strip;
}

// The sheet flies to the bin's mouth during the first 70% of the clip, then drops, shrinks and
// fades while specks scatter. Of 24 frames, 0 to 16 are flight and 17 to 23 the fall.
QImage drawDeleteFileClip(int frameWidth, int frameHeight, int frames) {
    QImage strip = blankStrip(frameWidth, frameHeight, frames);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF folder(10, frameHeight - 46, 54, 38);
    const QRectF bin(frameWidth - 62, frameHeight - 36, 36, 32);
    const QPointF from(folder.center().x(), folder.center().y() + 3);
    const QPointF mouth(bin.center().x(), bin.top() - 12);
    // Fixed offsets for the specks the sheet crumbles into.
    const QPointF specks[] = {{-7, -2}, {5, -6},  {-3, -9}, {8, 1},
                              {-9, -7}, {2, -12}, {6, -3},  {-5, 2}};
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / frames;
        p.save();
        p.translate(i * frameWidth, 0);
        p.setClipRect(0, 0, frameWidth, frameHeight);
        drawFolderBack(p, folder);
        // Both phases meet at `mouth` with angle 0, scale 1 and full opacity, so the change shows
        // no jump. The 0.7 and 0.3 here and at the specks must change together.
        if (t < 0.7) {
            const double u = t / 0.7;
            drawSheet(p, arc(from, mouth, 22, u), -25 * std::sin(pi * u));
        } else {
            // Into the bin, shrinking and fading away.
            const double v = (t - 0.7) / 0.3;
            drawSheet(p, QPointF(mouth.x(), lerp(mouth.y(), bin.top() + 14, v)), 0, 1 - 0.5 * v,
                      1 - v);
        }
        drawFolderFront(p, folder);
        double lid = 0;
        // Half a sine wave over t = 0.5 to 0.95: the lid starts and ends closed and is widest, 38
        // degrees, at t = 0.725, just after the sheet reaches the mouth.
        if (t > 0.5 && t < 0.95) lid = 38 * std::sin(pi * (t - 0.5) / 0.45);
        // Painted after the sheet, so the falling sheet disappears behind the bin's body.
        drawBin(p, bin, lid);
        if (t >= 0.7) {
            const double v = (t - 0.7) / 0.3;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(235, 240, 248));
            p.setOpacity(1 - v);
            // The specks spread from 0.6 to 1.6 times their offsets and rise by up to 6 as they
            // fade.
            for (const QPointF& s : specks)
                p.drawEllipse(mouth + s * (0.6 + v) + QPointF(0, -6 * v), 1.1, 1.1);
            p.setOpacity(1);
        }
        p.restore();
    }
    return strip;
}

} // namespace generator
