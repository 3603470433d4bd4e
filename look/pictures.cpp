/*
 * Decodes the JPEG and PNG pictures with libjpeg and libpng and paints the window background.
 * Bytes come in through readFile(); the low-level helpers turn a library's error jump into a false
 * or -1 result, and the functions above them turn that into a null or empty picture. Background
 * reads its header when made and then decodes further down as BackgroundPicture asks for rows
 * while painting. The shared background and the icons are children of the application object, so
 * that object must exist before their first use, and they go when it goes.
 */
#include "look/pictures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QResource>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

// Outside any namespace: Q_INIT_RESOURCE names a global symbol.
static void initAssets() {
    // The resources live in a static library, so nothing registers them
    // before the first use; registering twice would only add a duplicate.
    if (!QFile::exists(QStringLiteral(":/assets/background.jpg"))) Q_INIT_RESOURCE(assets);
}

namespace look {

namespace {

QString assetPath(const char* name) {
    // Must come before any lookup: until the resources are registered, the returned path leads
    // nowhere.
    initAssets();
    return QStringLiteral(":/assets/") + QLatin1String(name);
}

// A file's bytes. Stored uncompressed, a resource is used where it lies in
// the program's memory, without a copy (the clips are read twice: their
// header, then their pixels).
QByteArray readFile(const QString& path) {
    if (path.startsWith(QLatin1Char(':'))) {
        const QResource resource(path);
        // A compressed resource falls through to QFile below, which unpacks it into an array of
        // its own. The uncompressed view stays good only while the resource is registered.
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
            return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                           qsizetype(resource.size()));
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray readAsset(const char* name) {
    return readFile(assetPath(name));
}

// libjpeg reports fatal errors through error_exit, which by default ends the
// process; jump back instead. The functions that call setjmp hold only plain
// data, so the jump skips no destructor.
struct JpegError {
    // Must stay the first member: jpegErrorExit gets a pointer to mgr and casts it to the whole
    // struct to reach jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Drops warnings and trace messages. What libjpeg counts as a mere warning therefore does not stop
// a decode; only error_exit does.
void jpegSilent(j_common_ptr, int) {}

bool jpegHeader(const unsigned char* data, unsigned long length, JpegHeader* out) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilent;
    // Reached a second time, with a nonzero value, when any libjpeg call below fails. It must be
    // set before the first of them, since the jump needs a filled buffer.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, length);
    // TRUE makes a file that holds only tables and no image an error, so success means there is a
    // picture.
    jpeg_read_header(&info, TRUE);
    out->size = QSize(int(info.image_width), int(info.image_height));
    out->components = info.num_components;
    out->progressive = jpeg_has_multiple_scans(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Decodes into a 32-bit buffer laid out as QImage::Format_RGB32.
bool jpegDecode(const unsigned char* data, unsigned long length, unsigned char* pixels, int width,
                int height, long stride) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilent;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, length);
    jpeg_read_header(&info, TRUE);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // RGB32 is a 32-bit number 0xffRRGGBB; on a little-endian machine its bytes lie in memory as
    // blue, green, red, filler. The choice has to be made between reading the header and starting
    // the decompressor.
    info.out_color_space = JCS_EXT_BGRX;
#else
    info.out_color_space = JCS_EXT_XRGB;
#endif
    jpeg_start_decompress(&info);
    // The caller sized the buffer from an earlier header read. Rows of another width, height or
    // pixel size would be written past its end, so a mismatch ends the decode here.
    if (int(info.output_width) != width || int(info.output_height) != height ||
        info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // Steps by stride, not by width times 4, because the image may pad its rows.
        JSAMPROW row = pixels + long(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// An interrupted decode, resumed as more rows are wanted.
struct RowDecoder {
    // Holds a pointer to err.mgr once started, so a RowDecoder must not be copied or moved while
    // live.
    jpeg_decompress_struct info;
    JpegError err;
    // True from the creation of info until its destruction; every path that destroys info clears
    // it, so rowsAbandon() never destroys it twice.
    bool live = false;
};

// Gets as far as the first row without decoding any. libjpeg keeps the data pointer, so the bytes
// must outlive the decoder, not just this call.
bool rowsStart(RowDecoder* d, const unsigned char* data, unsigned long length, int width,
               int height) {
    d->info.err = jpeg_std_error(&d->err.mgr);
    d->err.mgr.error_exit = jpegErrorExit;
    d->err.mgr.emit_message = jpegSilent;
    if (setjmp(d->err.jump)) {
        jpeg_destroy_decompress(&d->info);
        d->live = false;
        return false;
    }
    jpeg_create_decompress(&d->info);
    d->live = true;
    jpeg_mem_src(&d->info, data, length);
    jpeg_read_header(&d->info, TRUE);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    d->info.out_color_space = JCS_EXT_BGRX;
#else
    d->info.out_color_space = JCS_EXT_XRGB;
#endif
    jpeg_start_decompress(&d->info);
    if (int(d->info.output_width) != width || int(d->info.output_height) != height ||
        d->info.output_components != 4) {
        jpeg_destroy_decompress(&d->info);
        d->live = false;
        return false;
    }
    return true;
}

// Decodes on to row `upTo`; returns the rows done, or -1 on a damaged file.
int rowsContinue(RowDecoder* d, unsigned char* pixels, long stride, int upTo) {
    // Set anew on each call: the jump buffer filled by rowsStart() or by an earlier call belongs
    // to a function that has returned, and jumping there would be undefined.
    if (setjmp(d->err.jump)) {
        jpeg_destroy_decompress(&d->info);
        d->live = false;
        return -1;
    }
    // output_scanline is the next row to come, so it carries the position between calls. With 80
    // rows done and upTo 120, rows 80 to 119 are decoded; with upTo 50 nothing is. upTo must not
    // exceed the picture's height, or the loop would never reach it.
    while (int(d->info.output_scanline) < upTo) {
        JSAMPROW row = pixels + long(d->info.output_scanline) * stride;
        jpeg_read_scanlines(&d->info, &row, 1);
    }
    const int done = int(d->info.output_scanline);
    // The last row is out, so libjpeg's memory is released at once instead of waiting for
    // rowsAbandon().
    if (d->info.output_scanline >= d->info.output_height) {
        jpeg_finish_decompress(&d->info);
        jpeg_destroy_decompress(&d->info);
        d->live = false;
    }
    return done;
}

// For a decode given up part-way; does nothing when the decoder has already finished or failed.
void rowsAbandon(RowDecoder* d) {
    if (d->live) jpeg_destroy_decompress(&d->info);
    d->live = false;
}

// libpng's own reading, from memory. Like libjpeg it reports errors by a
// jump; the function that sets it holds only plain data.
struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t at;
};

void pngRead(png_structp png, png_bytep out, size_t n) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding n to at, which could overflow. png_error does
    // not return: it jumps, so the copy below is never reached with too few bytes.
    if (n > source->size - source->at) png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
}

void pngSilent(png_structp, png_const_charp) {}

// Reads the chunks before the pixels. On success the caller destroys the
// returned structures.
bool pngOpen(PngSource* source, png_structp* pngOut, png_infop* infoOut) {
    // With no error function given, libpng's default one jumps through png_jmpbuf, which is set
    // below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngSilent);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, pngRead);
    // Stops at the first pixel data, so text chunks stored after the pixels are not seen. Once
    // this function returns, its jump target is gone: the caller may only query what has been
    // read, not read on.
    png_read_info(png, info);
    *pngOut = png;
    *infoOut = info;
    return true;
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Keeps the shared picture alive as long as the application object.
class BackgroundHolder : public QObject {
public:
    explicit BackgroundHolder(QObject* parent) : QObject(parent) {
        // The class has no Q_OBJECT, so findChild() can check only that a child is a QObject. The
        // name alone singles out this holder and must match the one in Background::shared().
        setObjectName(QStringLiteral("look::Background"));
    }
    Background picture;
};

// The icon every window shows and the emblem, each decoded once and owned
// by the application.
class IconHolder : public QObject {
public:
    explicit IconHolder(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("look::ProgramIcon"));
        for (const char* name : {"icon-16.png", "icon-32.png", "icon-48.png"})
            icon.addPixmap(QPixmap::fromImage(decodePng(readAsset(name))));
    }
    static IconHolder* shared() {
        QCoreApplication* app = QCoreApplication::instance();
        // As with the background, the name is what identifies the holder, so it must equal the one
        // set in the constructor.
        auto* holder = app->findChild<IconHolder*>(QStringLiteral("look::ProgramIcon"),
                                                   Qt::FindDirectChildrenOnly);
        return holder ? holder : new IconHolder(app);
    }
    QIcon icon;
    QPixmap emblem; // null until first asked for
};

} // namespace

JpegHeader readJpegHeader(const QByteArray& data) {
    JpegHeader header;
    if (data.isEmpty() ||
        !jpegHeader(bytes(data), static_cast<unsigned long>(data.size()), &header))
        return {};
    return header;
}

// Two passes over the data: the header gives the size to allocate, then the pixels are decoded
// straight into the image.
QImage decodeJpeg(const QByteArray& data) {
    const JpegHeader header = readJpegHeader(data);
    if (!header.valid()) return {};
    QImage image(header.size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    if (!jpegDecode(bytes(data), static_cast<unsigned long>(data.size()), image.bits(),
                    image.width(), image.height(), long(image.bytesPerLine())))
        return {};
    return image;
}

QIcon programIcon() {
    return IconHolder::shared()->icon;
}

QImage decodePng(const QByteArray& data) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    // libpng's simplified reader wants the whole struct zeroed and the version set before the
    // first call.
    png.version = PNG_IMAGE_VERSION;
    if (data.isEmpty() ||
        !png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size())))
        return {};
    // Here format still describes the file. It is overwritten just below with the layout wanted,
    // so the alpha flag has to be taken first.
    const bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png.format = PNG_FORMAT_BGRA;
#else
    png.format = PNG_FORMAT_ARGB;
#endif
    // Without alpha in the file, libpng fills it opaque, as RGB32 wants.
    QImage image(int(png.width), int(png.height),
                 alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The stride is counted in components; these are one byte each, so bytesPerLine() fits as it
    // is.
    if (image.isNull() || !png_image_finish_read(&png, nullptr, image.bits(),
                                                 png_int_32(image.bytesPerLine()), nullptr)) {
        // Needed when the image could not be allocated, as the finishing call that would release
        // libpng's memory was then skipped.
        png_image_free(&png);
        return {};
    }
    return image;
}

// The reference points into the shared holder, so the first successful decode is kept there. After
// a failure the pixmap is still null and the next call tries again.
QPixmap emblem() {
    QPixmap& emblem = IconHolder::shared()->emblem;
    if (emblem.isNull()) emblem = QPixmap::fromImage(decodePng(readAsset("emblem.png")));
    return emblem;
}

// Not cached: each call reads and decodes the file again.
QPixmap largeEmblem() {
    return QPixmap::fromImage(decodePng(readAsset("emblem-large.png")));
}

// On every failure the result keeps its source but has no frames, so isValid() is false and load()
// refuses it.
ClipStrip clipFromFile(const QString& path) {
    ClipStrip result;
    result.source = path;
    // The generator writes the frame count and rate as text before the pixels.
    const QByteArray data = readFile(path);
    PngSource source{bytes(data), size_t(data.size()), 0};
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (data.isEmpty() || !pngOpen(&source, &png, &info)) return result;
    const QSize size(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    int frames = 0;
    int rate = 0;
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        const QByteArray key(texts[i].key);
        // A text that is not a number gives 0, which the checks below treat as missing. If a key
        // occurs twice, the last one counts.
        const int value = QByteArray(texts[i].text, qsizetype(texts[i].text_length)).toInt();
        if (key == "Frames")
            frames = value;
        else if (key == "Rate")
            rate = value;
    }
    // The texts belong to info, so they must be used up before this.
    png_destroy_read_struct(&png, &info, nullptr);
    // The width must divide evenly: 12 frames in a strip 1200 wide are 100 wide each, while a
    // width of 1205 is rejected.
    if (size.isEmpty() || frames <= 0 || size.width() % frames != 0) return result;
    result.frames = frames;
    // Without a usable rate the default from ClipStrip stays.
    if (rate > 0) result.rate = rate;
    result.frame = QSize(size.width() / frames, size.height());
    return result;
}

ClipStrip clip(Clip which) {
    const char* name = "copy-file.png";
    if (which == Clip::CopyFiles)
        name = "copy-files.png";
    else if (which == Clip::DeleteFile)
        name = "delete-file.png";
    return clipFromFile(assetPath(name));
}

bool ClipStrip::load() {
    if (!strip.isNull()) return true;
    if (!isValid()) return false;
    const QImage image = decodePng(readFile(source));
    // Also catches a failed decode: a null image has size 0 x 0, which no valid clip expects.
    if (image.size() != QSize(frame.width() * frames, frame.height())) return false;
    // Premultiplied alpha is the form QPainter blends fastest, and a clip's frames are drawn again
    // and again.
    strip = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
    return true;
}

// Defined here so that the header needs no libjpeg types. The destructor has to stay in this file
// too, because unique_ptr needs the full type to delete it.
struct Background::Decoder {
    RowDecoder rows;
};

Background::Background() : Background(readAsset("background.jpg")) {}

// m_header is read from the member, not from the moved-from argument. This relies on m_jpeg being
// declared before m_header in the class.
Background::Background(QByteArray jpeg)
    : m_jpeg(std::move(jpeg)), m_header(readJpegHeader(m_jpeg)) {}

Background::~Background() {
    // Decoder has no destructor of its own that would free libjpeg's memory, so a half-finished
    // decode is closed by hand.
    if (m_decoder) rowsAbandon(&m_decoder->rows);
}

Background& Background::shared() {
    QCoreApplication* app = QCoreApplication::instance();
    Q_ASSERT(app);
    auto* holder = app->findChild<BackgroundHolder*>(QStringLiteral("look::Background"),
                                                     Qt::FindDirectChildrenOnly);
    if (!holder) holder = new BackgroundHolder(app);
    return holder->picture;
}

// Abandons the decoder before dropping it and the bytes it reads from. m_started stays true, so a
// damaged file is not tried again; m_header stays too, so size() still answers as before.
void Background::fail() {
    if (m_decoder) rowsAbandon(&m_decoder->rows);
    m_decoder.reset();
    m_image = QImage();
    m_jpeg = QByteArray();
}

const QImage& Background::image() {
    return image(m_header.size.height());
}

const QImage& Background::image(int rows) {
    // Set up once, on the first request, whatever its outcome. After a failure later calls skip
    // this block and return the null image.
    if (!m_started) {
        m_started = true;
        ++m_decodeCount;
        if (!m_header.valid()) {
            fail();
            return m_image;
        }
        m_image = QImage(m_header.size, QImage::Format_RGB32);
        m_decoder = std::make_unique<Decoder>();
        if (m_image.isNull() ||
            !rowsStart(&m_decoder->rows, bytes(m_jpeg), static_cast<unsigned long>(m_jpeg.size()),
                       m_image.width(), m_image.height())) {
            fail();
            return m_image;
        }
    }
    // Keeps rowsContinue() within the picture; for a null image the height is 0, so nothing is
    // decoded.
    rows = qMin(rows, m_image.height());
    // Rows already decoded are returned at once. Asking for 200 rows, then 150, then 300 decodes
    // 200, none, and 100 more.
    if (m_decoder && rows > m_rows) {
        const int done =
            rowsContinue(&m_decoder->rows, m_image.bits(), long(m_image.bytesPerLine()), rows);
        if (done < 0) {
            fail();
            return m_image;
        }
        m_rows = done;
        if (m_rows >= m_image.height()) {
            // The file is not needed once all its pixels are out.
            m_decoder.reset();
            m_jpeg = QByteArray();
        }
    }
    return m_image;
}

BackgroundPicture::BackgroundPicture(QWidget* parent, Background& picture)
    : QWidget(parent), m_picture(picture) {
    // Qt does not clear the area before painting, so paintEvent() must cover every pixel of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only a picture: clicks on it belong to its window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent) {
        setGeometry(parent->rect());
        // The parent's resize events arrive in eventFilter() below, which keeps this widget as
        // large as the parent.
        parent->installEventFilter(this);
    }
    // Goes beneath the controls that exist now; those created later are stacked above it anyway.
    lower();
}

bool BackgroundPicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void BackgroundPicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    // Empty when the area to repaint lies wholly beyond the picture; nothing is then decoded.
    const QRect pictureArea = QRect(QPoint(0, 0), m_picture.size()) & area;
    if (!pictureArea.isEmpty()) {
        // bottom() is the last row inside the rectangle, so one more is the number of rows needed:
        // an area from row 40 with height 60 ends at row 99 and asks for 100.
        const QImage& image = m_picture.image(pictureArea.bottom() + 1);
        if (!image.isNull())
            painter.drawImage(pictureArea.topLeft(), image, pictureArea);
        else
            painter.fillRect(pictureArea, palette().color(QPalette::Window));
    }
    // Beyond the picture: the window's own colour.
    const QRegion beyond = QRegion(area) - QRegion(pictureArea);
    // When pictureArea is empty the subtraction takes nothing away, and the whole area is filled
    // here.
    for (const QRect& r : beyond)
        painter.fillRect(r, palette().color(QPalette::Window));
}

} // namespace look
