// Pictures and thumbnails for the scenarios, as a camera and another file
// manager would leave them:
//
//   picture make FILE WIDTH HEIGHT RRGGBB  a picture of one colour (by FILE's suffix)
//   picture foreign FILE RRGGBB            a thumbnail of FILE in the cache, as
//                                          another program writes one, of that colour
//   picture check FILE                     FILE's thumbnail in the cache is valid:
//                                          its URI and time, at most 128 pixels, owner-only
//   picture colour FILE                    the middle pixel of FILE's thumbnail, RRGGBB
//
// The cache is $HOME/.cache/thumbnails (the scenarios set no XDG_CACHE_HOME).
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <cstdio>
#include <sys/stat.h>

namespace {

QString cached(const QString& file) {
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
    return QString::fromLocal8Bit(qgetenv("HOME")) + "/.cache/thumbnails/normal/" +
           QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

int fail(const char* why) {
    std::fprintf(stderr, "picture: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) return fail("usage: picture make|foreign|check|colour FILE ...");
    const QString what = args[0], file = args[1];
    struct stat st {};
    if (what != "make" && ::stat(QFile::encodeName(file).constData(), &st) != 0)
        return fail("no such file");
    const QString mtime = QString::number(qint64(st.st_mtim.tv_sec));
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded());
    if (what == "make" && args.size() == 5) {
        QImage image(args[2].toInt(), args[3].toInt(), QImage::Format_RGB32);
        image.fill(QColor("#" + args[4]));
        return image.save(file) ? 0 : fail("cannot write the picture");
    }
    if (what == "foreign" && args.size() == 3) {
        QImage image(128, 96, QImage::Format_RGB32);
        image.fill(QColor("#" + args[2]));
        image.setText("Thumb::URI", uri);
        image.setText("Thumb::MTime", mtime);
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        for (const char* dir : {"/.cache", "/.cache/thumbnails", "/.cache/thumbnails/normal"})
            ::mkdir(QFile::encodeName(home + dir).constData(), 0700);
        return image.save(cached(file), "PNG") ? 0 : fail("cannot write the thumbnail");
    }
    const QImage thumb(cached(file), "PNG");
    if (thumb.isNull()) return fail("no thumbnail in the cache");
    if (what == "check") {
        struct stat own {};
        if (thumb.text("Thumb::URI") != uri) return fail("Thumb::URI is not the file's");
        if (thumb.text("Thumb::MTime") != mtime) return fail("Thumb::MTime is not the file's");
        if (qMax(thumb.width(), thumb.height()) > 128) return fail("bigger than 128 pixels");
        if (::stat(QFile::encodeName(cached(file)).constData(), &own) != 0 ||
            (own.st_mode & 0777) != 0600)
            return fail("not owner-only");
        return 0;
    }
    if (what == "colour") {
        std::printf("%06x\n", thumb.pixel(thumb.width() / 2, thumb.height() / 2) & 0xffffff);
        return 0;
    }
    return fail("unknown command");
}
