/*
 * Encodes images as ICO, JPEG or PNG and reports success as a bool. ICO and JPEG data are built
 * whole in memory and passed to saveBytes, while PNG is streamed by QImageWriter. Either way the
 * bytes go through QSaveFile, so a target file is replaced only when commit() succeeds.
 */
#include "writers.h"

#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace generator {

namespace {

// Low byte first, as ICO and DIB fields require, whatever the machine's own byte order.
void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// One icon image as a DIB: header with doubled height, BGRA rows bottom-up,
// then the 1-bit AND mask (set where fully transparent) for old readers.
QByteArray dibEntry(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(h * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0); // BI_RGB
    // Mask rows are padded to 4 bytes: 16 pixels take 4 bytes, 48 pixels take 8 although 6 would
    // hold the bits.
    const int maskStride = ((w + 31) / 32) * 4;
    put32(out, quint32(w * h * 4 + maskStride * h));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            out.append(char(qBlue(p)));
            out.append(char(qGreen(p)));
            out.append(char(qRed(p)));
            out.append(char(qAlpha(p)));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray row(maskStride, '\0');
        // The leftmost pixel is the highest bit of its byte.
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

} // namespace

bool saveBytes(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // QSaveFile remembers a failed write and makes commit() return false, so the result is not
    // needed here.
    f.write(data);
    return f.commit();
}

bool writeIco(const QList<QImage>& images, const QString& path) {
    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon
    put16(out, quint16(images.size()));
    QList<QByteArray> entries;
    for (const QImage& image : images)
        entries.append(dibEntry(image));
    // Image data starts after the 6-byte header and 16 bytes per directory entry. Three images
    // start at 54; a first 16 x 16 entry takes 40 + 1024 + 64 = 1128 bytes, so the second is at
    // 1182.
    quint32 offset = quint32(6 + 16 * images.size());
    for (int i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        // The size field is one byte, in which 0 stands for 256.
        out.append(char(w >= 256 ? 0 : w));
        out.append(char(h >= 256 ? 0 : h));
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(out, 1);  // planes
        put16(out, 32); // bits per pixel
        put32(out, quint32(entries[i].size()));
        put32(out, offset);
        offset += quint32(entries[i].size());
    }
    for (const QByteArray& e : entries)
        out.append(e);
    return saveBytes(path, out);
}

bool writeBaselineJpeg(const QImage& source, const QString& path, int quality) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The standard handler's fatal-error routine calls exit(), so no error return is checked
    // below.
    info.err = jpeg_std_error(&err); // a failure here ends the generator, which is fine
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE; // still a single sequential scan
    info.density_unit = 1;
    info.X_density = 96;
    info.Y_density = 96;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but compression only reads the pixels.
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Copied only after jpeg_finish_compress, which settles the final buffer and size.
    // jpeg_destroy_compress does not release that buffer, hence the free().
    const QByteArray data(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return saveBytes(path, data);
}

bool writePng(const QImage& source, const QString& path,
              const QList<QPair<QString, QString>>& texts) {
    QImage image = source;
    for (const auto& [key, value] : texts)
        image.setText(key, value);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&f, "png");
    writer.setQuality(0); // for PNG: smallest file, lossless all the same
    // Returning without commit() drops the temporary file and leaves an existing target untouched.
    if (!writer.write(image)) return false;
    return f.commit();
}

} // namespace generator
