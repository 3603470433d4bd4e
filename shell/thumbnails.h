#pragma once
// Pictures shown as pictures: the freedesktop thumbnail cache that every file
// manager shares ($XDG_CACHE_HOME/thumbnails), read and written here, and
// thumbnails made from the files themselves, off the UI thread.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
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

} // namespace shell
