#pragma once
// Pictures shown as pictures: the freedesktop thumbnail cache that every file
// manager shares ($XDG_CACHE_HOME/thumbnails), read and written here, and
// thumbnails made from the files themselves, as jobs.
#include "shell/jobs.h"
#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>

namespace shell {

namespace thumbs {

// The cache's sizes: fitting in 128 and in 256 pixels.
enum class Flavour { Normal, Large };
int edgeOf(Flavour flavour);

// file:// and the path's bytes percent-encoded, as GLib (and so every file
// manager) writes them; the key of the path's thumbnails.
QByteArray fileUri(const QByteArray& path);
// $XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails.
QByteArray cacheRoot();
// ROOT/normal/MD5.png (or large/), MD5 of the URI in hex.
QByteArray cachePath(const QByteArray& root, Flavour flavour, const QByteArray& uri);
// ROOT/fail/tarvidon/MD5.png: this program could not read the file as it was.
QByteArray failPath(const QByteArray& root, const QByteArray& uri);

// A thumbnail stands for the file only when its Thumb::URI is the file's and
// its Thumb::MTime (and Thumb::Size, where it has one) are the file's now.
bool matches(const QImage& thumbnail, const QByteArray& uri, qint64 mtime, qint64 size);

// Made from files up to this size only: bigger ones cost more to read than
// a thumbnail is worth (the peers' default is of the same order).
constexpr qint64 MaxFileBytes = 64ll << 20;
// Pictures with more pixels than this are refused, whatever their file.
constexpr qint64 MaxPixels = 150'000'000;

enum class Source {
    Cache, // a valid thumbnail of this or another program
    Made,  // made from the file now, and written to the cache
    None,  // none: not a picture we can read (fail marker), not ours to make, or gone
};

struct Request {
    QByteArray path;
    QByteArray root = cacheRoot();
    // Looked up in this order; the first one is the size made.
    QList<Flavour> flavours = {Flavour::Normal};
    // Thumbnails are made where this holds and the file is on a disk of this
    // machine that stays (not a network, FUSE or removable one); elsewhere
    // they are only looked up in the cache.
    bool mayMake = true;
    // A test's hook, called while the picture is being decoded.
    std::function<void()> whileDecoding;
};

struct Result {
    Source source = Source::None;
    QImage image; // the thumbnail as in the cache (fits in the flavour's edge)
};

// Off the UI thread: the file's thumbnail, from the cache where one is
// valid, else made from the file (where the request, the file's size and its
// disk allow), scaled as it is decoded and with bounded memory, and written
// to the cache; a file that cannot be read gets this program's fail marker
// and is not tried again until it changes. `cancelled` stops it early.
Result thumbnail(const Request& request, const std::function<bool()>& cancelled = {});

// The MIME types whose files can be made into thumbnails here.
bool isPictureType(const QString& mimeName);

} // namespace thumbs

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
