#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

namespace generator {

// Baseline (sequential) JPEG with three components, through libjpeg.
bool writeBaselineJpeg(const QImage& image, const QString& path, int quality);

// An ICO container of 32-bit images with alpha, one BMP entry per image.
bool writeIco(const QList<QImage>& images, const QString& path);

// PNG with optional text chunks (key, value).
bool writePng(const QImage& image, const QString& path,
              const QList<QPair<QString, QString>>& texts = {});

// The bytes as they stand.
bool saveBytes(const QString& path, const QByteArray& data);

} // namespace generator
