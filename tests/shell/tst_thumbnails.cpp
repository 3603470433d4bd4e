// Thumbnails in the shared cache: their keys, when one stands for its file,
// the fail markers, pictures that are damaged, huge or gone while decoded,
// and the disks and folders where none are made.
#include "shell/paths.h"
#include "shell/thumbnailer.h"
#include "shell/thumbnails.h"
#include "shell/trash.h"
#include "tests/common/home.h"
#include "tests/common/slowdisk.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using shell::thumbs::Flavour;
using shell::thumbs::Source;
Q_DECLARE_METATYPE(Source)

namespace {

// A picture whose left half is red and right half blue.
QImage twoColours(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

QByteArray jpeg(QSize size) {
    return encoded(twoColours(size), "JPG");
}

// The JPEG with an EXIF block saying how the camera was held.
QByteArray withOrientation(const QByteArray& jpeg, quint8 orientation) {
    const QByteArray tiff = QByteArray("II*\0\x08\0\0\0", 8) + QByteArray("\x01\0", 2) +
                            QByteArray("\x12\x01\x03\0\x01\0\0\0", 8) + char(orientation) +
                            QByteArray(3, '\0') + QByteArray(4, '\0');
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(body.size()) + 2;
    return jpeg.left(2) + "\xff\xe1" + char(length >> 8) + char(length & 0xff) + body + jpeg.mid(2);
}

// A JPEG whose frame header claims `w` x `h` pixels.
QByteArray jpegClaiming(int w, int h) {
    QByteArray bytes = jpeg({16, 16});
    const qsizetype sof = bytes.indexOf("\xff\xc0");
    bytes[sof + 5] = char(h >> 8);
    bytes[sof + 6] = char(h & 0xff);
    bytes[sof + 7] = char(w >> 8);
    bytes[sof + 8] = char(w & 0xff);
    return bytes;
}

// A BMP header claiming `w` x `h` pixels of 24 bits, and no pixels.
QByteArray bmpClaiming(qint32 w, qint32 h) {
    QByteArray b("BM");
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i)));
    };
    auto u16 = [&](quint16 v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    u32(54 + 64);
    u32(0);
    u32(54);
    u32(40);
    u32(quint32(w));
    u32(quint32(h));
    u16(1);
    u16(24);
    u32(0);
    u32(0);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    b.append(QByteArray(64, '\x7f'));
    return b;
}

QByteArray root() {
    return shell::thumbs::cacheRoot();
}

QByteArray normalOf(const QByteArray& path) {
    return shell::thumbs::cachePath(root(), Flavour::Normal, shell::thumbs::fileUri(path));
}

QByteArray failOf(const QByteArray& path) {
    return shell::thumbs::failPath(root(), shell::thumbs::fileUri(path));
}

qint64 mtimeOf(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : -1;
}

bool setMtime(const QByteArray& path, qint64 seconds) {
    const struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    return ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
}

ino_t inodeOf(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? st.st_ino : 0;
}

// A thumbnail another program wrote for `path`, with the keys given.
bool writeForeign(const QByteArray& path, QColor colour, const QString& mtime,
                  const QString& size = {}, Flavour flavour = Flavour::Normal) {
    QImage image(128, 96, QImage::Format_RGB32);
    image.fill(colour);
    image.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(shell::thumbs::fileUri(path)));
    image.setText(QStringLiteral("Thumb::MTime"), mtime);
    if (!size.isEmpty()) image.setText(QStringLiteral("Thumb::Size"), size);
    const QByteArray target =
        shell::thumbs::cachePath(root(), flavour, shell::thumbs::fileUri(path));
    ::mkdir(root().constData(), 0700);
    ::mkdir(shell::parentPath(target).constData(), 0700);
    return fx::writeFile(target, encoded(image, "PNG"));
}

shell::thumbs::Result thumbnail(const QByteArray& path, bool mayMake = true) {
    shell::thumbs::Request request;
    request.path = path;
    request.mayMake = mayMake;
    return shell::thumbs::thumbnail(request);
}

QRgb leftPixel(const QImage& image) {
    return image.pixel(image.width() / 4, image.height() / 2);
}

bool near(QRgb a, QColor b) {
    return qAbs(qRed(a) - b.red()) < 40 && qAbs(qGreen(a) - b.green()) < 40 &&
           qAbs(qBlue(a) - b.blue()) < 40;
}

} // namespace

class TestThumbnails : public QObject {
    Q_OBJECT
private slots:
    void init() { fx::removeTree(root()); }

    // The keys every file manager finds the same thumbnail by.
    void keys() {
        // The standard's own example.
        QCOMPARE(
            QCryptographicHash::hash("file:///home/jens/photos/me.png", QCryptographicHash::Md5)
                .toHex(),
            QByteArray("c6ee772d9e49320e97ec29a7eb5b1697"));
        QCOMPARE(shell::thumbs::cachePath("/c/thumbnails", Flavour::Normal,
                                          "file:///home/jens/photos/me.png"),
                 QByteArray("/c/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png"));
        QCOMPARE(shell::thumbs::cachePath("/c/thumbnails", Flavour::Large, "file:///x"),
                 "/c/thumbnails/large/" +
                     QCryptographicHash::hash("file:///x", QCryptographicHash::Md5).toHex() +
                     ".png");
        // Percent-encoded bytes, kept as they are, not as a decoded name.
        QCOMPARE(shell::thumbs::fileUri("/home/Фото #1/a b.jpg"),
                 QByteArray("file:///home/%D0%A4%D0%BE%D1%82%D0%BE%20%231/a%20b.jpg"));
        QCOMPARE(shell::thumbs::fileUri("/tmp/\xcf\xf0\xe8.png"),
                 QByteArray("file:///tmp/%CF%F0%E8.png"));
        QVERIFY(shell::thumbs::failPath("/c/thumbnails", "file:///x")
                    .startsWith("/c/thumbnails/fail/tarvidon/"));
    }

    // A picture's thumbnail is made once, written where peers look, owner
    // only, with the keys that say what it stands for; then it is taken from
    // the cache.
    void madeThenCached() {
        fx::Scratch tmp;
        const QByteArray path = tmp.path() + "/Фото 1.jpg";
        QVERIFY(fx::makeFile(path, jpeg({1000, 600})));
        const shell::thumbs::Result made = thumbnail(path);
        QCOMPARE(made.source, Source::Made);
        QCOMPARE(made.image.size(), QSize(128, 76));
        QVERIFY(near(leftPixel(made.image), Qt::red));

        const QImage onDisk(QString::fromUtf8(normalOf(path)));
        QVERIFY(shell::thumbs::matches(onDisk, shell::thumbs::fileUri(path), mtimeOf(path),
                                       QFileInfo(QString::fromUtf8(path)).size()));
        QCOMPARE(onDisk.text(QStringLiteral("Thumb::URI")).toUtf8(), shell::thumbs::fileUri(path));
        QCOMPARE(onDisk.text(QStringLiteral("Thumb::MTime")).toLongLong(), mtimeOf(path));
        QCOMPARE(onDisk.text(QStringLiteral("Thumb::Image::Width")), QStringLiteral("1000"));
        struct stat st;
        QVERIFY(::stat(normalOf(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QVERIFY(::stat(shell::parentPath(normalOf(path)).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        // Nothing but the thumbnail is left in the folder (no temporary).
        QCOMPARE(fx::entries(shell::parentPath(normalOf(path))),
                 QList<QByteArray>({shell::fileName(normalOf(path))}));

        QCOMPARE(thumbnail(path).source, Source::Cache);
    }

    // Small pictures keep their size; others fit in the flavour's square,
    // turned as the camera was held.
    void sizesAndOrientation() {
        fx::Scratch tmp;
        const QByteArray small = tmp.path() + "/small.png";
        QVERIFY(fx::makeFile(small, encoded(twoColours({40, 20}), "PNG")));
        QCOMPARE(thumbnail(small).image.size(), QSize(40, 20));
        const QByteArray tall = tmp.path() + "/tall.jpg";
        QVERIFY(fx::makeFile(tall, withOrientation(jpeg({800, 400}), 6)));
        const QImage turned = thumbnail(tall).image;
        QCOMPARE(turned.size(), QSize(64, 128));
        // Turned clockwise: the left half (red) is now on top.
        QVERIFY(near(turned.pixel(32, 16), Qt::red));
        QVERIFY(near(turned.pixel(32, 112), Qt::blue));
    }

    // Another program's thumbnail is used only while it stands for the file
    // as it is; then it is used without the picture being read at all.
    void validity_data() {
        QTest::addColumn<QString>("mtime"); // "now": the file's own
        QTest::addColumn<QString>("size");  // "now": the file's own, "": not given
        QTest::addColumn<Source>("source");
        QTest::newRow("its keys") << "now"
                                  << "" << Source::Cache;
        QTest::newRow("its keys and size") << "now"
                                           << "now" << Source::Cache;
        QTest::newRow("a fraction of a second") << "now.5"
                                                << "" << Source::Cache;
        QTest::newRow("a wrong mtime") << "12345"
                                       << "" << Source::Made;
        QTest::newRow("a wrong size") << "now"
                                      << "1" << Source::Made;
        QTest::newRow("no mtime") << ""
                                  << "" << Source::Made;
    }
    void validity() {
        QFETCH(QString, mtime);
        QFETCH(QString, size);
        QFETCH(Source, source);
        fx::Scratch tmp;
        const QByteArray path = tmp.path() + "/photo.jpg";
        QVERIFY(fx::makeFile(path, jpeg({300, 200})));
        const QString now = QString::number(mtimeOf(path));
        const QString fileSize = QString::number(QFileInfo(QString::fromUtf8(path)).size());
        QVERIFY(writeForeign(path, Qt::green, mtime.replace(QStringLiteral("now"), now),
                             size == QStringLiteral("now") ? fileSize : size));
        const shell::thumbs::Result got = thumbnail(path);
        QCOMPARE(got.source, source);
        QCOMPARE(near(leftPixel(got.image), Qt::green), source == Source::Cache);
        // A thumbnail made anew replaces the stale one for every program.
        QCOMPARE(near(leftPixel(QImage(QString::fromUtf8(normalOf(path)))), Qt::green),
                 source == Source::Cache);
    }

    // A changed file gets a new thumbnail; where nothing may be made (a
    // network disk) the cache's valid one is still shown, a stale one not.
    void changedFile() {
        fx::Scratch tmp;
        const QByteArray path = tmp.path() + "/photo.jpg";
        QVERIFY(fx::makeFile(path, jpeg({300, 200})));
        QCOMPARE(thumbnail(path).source, Source::Made);
        QCOMPARE(thumbnail(path, false).source, Source::Cache);
        QImage black(300, 200, QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY(fx::writeFile(path, encoded(black, "JPG")));
        QVERIFY(setMtime(path, mtimeOf(path) + 10));
        QCOMPARE(thumbnail(path, false).source, Source::None);
        const shell::thumbs::Result again = thumbnail(path);
        QCOMPARE(again.source, Source::Made);
        QVERIFY(near(leftPixel(again.image), Qt::black));
    }

    // A file that is no readable picture gets this program's fail marker,
    // and is not tried again until it changes.
    void failMarkers_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text named .jpg") << QByteArray("not a picture at all\n");
        QTest::newRow("a JPEG without its picture") << jpeg({16, 16}).left(200) + "\xff\xd9";
        QTest::newRow("a PNG cut short") << encoded(twoColours({64, 64}), "PNG").left(40);
        QTest::newRow("empty") << QByteArray();
    }
    void failMarkers() {
        QFETCH(QByteArray, content);
        fx::Scratch tmp;
        const QByteArray path = tmp.path() + "/broken.jpg";
        QVERIFY(fx::makeFile(path, content));
        QCOMPARE(thumbnail(path).source, Source::None);
        QVERIFY(!fx::exists(normalOf(path)));
        const QImage marker(QString::fromUtf8(failOf(path)));
        QVERIFY(shell::thumbs::matches(marker, shell::thumbs::fileUri(path), mtimeOf(path),
                                       content.size()));
        const ino_t first = inodeOf(failOf(path));
        QCOMPARE(thumbnail(path).source, Source::None);
        QCOMPARE(inodeOf(failOf(path)), first); // not tried again
        QVERIFY(setMtime(path, mtimeOf(path) + 10));
        QCOMPARE(thumbnail(path).source, Source::None);
        QVERIFY(inodeOf(failOf(path)) != first); // tried once more, as it changed
        // Once it is a picture, it has a thumbnail.
        QVERIFY(fx::writeFile(path, jpeg({64, 64})));
        QVERIFY(setMtime(path, mtimeOf(path) + 20));
        QCOMPARE(thumbnail(path).source, Source::Made);
    }

    // Pictures claiming more pixels than are sane are refused from their
    // header, without the memory they would take.
    void hugePictures_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("JPEG 60000 x 60000") << jpegClaiming(60000, 60000);
        QTest::newRow("BMP 100000 x 100000") << bmpClaiming(100000, 100000);
    }
    void hugePictures() {
        QFETCH(QByteArray, content);
        fx::Scratch tmp;
        const QByteArray path = tmp.path() + "/huge";
        QVERIFY(fx::makeFile(path, content));
        QCOMPARE(thumbnail(path).source, Source::None);
        QVERIFY(fx::exists(failOf(path)));
        QVERIFY(!fx::exists(normalOf(path)));
    }

    // A file removed or rewritten while it is decoded leaves nothing in the
    // cache: what was read is not the file there now.
    void goneWhileDecoded_data() {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("JPEG removed") << true << QByteArray("a.jpg");
        QTest::newRow("PNG removed") << true << QByteArray("a.png");
        QTest::newRow("JPEG rewritten") << false << QByteArray("a.jpg");
    }
    void goneWhileDecoded() {
        QFETCH(bool, remove);
        QFETCH(QByteArray, name);
        fx::Scratch tmp;
        const QByteArray path = tmp.path() + "/" + name;
        QVERIFY(fx::makeFile(
            path, encoded(twoColours({400, 300}), name.endsWith("png") ? "PNG" : "JPG")));
        shell::thumbs::Request request;
        request.path = path;
        int decodes = 0;
        request.whileDecoding = [&] {
            ++decodes;
            if (remove)
                ::unlink(path.constData());
            else
                fx::writeFile(path, jpeg({10, 10}));
        };
        QCOMPARE(shell::thumbs::thumbnail(request).source, Source::None);
        QVERIFY(decodes >= 1); // Qt's reader tries again where libjpeg gave up
        QVERIFY(!fx::exists(normalOf(path)));
        QVERIFY(!fx::exists(failOf(path)));
    }

    // Nothing in the Trash's own folders is looked at, cached or not.
    void notInTheTrash() {
        const QByteArray files = shell::homeTrashPath() + "/files";
        QVERIFY(::system(("mkdir -p '" + files + "'").constData()) == 0);
        const QByteArray path = files + "/photo.jpg";
        QVERIFY(fx::writeFile(path, jpeg({300, 200})));
        QVERIFY(writeForeign(path, Qt::green, QString::number(mtimeOf(path))));
        QCOMPARE(thumbnail(path).source, Source::None);
        QVERIFY(
            shell::inTrash("/media/disk/.Trash-" + QByteArray::number(::getuid()) + "/files/a"));
        QVERIFY(!shell::inTrash("/media/disk/.Trash-x/files/a"));
        shell::Thumbnailer thumbs;
        thumbs.setFolder(files);
        QVERIFY(thumbs.icon("photo.jpg", 0).isNull());
        QCOMPARE(thumbs.pending(), 0);
        fx::removeTree(shell::homeTrashPath());
    }

    // On a FUSE disk thumbnails are taken from the cache but never made.
    void fuseDisk() {
        if (const QString why = fx::SlowDisk::unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        fx::Scratch backing;
        QVERIFY(fx::makeFile(backing.path() + "/new.jpg", jpeg({300, 200})));
        QVERIFY(fx::makeFile(backing.path() + "/known.jpg", jpeg({300, 200})));
        fx::SlowDisk disk(backing.path(), fx::home() + "/fuse");
        QVERIFY2(disk.ok(), qPrintable(disk.why()));
        const QByteArray known = fx::home() + "/fuse/known.jpg";
        QVERIFY(writeForeign(known, Qt::green, QString::number(mtimeOf(known))));
        QCOMPARE(thumbnail(fx::home() + "/fuse/new.jpg").source, Source::None);
        QVERIFY(!fx::exists(normalOf(fx::home() + "/fuse/new.jpg")));
        QVERIFY(!fx::exists(failOf(fx::home() + "/fuse/new.jpg")));
        QCOMPARE(thumbnail(known).source, Source::Cache);
    }

    // The view's side: asked once as a job, drawn small, asked again when
    // the file changes; what scrolled away is cancelled.
    void thumbnailer() {
        fx::Scratch tmp;
        for (const char* name : {"a.jpg", "b.jpg"})
            QVERIFY(fx::makeFile(tmp.path() + "/" + name, jpeg({640, 480})));
        shell::Thumbnailer thumbs;
        thumbs.setFolder(tmp.path());
        thumbs.setShownSize(32, 1);
        QSignalSpy came(&thumbs, &shell::Thumbnailer::came);
        QVERIFY(thumbs.icon("a.jpg", 1000).isNull());
        QVERIFY(thumbs.icon("a.jpg", 1000).isNull());
        QCOMPARE(thumbs.pending(), 1); // asked once
        QVERIFY(came.wait(10000));
        QCOMPARE(came.first().at(0).toByteArray(), QByteArray("a.jpg"));
        const QIcon icon = thumbs.icon("a.jpg", 1000);
        QVERIFY(!icon.isNull());
        // In the icon's square, standing on its bottom edge.
        const QImage drawn = icon.pixmap(32, 32).toImage();
        QCOMPARE(drawn.size(), QSize(32, 32));
        QCOMPARE(qAlpha(drawn.pixel(16, 4)), 0);
        QVERIFY(near(drawn.pixel(8, 20), Qt::red));
        QVERIFY(near(drawn.pixel(24, 20), Qt::blue));
        QCOMPARE(thumbs.pending(), 0);
        // A new time: asked again, the old picture shown meanwhile.
        QVERIFY(!thumbs.icon("a.jpg", 2000).isNull());
        QCOMPARE(thumbs.pending(), 1);
        thumbs.icon("b.jpg", 1000);
        thumbs.keepOnly([](const QByteArray& name) { return name == "b.jpg"; });
        QCOMPARE(thumbs.pending(), 1);
        thumbs.setFolder(fx::home());
        QCOMPARE(thumbs.pending(), 0);
    }
};

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    fx::Home home;
    QGuiApplication app(argc, argv);
    TestThumbnails t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_thumbnails.moc"
