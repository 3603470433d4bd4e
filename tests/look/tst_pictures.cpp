/*
 * Tests the background JPEG, the program icon and emblems, the ICO files and the animation strips.
 * Results are checked against a second reader where there is one: libjpeg called directly for the
 * JPEG header, a small ICO reader written here, and Qt's own PNG reader. The background tests also
 * follow how decoding is shared: one Background serves several windows through BackgroundPicture
 * children, gives its size without decoding, and decodes rows as painting needs them. Slots ending
 * in _data supply the rows for the test whose name they extend.
 */
#include "look/pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

QByteArray resource(const QString& name) {
    // This has to come before the open, because the :/assets/ paths do not exist until the
    // resources are registered. A name that cannot be opened gives an empty array, which the
    // callers' checks then reject.
    look::programIcon(); // registers the resources
    QFile f(QStringLiteral(":/assets/") + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

struct RawHeader {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    bool progressive = false, arithmetic = false;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
};

// The manager has to stay the first member: libjpeg hands back a pointer to it, and the error
// handler casts that pointer to the whole struct to reach the jump buffer.
struct TestJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Straight libjpeg, independent of the code under test.
RawHeader rawHeader(const QByteArray& data) {
    RawHeader h;
    jpeg_decompress_struct info;
    TestJpegError err;
    info.err = jpeg_std_error(&err.mgr);
    // libjpeg's standard handler ends the process, and a replacement must not return to the
    // library. Jumping back to the setjmp below turns a bad file into a header with ok still
    // false.
    err.mgr.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<TestJpegError*>(c->err)->jump, 1);
    };
    // Set before the first libjpeg call that can fail, so the handler has somewhere to land. A
    // second arrival here means an error: the decompressor is released and the untouched header
    // returned.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return h;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    // TRUE makes a stream that holds only tables and no image an error, so ok is set only once
    // there are real dimensions to copy.
    jpeg_read_header(&info, TRUE);
    h.ok = true;
    h.width = int(info.image_width);
    h.height = int(info.image_height);
    h.components = info.num_components;
    h.progressive = info.progressive_mode;
    h.arithmetic = info.arith_code;
    h.colourSpace = info.jpeg_color_space;
    jpeg_destroy_decompress(&info);
    return h;
}

quint32 le32(const QByteArray& d, qsizetype at) {
    // Each byte goes through quint8 first, since a plain char may be signed and a value from 0x80
    // up would spread ones over the higher bytes. The bytes 28 00 00 00 give 40. The caller must
    // make sure that four bytes exist at this position.
    return quint32(quint8(d[at])) | quint32(quint8(d[at + 1])) << 8 |
           quint32(quint8(d[at + 2])) << 16 | quint32(quint8(d[at + 3])) << 24;
}
quint16 le16(const QByteArray& d, qsizetype at) {
    return quint16(quint8(d[at]) | quint8(d[at + 1]) << 8);
}

// Decodes one 32-bit BMP entry of an ICO file (rows bottom-up, BGRA).
QImage icoEntry(const QByteArray& ico, int index) {
    // The directory follows a 6-byte header with 16 bytes for each image, so entry 1 starts at 22.
    // Its first byte is the width, where 0 stands for 256, and its data offset is at +12.
    const qsizetype dir = 6 + 16 * index;
    const int w = quint8(ico[dir]) ? quint8(ico[dir]) : 256;
    const qsizetype offset = le32(ico, dir + 12);
    // Only a plain 40-byte bitmap header with 32 bits per pixel is understood. Another kind of
    // entry gives a null image, which then fails the comparison with the PNG.
    if (le32(ico, offset) != 40 || le16(ico, offset + 14) != 32) return {};
    // The width serves as the height too, so this reader is for square images only. The height
    // field in the file is no substitute, as in an ICO it also counts the mask rows.
    QImage image(w, w, QImage::Format_ARGB32);
    const qsizetype pixels = offset + 40;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows of 4-byte pixels need no padding, so the position is plain arithmetic. In a
            // 16-pixel image the top row, y = 0, is stored as row 15 and starts 15 * 16 * 4 = 960
            // bytes into the pixels.
            const qsizetype at = pixels + (qsizetype(w - 1 - y) * w + x) * 4;
            image.setPixel(x, y,
                           qRgba(quint8(ico[at + 2]), quint8(ico[at + 1]), quint8(ico[at]),
                                 quint8(ico[at + 3])));
        }
    return image;
}

QImage asArgb(const QImage& image) {
    // QImage equality also compares the format, and pixmaps often come back premultiplied.
    // Bringing both sides to one format leaves only the pixels to differ.
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void backgroundIsBaselineRgbOfItsSize();
    void backgroundIsDarkWithARepeatingSteelBlueAndGreyPattern();
    void headerReaderAgreesWithLibjpeg();
    void damagedJpegGivesNothingAndNoCrash_data();
    void damagedJpegGivesNothingAndNoCrash();
    void creatingWindowsReadsOnlyTheHeader();
    void decodedOnceForAllWindows();
    void sharedPictureIsOneInstance();
    void enlargedWindowShowsPictureThenWindowColour_data();
    void enlargedWindowShowsPictureThenWindowColour();
    void pictureIsBottomMostAndFollowsItsWindow();
    void programIconHasThreeSizesWithAlpha();
    void icoFilesHoldTheirImages_data();
    void icoFilesHoldTheirImages();
    void emblemIsTheIconsLargestImage();
    void largeEmblemIsOpaqueOrTransparentOnly();
    void clipsHaveTheirFramesAndSizes_data();
    void clipsHaveTheirFramesAndSizes();
    void damagedClipIsRefused_data();
    void damagedClipIsRefused();
    void pngDecodesAsQtReadsIt_data();
    void pngDecodesAsQtReadsIt();
};

void TestPictures::backgroundIsBaselineRgbOfItsSize() {
    const RawHeader h = rawHeader(resource(QStringLiteral("background.jpg")));
    QVERIFY(h.ok);
    QCOMPARE(h.width, 1152);
    QCOMPARE(h.height, 896);
    QCOMPARE(h.components, 3);
    QVERIFY(!h.progressive);
    QVERIFY(!h.arithmetic);
    QCOMPARE(h.colourSpace, JCS_YCbCr);
}

void TestPictures::backgroundIsDarkWithARepeatingSteelBlueAndGreyPattern() {
    const QImage image = look::decodeJpeg(resource(QStringLiteral("background.jpg")));
    QCOMPARE(image.size(), QSize(1152, 896));
    qint64 dark = 0;
    int steel = 0, grey = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            // The three classes cannot overlap, since dark needs each channel below 24 while the
            // others need blue above 50 or red above 40. For example (60, 80, 100) counts as steel
            // and (90, 92, 97) as grey.
            if (std::max({r, g, b}) < 24) ++dark;
            if (b > r + 25 && b > 50) ++steel;
            if (std::abs(r - g) < 8 && std::abs(g - b) < 10 && r > 40) ++grey;
        }
    // More than 70 percent must be dark, written in whole numbers. Of 1152 * 896 = 1032192 pixels
    // that takes at least 722535.
    QVERIFY2(dark * 10 > qint64(image.width()) * image.height() * 7,
             qPrintable(QString::number(dark)));
    QVERIFY(steel > 1000);
    QVERIFY(grey > 1000);
    // Away from the edges one 64-pixel tile repeats exactly.
    const QImage tile = image.copy(128, 128, 64, 64);
    // The offsets from the first tile are whole multiples of 64: one tile right, six down, then
    // nine right and five down. They are also multiples of the 8-pixel JPEG block, so compression
    // treats each copy alike and an exact comparison is possible.
    for (const QPoint at : {QPoint(192, 128), QPoint(128, 512), QPoint(704, 448)})
        QCOMPARE(image.copy(QRect(at, QSize(64, 64))), tile);
}

void TestPictures::headerReaderAgreesWithLibjpeg() {
    // libjpeg is not called here. The agreement lies in expecting the same numbers that rawHeader
    // has to find in the baseline test, so a new background size must be changed in both.
    const look::JpegHeader h = look::readJpegHeader(resource(QStringLiteral("background.jpg")));
    QVERIFY(h.valid());
    QCOMPARE(h.size, QSize(1152, 896));
    QCOMPARE(h.components, 3);
    QVERIFY(!h.progressive);
}

void TestPictures::damagedJpegGivesNothingAndNoCrash_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = resource(QStringLiteral("background.jpg"));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a jpeg") << QByteArray("GIF89a this is something else entirely");
    QTest::newRow("start marker only") << QByteArray("\xFF\xD8\xFF", 3);
    QTest::newRow("cut inside the header") << good.left(120);
}

void TestPictures::damagedJpegGivesNothingAndNoCrash() {
    QFETCH(QByteArray, data);
    QVERIFY(!look::readJpegHeader(data).valid());
    QVERIFY(look::decodeJpeg(data).isNull());
    // A Background built on bad data is still a usable object: it reports an empty size and a null
    // image, so its callers need no error path of their own.
    look::Background picture(data);
    QVERIFY(picture.size().isEmpty());
    QVERIFY(picture.image().isNull());
}

void TestPictures::creatingWindowsReadsOnlyTheHeader() {
    look::Background picture;
    QCOMPARE(picture.size(), QSize(1152, 896));
    QWidget a, b;
    look::BackgroundPicture pa(&a, picture), pb(&b, picture);
    QCOMPARE(pa.sizeHint(), QSize(1152, 896));
    QVERIFY(!picture.isDecoded());
    QCOMPARE(picture.decodeCount(), 0);
}

void TestPictures::decodedOnceForAllWindows() {
    // Declared before the windows, so it is destroyed after them. The picture widgets belong to
    // their windows and refer to this object until then.
    look::Background picture;
    // The splash first, then taller windows, as at start-up.
    const int heights[] = {102, 261, 138, 566, 188, 98, 1000};
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int h : heights) {
        windows.push_back(std::make_unique<QWidget>());
        new look::BackgroundPicture(windows.back().get(), picture);
        windows.back()->resize(430, h);
    }
    QCOMPARE(picture.decodeCount(), 0);
    const QImage expected = look::decodeJpeg(resource(QStringLiteral("background.jpg")));
    QVERIFY(!expected.isNull());
    for (size_t i = 0; i < windows.size(); ++i) {
        const QImage shot = windows[i]->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The last window is 1000 high but the picture only 896, so the comparison stops at the
        // picture's last row. Below it there is only window colour.
        const int rows = std::min(heights[i], expected.height());
        QCOMPARE(shot.copy(0, 0, 430, rows), expected.copy(0, 0, 430, rows));
        if (i == 0) {
            // The splash needs only its own rows, not the whole picture.
            QVERIFY(picture.decodedRows() >= 102);
            QVERIFY(picture.decodedRows() < expected.height());
        }
    }
    // Taller windows carried the decoding on from where it stood. The count is of decodes begun,
    // so it stays at 1 even though the rows arrived in several steps.
    QCOMPARE(picture.decodeCount(), 1);
    QCOMPARE(picture.decodedRows(), expected.height());
    // Painting again decodes nothing more, and the whole agrees with a
    // decode in one go.
    windows.front()->grab();
    QCOMPARE(picture.decodeCount(), 1);
    QCOMPARE(picture.image(), expected);
}

void TestPictures::sharedPictureIsOneInstance() {
    look::Background& first = look::Background::shared();
    QCOMPARE(&look::Background::shared(), &first);
    QWidget w;
    // Without a Background argument the widget takes the shared one, which the address comparison
    // confirms.
    look::BackgroundPicture p(&w);
    QCOMPARE(&p.picture(), &first);
}

void TestPictures::enlargedWindowShowsPictureThenWindowColour_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");
    // Against a picture of 1152 by 896, the first size leaves 248 columns at the right and 104
    // rows below to fill, 1300 by 500 leaves only columns, and 427 by 102 leaves nothing. The
    // second colour shows that the fill follows the palette and is not simply black.
    QTest::newRow("enlarged, black") << QSize(1400, 1000) << QColor(Qt::black);
    QTest::newRow("enlarged, other colour") << QSize(1400, 1000) << QColor(40, 0, 80);
    QTest::newRow("wider only") << QSize(1300, 500) << QColor(Qt::black);
    QTest::newRow("smaller, cut off") << QSize(427, 102) << QColor(Qt::black);
}

void TestPictures::enlargedWindowShowsPictureThenWindowColour() {
    QFETCH(QSize, size);
    QFETCH(QColor, colour);
    look::Background picture;
    QWidget window;
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, colour);
    window.setPalette(pal);
    new look::BackgroundPicture(&window, picture);
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), size);
    const QImage& image = picture.image();
    int wrong = 0;
    QPoint firstWrong;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb expected =
                (x < image.width() && y < image.height()) ? image.pixel(x, y) : colour.rgb();
            // Mismatches are counted and only the first position is kept, as the && reaches
            // wrong++ just for differing pixels. One message then describes the failure without a
            // check for each of up to 1.4 million pixels.
            if (shot.pixel(x, y) != expected && wrong++ == 0) firstWrong = QPoint(x, y);
        }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels differ, first at %2,%3")
                                        .arg(wrong)
                                        .arg(firstWrong.x())
                                        .arg(firstWrong.y())));
    // The picture is really there: not a plain field of one colour.
    QVERIFY(image.pixel(0, 0) != image.pixel(32, 32) || image.pixel(0, 0) != image.pixel(16, 0));
}

void TestPictures::pictureIsBottomMostAndFollowsItsWindow() {
    // An empty picture has no size of its own, so the geometry checked below can only come from
    // the window.
    look::Background picture(QByteArray{});
    QWidget window;
    auto* label = new QLabel(QStringLiteral("над картинкой"), &window);
    auto* bg = new look::BackgroundPicture(&window, picture);
    // Qt keeps child widgets in stacking order, bottom first. The label was created earlier and
    // would lead the list unless the picture had lowered itself beneath it.
    QCOMPARE(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).first(), bg);
    QVERIFY(label);
    window.resize(640, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(bg->geometry(), QRect(0, 0, 640, 480));
    window.resize(1500, 1100);
    // No events are processed between the resize and this check, so the picture has to follow
    // within the resize call itself.
    QCOMPARE(bg->geometry(), QRect(0, 0, 1500, 1100));
}

void TestPictures::programIconHasThreeSizesWithAlpha() {
    const QIcon icon = look::programIcon();
    QList<QSize> sizes = icon.availableSizes();
    // The comparison below depends on order, and the icon's own order of sizes is not relied on.
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    QCOMPARE(sizes, QList<QSize>({QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
    for (const QSize& s : sizes) {
        const QImage image = asArgb(icon.pixmap(s).toImage());
        QCOMPARE(image.size(), s);
        QVERIFY(image.hasAlphaChannel());
        bool transparent = false, opaque = false;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                transparent |= qAlpha(image.pixel(x, y)) == 0;
                opaque |= qAlpha(image.pixel(x, y)) == 255;
            }
        QVERIFY(transparent && opaque);
        // Pale light blue at the middle of the folder's front.
        const QColor c = image.pixelColor(s.width() / 2, s.height() * 3 / 4);
        // The sample lies halfway across and three quarters down, which is (24, 36) in the
        // 48-pixel image.
        QVERIFY2(c.blue() >= c.red() && c.blue() > 150, qPrintable(c.name(QColor::HexArgb)));
    }
}

void TestPictures::icoFilesHoldTheirImages_data() {
    QTest::addColumn<QString>("ico");
    QTest::addColumn<QStringList>("images");
    QTest::newRow("program icon") << "program.ico"
                                  << QStringList{"icon-16.png", "icon-32.png", "icon-48.png"};
    QTest::newRow("emblem") << "emblem.ico" << QStringList{"icon-48.png"};
    QTest::newRow("large emblem") << "emblem-large.ico" << QStringList{"emblem-large.png"};
}

void TestPictures::icoFilesHoldTheirImages() {
    QFETCH(QString, ico);
    QFETCH(QStringList, images);
    const QDir dir(QStringLiteral(TV_ASSETS_DIR));
    QFile f(dir.filePath(ico));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    // Makes sure that the header and the whole directory can be read: more than 22 bytes for one
    // image, 54 for three. The count check below then ties the loop to the number of entries the
    // file declares.
    QVERIFY(data.size() > 6 + 16 * images.size());
    QCOMPARE(le16(data, 0), quint16(0));
    QCOMPARE(le16(data, 2), quint16(1));
    QCOMPARE(int(le16(data, 4)), int(images.size()));
    for (int i = 0; i < images.size(); ++i) {
        const QImage png(dir.filePath(images[i]));
        QCOMPARE(int(quint8(data[6 + 16 * i])), png.width());
        // Offset 6 within an entry is its bit depth. The same depth is checked again in the bitmap
        // header by icoEntry.
        QCOMPARE(le16(data, 6 + 16 * i + 6), quint16(32));
        QCOMPARE(icoEntry(data, i), asArgb(png));
    }
}

void TestPictures::emblemIsTheIconsLargestImage() {
    const QImage emblem = asArgb(look::emblem().toImage());
    QCOMPARE(emblem.size(), QSize(48, 48));
    QCOMPARE(emblem, asArgb(look::programIcon().pixmap(48, 48).toImage()));
}

void TestPictures::largeEmblemIsOpaqueOrTransparentOnly() {
    const QImage image = asArgb(look::largeEmblem().toImage());
    QCOMPARE(image.size(), QSize(128, 128));
    int transparent = 0, opaqueBlack = 0, steel = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const QRgb p = image.pixel(x, y);
            // A partly transparent pixel fails at once with its position, so the counts below deal
            // only with fully clear or fully opaque pixels.
            QVERIFY2(qAlpha(p) == 0 || qAlpha(p) == 255,
                     qPrintable(QStringLiteral("alpha %1 at %2,%3").arg(qAlpha(p)).arg(x).arg(y)));
            if (qAlpha(p) == 0)
                ++transparent;
            else if (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0)
                ++opaqueBlack;
            else if (qBlue(p) > qRed(p) + 60 && qBlue(p) > 140)
                ++steel;
        }
    QVERIFY(transparent > 0);       // the cut corners
    QVERIFY(opaqueBlack > 128 * 8); // the square
    QVERIFY(steel > 128 * 8);       // the symbol
    QCOMPARE(qAlpha(image.pixel(64, 64)), 255);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void TestPictures::clipsHaveTheirFramesAndSizes_data() {
    QTest::addColumn<look::Clip>("which");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QSize>("frameSize");
    QTest::newRow("copy one file") << look::Clip::CopyFile << 20 << QSize(272, 60);
    QTest::newRow("copy several files") << look::Clip::CopyFiles << 31 << QSize(272, 60);
    QTest::newRow("delete a file") << look::Clip::DeleteFile << 24 << QSize(304, 60);
}

void TestPictures::clipsHaveTheirFramesAndSizes() {
    QFETCH(look::Clip, which);
    QFETCH(int, frames);
    QFETCH(QSize, frameSize);
    // Frames lie side by side in one strip, so 20 frames of 272 by 60 make an image of 5440 by 60.
    // The frame size is known from the header alone, before load() fills the strip.
    look::ClipStrip clip = look::clip(which);
    QCOMPARE(clip.frames, frames);
    QCOMPARE(clip.frameSize(), frameSize);
    QCOMPARE(clip.rate, 15);
    // Only the header was read; the pixels come with load().
    QVERIFY(clip.strip.isNull());
    QVERIFY(clip.load());
    QCOMPARE(clip.strip.size(), QSize(frameSize.width() * frames, frameSize.height()));
    // Something moves from each frame to the next, and the corner is black.
    for (int i = 0; i < frames; ++i) {
        // The modulo compares the last frame with the first, so the step where the animation
        // starts over must also show a change.
        const QImage a = clip.strip.copy(QRect(QPoint(i * frameSize.width(), 0), frameSize));
        const QImage b =
            clip.strip.copy(QRect(QPoint(((i + 1) % frames) * frameSize.width(), 0), frameSize));
        QVERIFY2(a != b, qPrintable(QStringLiteral("frame %1 equals the next").arg(i + 1)));
        // The pixel looked at is in the middle of the bottom row, (136, 59) in a frame 272 wide.
        QCOMPARE(QColor(a.pixel(frameSize.width() / 2, frameSize.height() - 1)), QColor(Qt::black));
    }
}

void TestPictures::damagedClipIsRefused_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("frames");
    QImage strip(30, 10, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    QTest::newRow("no file") << QByteArray() << QString();
    QTest::newRow("not a picture") << QByteArray("plain text") << QString();
    QTest::newRow("no frame count") << png << QString();
    // The strip is 30 wide, and 30 / 7 leaves 2. The next row needs a sign check of its own,
    // because 30 divides by -3 without remainder.
    QTest::newRow("frames do not divide the width") << png << QStringLiteral("7");
    QTest::newRow("negative frame count") << png << QStringLiteral("-3");
}

void TestPictures::damagedClipIsRefused() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, frames);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("clip.png"));
    // Empty contents mean that no file is written, so the path stays missing for the "no file"
    // row.
    if (!contents.isEmpty()) {
        QImage image;
        if (image.loadFromData(contents, "PNG") && !frames.isEmpty())
            image.setText(QStringLiteral("Frames"), frames);
        // The file lives only within this block, so it is closed and its data written out before
        // clipFromFile reads the path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (image.isNull())
            f.write(contents);
        else
            QVERIFY(image.save(&f, "PNG"));
    }
    look::ClipStrip clip = look::clipFromFile(path);
    QVERIFY(!clip.isValid());
    QVERIFY(!clip.load());
    QVERIFY(clip.strip.isNull());
}

// The program reads its PNGs with libpng itself: the pixels are those Qt's
// own reader gives; a damaged file gives nothing.
void TestPictures::pngDecodesAsQtReadsIt_data() {
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<bool>("alpha");
    for (const char* name : {"icon-16.png", "icon-32.png", "icon-48.png", "emblem.png",
                             "emblem-large.png", "copy-file.png"})
        QTest::newRow(name) << resource(QString::fromLatin1(name))
                            << (QByteArray(name) != "copy-file.png");
    // Seven one-byte pixels do not fill QImage's 4-byte row alignment, so each row ends with a
    // padding byte. A decoder that ignored the row stride would shift the later rows.
    QImage grey(7, 5, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.setPixel(x, y, qRgb(x * 30, x * 30, x * 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    grey.save(&buffer, "PNG");
    QTest::newRow("grey, no alpha") << png << false;
    QTest::newRow("truncated") << png.left(png.size() / 2) << false;
    QTest::newRow("not a picture") << QByteArray("plain text") << false;
}

void TestPictures::pngDecodesAsQtReadsIt() {
    QFETCH(QByteArray, png);
    QFETCH(bool, alpha);
    const QImage expected = QImage::fromData(png, "PNG");
    const QImage decoded = look::decodePng(png);
    // Qt's reader decides what counts as unreadable: where it gives nothing, decodePng must give
    // nothing either, and the alpha column is not looked at.
    if (expected.isNull()) {
        QVERIFY(decoded.isNull());
        return;
    }
    QCOMPARE(decoded.hasAlphaChannel(), alpha);
    QCOMPARE(asArgb(decoded), asArgb(expected));
}

// Widgets and pixmaps need a full application object, so the variant without a GUI would not do
// here.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
