#include "shell/folders.h"
#include "shell/folders_p.h"
#include "shell/jobs.h"
#include "shell/paths.h"
#include "shell/workers.h"

#include "fileops/entries.h"

#include <QLocale>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unicode/ucol.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace detail {

QByteArray collationLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C) return "en_US";
    return locale.name().toLatin1();
}

} // namespace detail

namespace {

// Names read per unit of work: small enough to spread a big folder over the
// helpers while readdir is still going, big enough to keep the merge short.
constexpr qsizetype ChunkSize = 2048;
// On a network or FUSE disk each stat is a round trip: small chunks spread
// over many helpers, which mostly wait, make a folder's rows come at the
// time of a few calls rather than of one call per item.
constexpr qsizetype RemoteChunkSize = 16;
constexpr int RemoteHelpers = 16;

} // namespace

namespace detail {

bool isRemoteType(unsigned long type) {
    switch (type) {
    case 0x65735546: // FUSE
    case 0x6969:     // NFS
    case 0xff534d42: // CIFS
    case 0xfe534d42: // SMB2
    case 0x517b:     // SMB
    case 0x00c36400: // Ceph
    case 0x01021997: // 9P
    case 0x5346414f: // AFS
        return true;
    default:
        return false;
    }
}

} // namespace detail

namespace {

bool isRemote(int fd) {
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && detail::isRemoteType(static_cast<unsigned long>(fs.f_type));
}
// Stat scales with threads up to about this many; more only add start-up cost.
constexpr int MaxThreads = 8;

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

// Natural (numbers by value), case-insensitive collation for `locale`.
Collator openCollator(const QLocale& locale) {
    UErrorCode err = U_ZERO_ERROR;
    Collator c(ucol_open(detail::collationLocale(locale).constData(), &err));
    if (U_FAILURE(err) || !c) {
        err = U_ZERO_ERROR;
        c.reset(ucol_open("", &err));
    }
    if (!c) return c;
    ucol_setAttribute(c.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &err);
    ucol_setStrength(c.get(), UCOL_SECONDARY); // ignore case, keep accents
    return c;
}

Collator cloneCollator(const UCollator* c) {
    UErrorCode err = U_ZERO_ERROR;
    Collator copy(ucol_clone(c, &err));
    if (U_FAILURE(err)) copy.reset();
    return copy;
}

// Appends the collation key of a name's display form to `keys` (without the
// terminating NUL); returns its length. Names are at most 255 bytes, so the
// display form fits on the stack and a key costs no allocation of its own.
qsizetype appendKey(UCollator* c, QByteArrayView name, std::vector<unsigned char>& keys) {
    char16_t text[256];
    const qsizetype n = decodeNameInto(name.first(qMin<qsizetype>(name.size(), 256)), text);
    const auto* src = reinterpret_cast<const UChar*>(text);
    uint8_t buf[512];
    int len = ucol_getSortKey(c, src, int(n), buf, int(sizeof buf));
    const size_t at = keys.size();
    if (len <= int(sizeof buf)) {
        len = qMax(0, len - 1);
        keys.insert(keys.end(), buf, buf + len);
        return len;
    }
    keys.resize(at + size_t(len));
    len = ucol_getSortKey(c, src, int(n), keys.data() + at, len);
    keys.resize(at + size_t(qMax(0, len - 1)));
    return qMax(0, len - 1);
}

using detail::Workers;

// Names from readdir, stat'ed and keyed as one unit of work, then sorted.
struct Chunk {
    std::vector<char> names; // NUL-terminated, back to back, as readdir gave them
    std::vector<quint32> starts;
    std::vector<quint8> types; // readdir's d_type of each
    struct Item {
        Row row;         // row.name: where the name begins in `names`
        quint32 key = 0; // where its collation key begins in `keys`
        quint8 nameLength = 0;
        quint16 keyLength = 0;
    };
    std::vector<Item> items; // the names that are listed
    std::vector<unsigned char> keys;
    std::vector<struct Ref> order; // the items in name order
};

// An item to sort, with the first 16 bytes of its key at hand: that decides
// most comparisons without a trip to the key itself. Short keys are padded
// with zeros; heads that differ then order as the whole keys do, and equal
// heads fall back to comparing the whole keys, then the names' bytes.
struct Ref {
    quint64 head[2];
    const Chunk* chunk;
    const Chunk::Item* item;

    QByteArrayView key() const {
        return QByteArrayView(chunk->keys.data() + item->key, item->keyLength);
    }
    QByteArrayView name() const {
        return QByteArrayView(chunk->names.data() + item->row.name, item->nameLength);
    }
};

Ref refOf(const Chunk& c, const Chunk::Item& item) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, c.keys.data() + item.key, size_t(qMin<int>(16, item.keyLength)));
    Ref r{{0, 0}, &c, &item};
    for (int i = 0; i < 16; ++i)
        r.head[i / 8] = r.head[i / 8] << 8 | bytes[i];
    return r;
}

bool refBefore(const Ref& x, const Ref& y) {
    if (x.head[0] != y.head[0]) return x.head[0] < y.head[0];
    if (x.head[1] != y.head[1]) return x.head[1] < y.head[1];
    if (const int k = x.key().compare(y.key()); k != 0) return k < 0;
    return x.name().compare(y.name()) < 0;
}

// The file type readdir gave, as st_mode's; 0 where it says nothing that
// spares a stat (unknown, a folder, a link, whose target decides).
quint16 modeOf(quint8 type) {
    switch (type) {
    case DT_REG:
        return 0100000;
    case DT_FIFO:
        return 0010000;
    case DT_SOCK:
        return 0140000;
    case DT_CHR:
        return 0020000;
    case DT_BLK:
        return 0060000;
    default:
        return 0;
    }
}

// Stats, keys and sorts the names of a chunk; items of the other kind
// (folders or not) and items gone since readdir are left out. With
// `namesOnly`, items whose kind readdir tells are not looked at: their rows
// are unread, to be looked at as the view shows them.
void readChunk(int fd, bool wantFolders, bool namesOnly, UCollator* collator, Chunk& c) {
    c.items.reserve(c.starts.size());
    c.keys.reserve(c.starts.size() * 40);
    for (size_t i = 0; i < c.starts.size(); ++i) {
        const char* n = c.names.data() + c.starts[i];
        const quint32 end = i + 1 < c.starts.size() ? c.starts[i + 1] : quint32(c.names.size());
        const qsizetype len = qsizetype(end - c.starts[i] - 1);
        Chunk::Item item;
        if (wantFolders && c.types[i] == DT_DIR) {
            // A folder listing needs no more than readdir says: a sub-folder
            // is not looked at, so one whose disk hangs (a mount point) does
            // not hold up its parent's listing.
            item.row.mode = 0040000;
        } else if (namesOnly && modeOf(c.types[i]) != 0) {
            item.row.mode = modeOf(c.types[i]);
            item.row.flags = Row::Unread;
        } else {
            struct stat st;
            if (fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // gone since readdir
            item.row.setStat(st);
            if (S_ISLNK(st.st_mode)) {
                item.row.flags = Row::Link;
                struct stat target;
                if (fstatat(fd, n, &target, 0) == 0)
                    item.row.setStat(target);
                else
                    item.row.flags = Row::Link | Row::Broken;
            }
        }
        if (item.row.folder() != wantFolders) continue;
        // Checked here, where the name is at hand: packing visits names in
        // their sorted order, all over memory.
        if (!QByteArrayView(n, len).isValidUtf8()) item.row.flags |= Row::NotUtf8;
        item.row.name = c.starts[i];
        item.nameLength = quint8(len);
        item.key = quint32(c.keys.size());
        if (collator) item.keyLength = quint16(appendKey(collator, QByteArrayView(n, len), c.keys));
        c.items.push_back(item);
    }
    c.order.reserve(c.items.size());
    for (const Chunk::Item& item : c.items)
        c.order.push_back(refOf(c, item));
    std::sort(c.order.begin(), c.order.end(), refBefore);
}

// One read of a folder: readdir on the calling thread hands chunks of names
// to a few helpers, each with its own collator, that stat, key and sort
// them; the sorted chunks are then merged and packed into row blocks, also
// in parallel. Stops early once the caller gives up.
class FolderRead {
public:
    FolderRead(int fd, Listing what, const std::function<bool()>& cancelled)
        : m_fd(fd), m_wantFolders(what == Listing::Folders), m_remote(isRemote(fd)),
          m_chunkSize(m_remote ? RemoteChunkSize : ChunkSize), m_cancelled(cancelled),
          m_collator(openCollator(QLocale::system())) {}
    ~FolderRead() {
        m_stop = true;
        if (m_workers) m_workers->wait();
    }

    bool stopped() const { return m_stop; }

    // readdir to the end, posting each full chunk of names as it fills;
    // returns errno when readdir fails, else 0.
    int readNames(fileops::FolderEntries& entries, bool hidden);
    // The chunks merged into one name order.
    std::vector<Ref> merge();
    // The items in `order` as blocks of rows with their names.
    std::vector<RowBlockPtr> pack(const std::vector<Ref>& order);

private:
    void post(std::unique_ptr<Chunk> chunk, bool big);
    void startWorkers(bool big);
    UCollator* collatorFor(int worker) const;
    void poll();

    const int m_fd;
    const bool m_wantFolders;
    const bool m_remote;
    const qsizetype m_chunkSize;
    const std::function<bool()>& m_cancelled;
    const Collator m_collator;
    std::vector<Collator> m_collators; // one more for each helper
    std::unique_ptr<Workers> m_workers;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    // Set once the caller gives up; tasks that have not begun then do nothing.
    std::atomic<bool> m_stop = false;
};

void FolderRead::poll() {
    if (m_cancelled && !m_stop.load(std::memory_order_relaxed) && m_cancelled()) m_stop = true;
}

// Helpers start with the first full chunk, so a small folder spawns none.
void FolderRead::startWorkers(bool big) {
    int helpers = m_remote ? RemoteHelpers
                  : big    ? qBound(1, QThread::idealThreadCount(), MaxThreads) - 1
                           : 0;
    for (int i = 0; i < helpers && m_collator; ++i) {
        Collator copy = cloneCollator(m_collator.get());
        if (!copy) {
            helpers = i;
            break;
        }
        m_collators.push_back(std::move(copy));
    }
    m_workers = std::make_unique<Workers>(helpers);
}

UCollator* FolderRead::collatorFor(int worker) const {
    if (worker == 0 || size_t(worker) > m_collators.size()) return m_collator.get();
    return m_collators[size_t(worker - 1)].get();
}

void FolderRead::post(std::unique_ptr<Chunk> chunk, bool big) {
    if (!m_workers) startWorkers(big);
    Chunk* c = chunk.get();
    m_chunks.push_back(std::move(chunk));
    m_workers->post([this, c](int worker) {
        if (!m_stop.load(std::memory_order_relaxed))
            readChunk(m_fd, m_wantFolders, m_remote && !m_wantFolders, collatorFor(worker), *c);
    });
}

int FolderRead::readNames(fileops::FolderEntries& entries, bool hidden) {
    auto fresh = [this] {
        auto c = std::make_unique<Chunk>();
        c->names.reserve(size_t(m_chunkSize) * 32);
        c->starts.reserve(size_t(m_chunkSize));
        c->types.reserve(size_t(m_chunkSize));
        return c;
    };
    auto chunk = fresh();
    for (qsizetype seen = 0;; ++seen) {
        if ((seen & 1023) == 0) {
            poll();
            if (m_stop) return 0;
        }
        const dirent* d = entries.next();
        if (!d) {
            if (entries.error() != 0) return entries.error();
            break;
        }
        const char* n = d->d_name;
        if (!hidden && isHiddenName(n)) continue;
        // The entry type spares a stat of items the listing leaves out anyway.
        if (d->d_type == DT_DIR && !m_wantFolders) continue;
        if (d->d_type != DT_DIR && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN && m_wantFolders)
            continue;
        chunk->starts.push_back(quint32(chunk->names.size()));
        chunk->types.push_back(d->d_type);
        chunk->names.insert(chunk->names.end(), n, n + std::strlen(n) + 1);
        if (qsizetype(chunk->starts.size()) == m_chunkSize) {
            post(std::move(chunk), true);
            chunk = fresh();
        }
    }
    if (!chunk->starts.empty()) post(std::move(chunk), false);
    if (m_workers) m_workers->wait([this] { poll(); });
    return 0;
}

// Pairwise, a round at a time.
std::vector<Ref> FolderRead::merge() {
    std::vector<Ref> order;
    std::vector<size_t> runs{0}; // run boundaries in `order`
    size_t total = 0;
    for (const auto& c : m_chunks)
        total += c->order.size();
    order.reserve(total);
    for (const auto& c : m_chunks) {
        order.insert(order.end(), c->order.begin(), c->order.end());
        runs.push_back(order.size());
        std::vector<Ref>().swap(c->order);
    }
    std::vector<Ref> merged(order.size());
    while (runs.size() > 2 && !m_stop) {
        std::vector<size_t> next{0};
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            const size_t a = runs[i];
            const size_t m = runs[i + 1];
            const size_t b = i + 2 < runs.size() ? runs[i + 2] : m;
            next.push_back(b);
            m_workers->post([&, a, m, b](int) {
                std::merge(order.begin() + a, order.begin() + m, order.begin() + m,
                           order.begin() + b, merged.begin() + a, refBefore);
            });
        }
        m_workers->wait([this] { poll(); });
        order.swap(merged);
        runs = std::move(next);
    }
    return order;
}

std::vector<RowBlockPtr> FolderRead::pack(const std::vector<Ref>& order) {
    const qsizetype total = qsizetype(order.size());
    std::vector<RowBlockPtr> blocks;
    for (qsizetype from = 0; from < total; from += Rows::BlockRows) {
        const qsizetype end = qMin(total, from + Rows::BlockRows);
        RowBlockPtr& block = blocks.emplace_back(std::make_shared<RowBlock>());
        auto fill = [&order, b = block.get(), from, end](int) {
            // The items and their names lie in the order readdir gave them,
            // all over memory: each is fetched a few turns ahead.
            constexpr qsizetype Ahead = 16;
            size_t bytes = 0;
            for (qsizetype i = from; i < end; ++i) {
                if (i + Ahead < end) __builtin_prefetch(order[size_t(i + Ahead)].item);
                bytes += order[size_t(i)].item->nameLength;
            }
            b->rows.reserve(size_t(end - from));
            b->names.reserve(bytes);
            for (qsizetype i = from; i < end; ++i) {
                if (i + Ahead < end) __builtin_prefetch(order[size_t(i + Ahead)].name().data());
                b->addChecked(order[size_t(i)].item->row, order[size_t(i)].name());
            }
        };
        if (m_workers)
            m_workers->post(fill);
        else
            fill(0);
    }
    if (m_workers) m_workers->wait();
    return blocks;
}

} // namespace

std::vector<qsizetype> nameOrder(const QList<QByteArray>& names, const QLocale& locale) {
    Collator c = openCollator(locale);
    // Keys are most of the cost of ordering a big folder; make them on
    // several cores, each with its own copy of the collator.
    const qsizetype n = names.size();
    std::vector<std::vector<unsigned char>> keys(static_cast<size_t>(n));
    if (c) {
        std::vector<Collator> copies;
        const int wanted = n < 8192 ? 1 : qBound(1, QThread::idealThreadCount(), MaxThreads);
        for (int part = 1; part < wanted; ++part) {
            Collator copy = cloneCollator(c.get());
            if (!copy) break;
            copies.push_back(std::move(copy));
        }
        const int parts = int(copies.size()) + 1;
        Workers workers(parts - 1);
        for (int part = 0; part < parts; ++part)
            workers.post([&, part](int worker) {
                UCollator* col = worker == 0 ? c.get() : copies[size_t(worker - 1)].get();
                for (qsizetype i = part * n / parts, end = (part + 1) * n / parts; i < end; ++i)
                    appendKey(col, names[i], keys[size_t(i)]);
            });
        workers.wait();
    }
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (keys[size_t(a)] != keys[size_t(b)]) return keys[size_t(a)] < keys[size_t(b)];
        return names[a] < names[b];
    });
    return order;
}

std::vector<qsizetype> nameOrder(const QList<QByteArray>& names) {
    return nameOrder(names, QLocale::system());
}

namespace detail {

BatchedRead readFolderBatches(const QByteArray& path, Listing what, bool hidden,
                              const std::function<bool()>& cancelled) {
    offUiThread("readFolder");
    BatchedRead r;
    fileops::FolderEntries entries(AT_FDCWD, path.constData());
    if (!entries) {
        r.ok = false;
        r.error = entries.error();
        return r;
    }
    FolderRead read(entries.fd(), what, cancelled);
    if (const int error = read.readNames(entries, hidden); error != 0) {
        r.ok = false;
        r.error = error;
        return r;
    }
    if (read.stopped()) return {};
    const std::vector<Ref> order = read.merge();
    if (read.stopped()) return {};
    r.blocks = read.pack(order);
    return r;
}

} // namespace detail

ReadResult readFolder(const QByteArray& path, Listing what, bool hidden) {
    const detail::BatchedRead b = detail::readFolderBatches(path, what, hidden, {});
    ReadResult r;
    r.ok = b.ok;
    r.error = b.error;
    for (const RowBlockPtr& block : b.blocks)
        r.rows.append(block);
    return r;
}

std::vector<Looked> lookAtNames(const QByteArray& folder, const QList<QByteArray>& names) {
    offUiThread("stat");
    std::vector<Looked> out;
    out.reserve(size_t(names.size()));
    for (const QByteArray& name : names) {
        Looked l;
        l.name = name;
        l.ok = ::stat(joinPath(folder, name).constData(), &l.st) == 0;
        out.push_back(std::move(l));
    }
    return out;
}

} // namespace shell
