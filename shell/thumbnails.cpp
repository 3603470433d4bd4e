#include "shell/thumbnails.h"
#include "shell/folders_p.h"
#include "shell/jobs.h"
#include "shell/paths.h"
#include "shell/trash.h"

#include "fileops/fileops.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QTransform>
#include <QtMath>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <jpeglib.h>
#include <mutex>
#include <png.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace shell {

namespace thumbs {

namespace {

// The fail markers' folder, named after the program that failed.
constexpr char FailFolder[] = "fail/tarvidon";
// A cache file bigger than this is no thumbnail.
constexpr qint64 MaxCacheFileBytes = 4 << 20;

// Decoding takes memory by the picture's size; all decodes together stay
// within this. One alone may take more, up to the same again.
constexpr qint64 DecodeBudget = 512ll << 20;

class Budget {
public:
    // Waits until `bytes` fit beside what other decodes hold; false when the
    // job was cancelled meanwhile.
    bool take(qint64 bytes, const std::function<bool()>& cancelled) {
        std::unique_lock hold(m_lock);
        while (m_used > 0 && m_used + bytes > DecodeBudget) {
            if (cancelled && cancelled()) return false;
            m_freed.wait_for(hold, std::chrono::milliseconds(50));
        }
        m_used += bytes;
        return true;
    }
    void give(qint64 bytes) {
        {
            std::lock_guard hold(m_lock);
            m_used -= bytes;
        }
        m_freed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_freed;
    qint64 m_used = 0;
};

// Never destroyed: a job may still decode as the process ends.
Budget& budget() {
    static Budget* const shared = new Budget;
    return *shared;
}

struct Held {
    qint64 bytes;
    ~Held() { budget().give(bytes); }
};

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens for reading without changing the file's access time where we may.
int openQuietly(const QByteArray& path) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.constData(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(path.constData(), flags);
    return fd;
}

bool onRemoteDisk(int fd) {
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && detail::isRemoteType(static_cast<unsigned long>(fs.f_type));
}

// sysfs's "removable" of the disk holding the block device, or a drive on a
// USB or card reader bus (USB disks often call themselves fixed).
bool removableInSysfs(dev_t device) {
    const QByteArray link = "/sys/dev/block/" + QByteArray::number(major(device)) + ':' +
                            QByteArray::number(minor(device));
    char resolved[PATH_MAX];
    if (!::realpath(link.constData(), resolved)) return false; // no block device (tmpfs, btrfs)
    const QByteArray path(resolved);
    if (path.contains("/usb") || path.contains("/mmc_host/")) return true;
    // A partition's disk is its folder's parent.
    for (const QByteArray& disk : {path, path.left(path.lastIndexOf('/'))}) {
        QFile flag(QString::fromLocal8Bit(disk + "/removable"));
        if (flag.open(QIODevice::ReadOnly)) return flag.read(1) == "1";
    }
    return false;
}

// A drive that may go away with its medium: a USB stick, a card, a disc.
// Kept per device, as a drive stays what it is.
bool onRemovableDrive(dev_t device) {
    struct Known {
        std::mutex lock;
        QHash<quint64, bool> drives;
    };
    static Known* const known = new Known; // never destroyed, as the budget
    std::lock_guard hold(known->lock);
    const auto found = known->drives.constFind(quint64(device));
    if (found != known->drives.cend()) return *found;
    return *known->drives.insert(quint64(device), removableInSysfs(device));
}

// A cached thumbnail or marker; null when there is none or it is damaged.
QImage readCached(const QByteArray& path) {
    Fd f{::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    struct stat st;
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > MaxCacheFileBytes)
        return {};
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(f.fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    bytes.truncate(got);
    return QImage::fromData(bytes, "PNG");
}

// --- Making: a JPEG through libjpeg's scaled decode, the rest through Qt.

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegSilent(j_common_ptr, int) {}

// EXIF's orientation (1 to 8) from a JPEG's APP1 marker; 1 when it says none.
int exifOrientation(const jpeg_saved_marker_ptr markers) {
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14) continue;
        const unsigned char* d = m->data;
        const size_t n = m->data_length;
        if (std::memcmp(d, "Exif\0\0", 6) != 0) continue;
        const unsigned char* tiff = d + 6;
        const size_t size = n - 6;
        const bool little = tiff[0] == 'I';
        auto u16 = [&](size_t at) -> unsigned {
            return at + 2 > size ? 0u
                   : little      ? unsigned(tiff[at] | tiff[at + 1] << 8)
                                 : unsigned(tiff[at] << 8 | tiff[at + 1]);
        };
        auto u32 = [&](size_t at) -> size_t {
            return at + 4 > size ? 0u
                   : little      ? size_t(u16(at)) | size_t(u16(at + 2)) << 16
                                 : size_t(u16(at)) << 16 | size_t(u16(at + 2));
        };
        const size_t ifd = u32(4);
        const unsigned entries = u16(ifd);
        for (unsigned i = 0; i < entries; ++i) {
            const size_t e = ifd + 2 + size_t(i) * 12;
            if (e + 12 > size) break;
            if (u16(e) == 0x0112) {
                const unsigned value = u16(e + 8);
                return value >= 1 && value <= 8 ? int(value) : 1;
            }
        }
    }
    return 1;
}

// The picture turned as EXIF says the camera was held.
QImage oriented(const QImage& image, int orientation) {
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

struct Decoded {
    QImage image;            // at least `edge` on its longer side where the picture is
    QSize original;          // the picture's own size
    bool unreadable = false; // damaged, refused or not a picture: worth a fail marker
};

bool isJpeg(int fd) {
    unsigned char head[3];
    return ::pread(fd, head, 3, 0) == 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff;
}

// The decode's state, kept out of the frame that sets the jump.
struct JpegJob {
    jpeg_decompress_struct info;
    JpegError err;
    FILE* file = nullptr;
    bool created = false;
    int orientation = 1;
    QSize original;
    qint64 bytes = 0; // memory the decode takes
    std::unique_ptr<Held> held;
};

// Reads the header and picks the scale: false on a damaged file.
bool jpegHeader(JpegJob* j, int edge) {
    j->info.err = jpeg_std_error(&j->err.mgr);
    j->err.mgr.error_exit = jpegErrorExit;
    j->err.mgr.emit_message = jpegSilent;
    if (setjmp(j->err.jump)) return false;
    jpeg_create_decompress(&j->info);
    j->created = true;
    jpeg_stdio_src(&j->info, j->file);
    jpeg_save_markers(&j->info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&j->info, TRUE);
    j->orientation = exifOrientation(j->info.marker_list);
    const int w = int(j->info.image_width), h = int(j->info.image_height);
    j->original = QSize(w, h);
    // The smallest of libjpeg's eighths that still gives `edge` pixels.
    const int longer = qMax(w, h);
    j->info.scale_num = unsigned(qBound(1, (8 * edge + longer - 1) / qMax(1, longer), 8));
    j->info.scale_denom = 8;
    j->info.dct_method = JDCT_IFAST;
    j->info.do_fancy_upsampling = FALSE;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    j->info.out_color_space = JCS_EXT_BGRX;
#else
    j->info.out_color_space = JCS_EXT_XRGB;
#endif
    jpeg_calc_output_dimensions(&j->info);
    // A picture of several scans is held whole as coefficients meanwhile.
    const qint64 out = qint64(j->info.output_width) * j->info.output_height * 4;
    j->bytes = jpeg_has_multiple_scans(&j->info) ? qint64(w) * h * j->info.num_components * 2 + out
                                                 : qint64(w) * j->info.num_components * 16 + out;
    return true;
}

bool jpegPixels(JpegJob* j, QImage* out) {
    if (setjmp(j->err.jump)) return false;
    jpeg_start_decompress(&j->info);
    if (j->info.output_components != 4 || out->width() != int(j->info.output_width) ||
        out->height() != int(j->info.output_height))
        return false;
    while (j->info.output_scanline < j->info.output_height) {
        JSAMPROW row = out->scanLine(int(j->info.output_scanline));
        jpeg_read_scanlines(&j->info, &row, 1);
    }
    jpeg_finish_decompress(&j->info);
    return true;
}

// Through libjpeg; an empty result (not unreadable) where libjpeg cannot
// give BGRX (CMYK), which Qt's reader then tries.
Decoded decodeJpeg(int fd, int edge, const Request& request,
                   const std::function<bool()>& cancelled) {
    Decoded d;
    const int own = ::dup(fd);
    if (own < 0) return d;
    JpegJob j;
    j.file = ::fdopen(own, "rb");
    if (!j.file) {
        ::close(own);
        return d;
    }
    ::lseek(own, 0, SEEK_SET);
    const bool header = jpegHeader(&j, edge);
    d.original = j.original;
    if (!header || j.original.isEmpty() ||
        qint64(j.original.width()) * j.original.height() > MaxPixels || j.bytes > DecodeBudget) {
        d.unreadable = true;
    } else if (budget().take(j.bytes, cancelled)) {
        j.held = std::make_unique<Held>(Held{j.bytes});
        if (request.whileDecoding) request.whileDecoding();
        QImage pixels(int(j.info.output_width), int(j.info.output_height), QImage::Format_RGB32);
        if (!pixels.isNull() && jpegPixels(&j, &pixels)) d.image = oriented(pixels, j.orientation);
    }
    if (j.created) jpeg_destroy_decompress(&j.info);
    std::fclose(j.file);
    return d;
}

Decoded decodeWithQt(int fd, int edge, const Request& request,
                     const std::function<bool()>& cancelled) {
    Decoded d;
    d.unreadable = true;
    QFile file;
    if (::lseek(fd, 0, SEEK_SET) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return d;
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    d.original = size;
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    if (!reader.canRead() || pixels > MaxPixels) return d;
    qint64 bytes = pixels * 4;
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize) &&
        qMax(size.width(), size.height()) > edge) {
        const QSize scaled = size.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo({1, 1});
        reader.setScaledSize(scaled);
        bytes = qint64(scaled.width()) * scaled.height() * 4;
    }
    if (bytes > DecodeBudget) return d;
    if (!budget().take(bytes, cancelled)) {
        d.unreadable = false;
        return d;
    }
    Held held{bytes};
    if (request.whileDecoding) request.whileDecoding();
    d.image = reader.read();
    d.unreadable = d.image.isNull();
    if (!size.isValid()) d.original = d.image.size();
    return d;
}

// Fits in `edge` pixels; smaller pictures stay as they are.
QImage fitted(const QImage& image, int edge) {
    QImage out = image.width() > edge || image.height() > edge
                     ? image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     : image;
    return out.convertToFormat(out.hasAlphaChannel() ? QImage::Format_RGBA8888
                                                     : QImage::Format_RGB888);
}

// --- Writing: PNG through libpng, the keys as plain tEXt chunks.

void pngWrite(png_structp png, png_bytep data, size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}
void pngFlush(png_structp) {}
void pngSilent(png_structp, png_const_charp) {}

using Keys = QList<std::pair<const char*, QByteArray>>;
constexpr int MaxKeys = 8;

// `image` is RGBA8888 or RGB888; false when libpng fails.
bool encodePng(const QImage& image, const Keys& keys, std::string* out) {
    // Plain data only in the frame that sets the jump.
    png_text texts[MaxKeys] = {};
    const int count = int(qMin<qsizetype>(keys.size(), MaxKeys));
    for (int i = 0; i < count; ++i) {
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(keys[i].first);
        texts[i].text = const_cast<char*>(keys[i].second.constData());
        texts[i].text_length = size_t(keys[i].second.size());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngSilent);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngWrite, pngFlush);
    png_set_compression_level(png, 3);
    const bool alpha = image.format() == QImage::Format_RGBA8888;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_text(png, info, texts, count);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const QByteArray& path, const QImage& image, const Keys& keys) {
    std::string bytes;
    return encodePng(image, keys, &bytes) &&
           bool(fileops::writeCacheFile(path.toStdString(), bytes));
}

} // namespace

int edgeOf(Flavour flavour) {
    return flavour == Flavour::Large ? 256 : 128;
}

QByteArray fileUri(const QByteArray& path) {
    gchar* uri = g_filename_to_uri(path.constData(), nullptr, nullptr);
    const QByteArray out(uri);
    g_free(uri);
    return out;
}

QByteArray cacheRoot() {
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) cache = qgetenv("HOME") + "/.cache";
    return joinPath(cache, "thumbnails");
}

namespace {
QByteArray md5Name(const QByteArray& uri) {
    return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}
} // namespace

QByteArray cachePath(const QByteArray& root, Flavour flavour, const QByteArray& uri) {
    return root + (flavour == Flavour::Large ? "/large/" : "/normal/") + md5Name(uri);
}

QByteArray failPath(const QByteArray& root, const QByteArray& uri) {
    return root + '/' + FailFolder + '/' + md5Name(uri);
}

bool matches(const QImage& thumbnail, const QByteArray& uri, qint64 mtime, qint64 size) {
    if (thumbnail.isNull() || thumbnail.text(QStringLiteral("Thumb::URI")).toUtf8() != uri)
        return false;
    // Whole seconds, as the standard says; some write a fraction after them.
    bool ok = false;
    const double said = thumbnail.text(QStringLiteral("Thumb::MTime")).toDouble(&ok);
    if (!ok || qint64(said) != mtime) return false;
    const QString saidSize = thumbnail.text(QStringLiteral("Thumb::Size"));
    return saidSize.isEmpty() || saidSize.toLongLong() == size;
}

Result thumbnail(const Request& request, const std::function<bool()>& cancelled) {
    offUiThread("thumbnail");
    Result result;
    if (request.flavours.isEmpty() || inTrash(request.path) || (cancelled && cancelled()))
        return result;
    Fd f{openQuietly(request.path)};
    struct stat st;
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return result;
    const qint64 mtime = st.st_mtim.tv_sec;
    const qint64 size = st.st_size;
    const QByteArray uri = fileUri(request.path);
    if (uri.isEmpty()) return result;
    for (const Flavour flavour : request.flavours) {
        QImage cached = readCached(cachePath(request.root, flavour, uri));
        if (matches(cached, uri, mtime, size)) {
            result.source = Source::Cache;
            result.image = std::move(cached);
            return result;
        }
    }
    if (!request.mayMake || size > MaxFileBytes || onRemoteDisk(f.fd) ||
        onRemovableDrive(st.st_dev))
        return result;
    const QByteArray failed = failPath(request.root, uri);
    if (matches(readCached(failed), uri, mtime, size)) return result;
    if (cancelled && cancelled()) return result;

    const int edge = edgeOf(request.flavours.first());
    Decoded decoded;
    if (isJpeg(f.fd)) decoded = decodeJpeg(f.fd, edge, request, cancelled);
    if (decoded.image.isNull() && !decoded.unreadable)
        decoded = decodeWithQt(f.fd, edge, request, cancelled);
    // Gone or changed meanwhile: what was read is not the file there now.
    struct stat now;
    if (::stat(request.path.constData(), &now) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev || now.st_size != st.st_size ||
        now.st_mtim.tv_sec != st.st_mtim.tv_sec || now.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        return result;
    const QByteArray mtimeText = QByteArray::number(mtime);
    if (decoded.image.isNull()) {
        if (decoded.unreadable) {
            QImage marker(1, 1, QImage::Format_RGBA8888);
            marker.fill(Qt::transparent);
            writePng(failed, marker,
                     {{"Thumb::URI", uri}, {"Thumb::MTime", mtimeText}, {"Software", "tarvidon"}});
        }
        return result;
    }
    const QImage image = fitted(decoded.image, edge);
    Keys keys = {{"Thumb::URI", uri},
                 {"Thumb::MTime", mtimeText},
                 {"Thumb::Size", QByteArray::number(size)},
                 {"Software", "tarvidon"}};
    if (!decoded.original.isEmpty()) {
        keys.append({"Thumb::Image::Width", QByteArray::number(decoded.original.width())});
        keys.append({"Thumb::Image::Height", QByteArray::number(decoded.original.height())});
    }
    // Shown even where the cache cannot take it (a full or read-only disk).
    writePng(cachePath(request.root, request.flavours.first(), uri), image, keys);
    result.source = Source::Made;
    result.image = image;
    return result;
}

bool isPictureType(const QString& mimeName) {
    static const QSet<QString> types = [] {
        QSet<QString> out;
        for (const QByteArray& name : QImageReader::supportedMimeTypes())
            out.insert(QString::fromLatin1(name));
        out.insert(QStringLiteral("image/jpeg"));
        return out;
    }();
    return types.contains(mimeName);
}

} // namespace thumbs

} // namespace shell
