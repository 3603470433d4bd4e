#pragma once
// A view's thumbnails: those of one folder's files, asked for as jobs of
// shell/thumbnails and kept as icons at the size drawn.
#include "shell/jobs.h"
#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <deque>
#include <functional>

namespace shell {

// The thumbnails of one folder's files for a view, each asked for as a job
// when its row is first drawn, kept small (at the size drawn) and for a
// bounded number of files. UI thread only.
class Thumbnailer : public QObject {
    Q_OBJECT
public:
    explicit Thumbnailer(QObject* parent = nullptr);

    // Starts over for another folder: what was asked is cancelled, what came
    // is dropped. Nothing is asked for in a Trash's own folders.
    void setFolder(const QByteArray& folder);
    // The size drawn: an edge in device-independent pixels and the screen's
    // pixel ratio (a high-DPI screen also takes the cache's large ones).
    void setShownSize(int edge, qreal ratio);

    // The thumbnail of `name` as it is at `mtime` (ms since the epoch),
    // asked for the first time it is wanted; null until it comes, and when
    // there is none.
    QIcon icon(const QByteArray& name, qint64 mtime);
    // Only the names for which `shown` holds are still wanted: what was asked
    // for the others is cancelled, and asked again when they are drawn again.
    void keepOnly(const std::function<bool(const QByteArray& name)>& shown);
    // Jobs asked and not answered yet.
    int pending() const { return int(m_pending.size()); }

signals:
    // A thumbnail came for `name`; its row is to be drawn again.
    void came(const QByteArray& name);

private:
    struct Known {
        qint64 mtime = 0;
        QIcon icon; // null: the file has none
    };
    struct Pending {
        qint64 mtime = 0;
        Job job;
    };
    void remember(const QByteArray& name, Known known);

    // Thumbnails kept, at most: some screens' worth, a few megabytes.
    static constexpr int MaxKept = 3000;

    QByteArray m_folder;
    bool m_enabled = false;
    int m_edge = 32;
    qreal m_ratio = 1;
    QByteArray m_root;
    QHash<QByteArray, Known> m_known;
    std::deque<QByteArray> m_order; // of m_known, oldest first
    QHash<QByteArray, Pending> m_pending;
};

} // namespace shell
