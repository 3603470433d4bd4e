#include "shell/thumbnailer.h"
#include "shell/paths.h"
#include "shell/thumbnails.h"
#include "shell/trash.h"

#include <QPixmap>
#include <QtMath>

#include <cstring>

namespace shell {

namespace {

// The thumbnail in the icon's square, standing on the name below it, with a
// faint frame so that a white picture does not melt into the white list.
// Pixels by hand, not QPainter: a job may still run as the application
// object goes at exit, and a painter takes its fonts from there.
QImage framed(const QImage& thumbnail, int edge) {
    const QImage picture =
        (thumbnail.width() > edge || thumbnail.height() > edge
             ? thumbnail.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
             : thumbnail)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage square(edge, edge, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    const int left = (edge - picture.width()) / 2, top = edge - picture.height();
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(square.scanLine(top + y) + left * 4, picture.constScanLine(y),
                    size_t(picture.width()) * 4);
    // Black at a quarter over the edge pixels, premultiplied.
    auto shade = [&](int x, int y) {
        QRgb& p = reinterpret_cast<QRgb*>(square.scanLine(y))[x];
        p = qRgba(qRed(p) * 3 / 4, qGreen(p) * 3 / 4, qBlue(p) * 3 / 4, qAlpha(p) * 3 / 4 + 64);
    };
    const int right = left + picture.width() - 1, bottom = edge - 1;
    for (int x = left; x <= right; ++x) {
        shade(x, top);
        if (bottom != top) shade(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        shade(left, y);
        if (right != left) shade(right, y);
    }
    return square;
}

} // namespace

Thumbnailer::Thumbnailer(QObject* parent) : QObject(parent), m_root(thumbs::cacheRoot()) {}

void Thumbnailer::setFolder(const QByteArray& folder) {
    if (folder == m_folder) return;
    for (Pending& p : m_pending)
        p.job.cancel();
    m_pending.clear();
    m_known.clear();
    m_order.clear();
    m_folder = folder;
    m_enabled = !folder.isEmpty() && !inTrash(folder);
}

void Thumbnailer::setShownSize(int edge, qreal ratio) {
    if (edge == m_edge && ratio == m_ratio) return;
    m_edge = edge;
    m_ratio = ratio;
    m_known.clear();
    m_order.clear();
}

void Thumbnailer::remember(const QByteArray& name, Known known) {
    if (!m_known.contains(name)) {
        m_order.push_back(name);
        while (qsizetype(m_order.size()) > MaxKept) {
            m_known.remove(m_order.front());
            m_order.pop_front();
        }
    }
    m_known.insert(name, std::move(known));
}

QIcon Thumbnailer::icon(const QByteArray& name, qint64 mtime) {
    if (!m_enabled) return {};
    const auto known = m_known.constFind(name);
    const bool current = known != m_known.cend() && known->mtime == mtime;
    if (current) return known->icon;
    // Until the new one comes, what the file looked like before.
    const QIcon meanwhile = known != m_known.cend() ? known->icon : QIcon();
    const auto asked = m_pending.find(name);
    if (asked != m_pending.end()) {
        if (asked->mtime == mtime) return meanwhile;
        asked->job.cancel();
    }
    thumbs::Request request;
    request.path = joinPath(m_folder, name);
    request.root = m_root;
    const int pixels = qCeil(m_edge * m_ratio);
    // The cache's large ones are sharper where a drawn pixel is several.
    if (pixels > thumbs::edgeOf(thumbs::Flavour::Normal))
        request.flavours = {thumbs::Flavour::Large, thumbs::Flavour::Normal};
    else if (m_ratio > 1)
        request.flavours = {thumbs::Flavour::Normal, thumbs::Flavour::Large};
    const qreal ratio = m_ratio;
    Job job = startJob<QImage>(
        request.path, this,
        [request, pixels](JobControl<QImage>& control) {
            const thumbs::Result got =
                thumbs::thumbnail(request, [&control] { return control.cancelled(); });
            control.report(got.image.isNull() ? QImage() : framed(got.image, pixels));
        },
        [this, name, mtime, ratio](const QImage& shown) {
            m_pending.remove(name);
            QIcon icon;
            if (!shown.isNull()) {
                QPixmap pixmap = QPixmap::fromImage(shown);
                pixmap.setDevicePixelRatio(ratio);
                icon.addPixmap(pixmap);
            }
            remember(name, {mtime, icon});
            emit came(name);
        },
        {}, JobKind::Compute);
    m_pending.insert(name, {mtime, job});
    return meanwhile;
}

void Thumbnailer::keepOnly(const std::function<bool(const QByteArray& name)>& shown) {
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (shown(it.key())) {
            ++it;
            continue;
        }
        it->job.cancel();
        it = m_pending.erase(it);
    }
}

} // namespace shell
