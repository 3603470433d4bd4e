#include "shell/folders.h"
#include "shell/folders_p.h"
#include "shell/paths.h"

#include <QLocale>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <numeric>
#include <sys/stat.h>
#include <thread>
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

QByteArray keyOf(UCollator* c, const QString& s) {
    // Keys of ordinary names fit on the stack, so each costs one exact allocation.
    uint8_t buf[512];
    const auto* src = reinterpret_cast<const UChar*>(s.utf16());
    int n = ucol_getSortKey(c, src, int(s.size()), buf, int(sizeof buf));
    if (n <= int(sizeof buf)) // the terminating NUL is dropped
        return QByteArray(reinterpret_cast<const char*>(buf), qMax(0, n - 1));
    QByteArray key(n, Qt::Uninitialized);
    n = ucol_getSortKey(c, src, int(s.size()), reinterpret_cast<uint8_t*>(key.data()),
                        int(key.size()));
    key.truncate(qMax(0, n - 1));
    return key;
}

// decodeName, without its decoders for the common name that is printable ASCII
// (which both UTF-8 and the printable form leave as it is).
QString displayOf(const char* name, qsizetype len) {
    for (qsizetype i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c > 0x7e) return decodeName(QByteArrayView(name, len));
    }
    return QString::fromLatin1(name, len);
}

bool isHiddenName(const char* name) {
    return name[0] == '.';
}

// Name order: collation keys, ties broken on the raw bytes.
bool before(const Entry& x, const Entry& y) {
    if (const int k = x.sortKey.compare(y.sortKey); k != 0) return k < 0;
    return x.name < y.name;
}

// An entry to sort, with the first 16 bytes of its key at hand: that decides
// most comparisons without a trip to the key itself. Short keys are padded
// with zeros; heads that differ then order as the whole keys do, and equal
// heads fall back to comparing the whole keys.
struct Ref {
    quint64 head[2];
    Entry* entry;
};

Ref refOf(Entry& e) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, e.sortKey.constData(), size_t(qMin<qsizetype>(16, e.sortKey.size())));
    Ref r{{0, 0}, &e};
    for (int i = 0; i < 16; ++i)
        r.head[i / 8] = r.head[i / 8] << 8 | bytes[i];
    return r;
}

bool refBefore(const Ref& x, const Ref& y) {
    if (x.head[0] != y.head[0]) return x.head[0] < y.head[0];
    if (x.head[1] != y.head[1]) return x.head[1] < y.head[1];
    return before(*x.entry, *y.entry);
}

// Fills the entry's file data from a stat of the item (following a link).
void fillStat(Entry& e, const struct stat& st) {
    e.size = qint64(st.st_size);
    e.mtime = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    e.mode = st.st_mode;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// A few helper threads for one read. Tasks get the number of the thread that
// runs them (0 is the calling thread, which works along in wait()), so each can
// use its own collator. Without helpers a task runs at once, in post().
class Crew {
public:
    using Task = std::function<void(int)>;

    explicit Crew(int helpers) {
        for (int i = 1; i <= helpers; ++i)
            m_threads.emplace_back([this, i] { loop(i); });
    }
    ~Crew() {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    int size() const { return int(m_threads.size()) + 1; }

    void post(Task task) {
        if (m_threads.empty()) {
            task(0);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(task));
            ++m_unfinished;
        }
        m_wake.notify_one();
    }

    // Runs queued tasks on this thread too until every posted one is done;
    // `poll` is called now and then meanwhile.
    void wait(const std::function<void()>& poll) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_queue.empty()) {
                Task t = std::move(m_queue.front());
                m_queue.pop_front();
                lock.unlock();
                if (poll) poll();
                t(0);
                lock.lock();
                --m_unfinished;
                continue;
            }
            if (m_unfinished == 0) return;
            m_done.wait_for(lock, std::chrono::milliseconds(5));
            if (poll) {
                lock.unlock();
                poll();
                lock.lock();
            }
        }
    }

private:
    void loop(int self) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            if (m_queue.empty()) return;
            Task t = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            t(self);
            lock.lock();
            if (--m_unfinished == 0) m_done.notify_all();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Task> m_queue;
    int m_unfinished = 0;
    bool m_closing = false;
};

// Names from readdir, stat'ed, decoded and keyed as one unit of work.
struct Chunk {
    std::vector<char> names; // NUL-terminated, back to back
    std::vector<quint32> starts;
    std::vector<Entry> entries;
    std::vector<Ref> order; // entries in name order
};

void readChunk(int fd, bool wantFolders, UCollator* collator, Chunk& c) {
    c.entries.reserve(c.starts.size());
    for (size_t i = 0; i < c.starts.size(); ++i) {
        const char* n = c.names.data() + c.starts[i];
        const qsizetype len =
            qsizetype((i + 1 < c.starts.size() ? c.starts[i + 1] : quint32(c.names.size())) -
                      c.starts[i] - 1);
        Entry e;
        struct stat st;
        if (fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // gone since readdir
        if (S_ISLNK(st.st_mode)) {
            e.link = true;
            struct stat target;
            if (fstatat(fd, n, &target, 0) == 0) {
                fillStat(e, target);
            } else {
                e.broken = true;
                fillStat(e, st);
            }
        } else {
            fillStat(e, st);
        }
        e.folder = !e.broken && S_ISDIR(e.mode);
        if (e.folder != wantFolders) continue;
        e.name = QByteArray(n, len);
        e.display = displayOf(n, len);
        e.hidden = isHiddenName(n);
        if (collator) e.sortKey = keyOf(collator, e.display);
        c.entries.push_back(std::move(e));
    }
    c.order.reserve(c.entries.size());
    for (Entry& e : c.entries)
        c.order.push_back(refOf(e));
    std::sort(c.order.begin(), c.order.end(), refBefore);
}

} // namespace

void sortEntries(Entries& entries, const QLocale& locale) {
    Collator c = openCollator(locale);
    if (c) {
        // Keys are most of the cost of ordering a big folder; make them on
        // several cores, each with its own copy of the collator.
        const qsizetype n = entries.size();
        const qsizetype parts = n < 8192
                                    ? 1
                                    : qBound(qsizetype(1), qsizetype(QThread::idealThreadCount()),
                                             qsizetype(MaxThreads));
        auto fill = [&entries, n, parts](UCollator* col, qsizetype part) {
            for (qsizetype i = part * n / parts, end = (part + 1) * n / parts; i < end; ++i)
                if (entries[i].sortKey.isEmpty())
                    entries[i].sortKey = keyOf(col, entries[i].display);
        };
        entries.detach();
        std::vector<std::thread> workers;
        std::vector<Collator> copies;
        for (qsizetype part = 1; part < parts; ++part) {
            copies.push_back(cloneCollator(c.get()));
            if (!copies.back()) {
                copies.pop_back();
                break;
            }
        }
        const qsizetype used = qsizetype(copies.size()) + 1;
        if (used != parts) {
            for (qsizetype part = 0; part < parts; ++part)
                fill(c.get(), part);
        } else {
            for (qsizetype part = 1; part < parts; ++part)
                workers.emplace_back(fill, copies[size_t(part - 1)].get(), part);
            fill(c.get(), 0);
            for (std::thread& t : workers)
                t.join();
        }
    }
    std::vector<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return before(entries[a], entries[b]); });
    Entries sorted;
    sorted.reserve(entries.size());
    for (qsizetype i : order)
        sorted.append(std::move(entries[i]));
    entries = std::move(sorted);
}

void sortEntries(Entries& entries) {
    sortEntries(entries, QLocale::system());
}

namespace detail {

// Reading a big folder is mostly stat, which is CPU work in the kernel, then
// decoding and collation keys. readdir runs on the calling thread and hands
// chunks of names to a few helpers that stat, decode, key and sort each chunk;
// the sorted chunks are merged and moved into the batches, also in parallel.
BatchedRead readFolderBatches(const QByteArray& path, Listing what, bool hidden,
                              const std::function<bool()>& cancelled, qsizetype batchSize) {
    BatchedRead r;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        r.ok = false;
        r.error = errno;
        return r;
    }
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        r.ok = false;
        r.error = errno;
        ::close(fd);
        return r;
    }
    const bool wantFolders = what == Listing::Folders;
    const Collator collator = openCollator(QLocale::system());

    // Set once the caller gives up; tasks that have not begun then do nothing.
    std::atomic<bool> stop = false;
    const auto poll = [&] {
        if (cancelled && !stop.load(std::memory_order_relaxed) && cancelled()) stop = true;
    };

    // Helpers start with the first full chunk, so a small folder spawns none.
    std::vector<Collator> collators;
    std::unique_ptr<Crew> crew;
    std::vector<std::unique_ptr<Chunk>> chunks;
    auto startCrew = [&](bool big) {
        int helpers = big ? qBound(1, QThread::idealThreadCount(), MaxThreads) - 1 : 0;
        for (int i = 0; i < helpers; ++i) {
            if (!collator) break; // keys are all empty then: no collator needed
            collators.push_back(cloneCollator(collator.get()));
            if (!collators.back()) {
                collators.pop_back();
                helpers = i;
                break;
            }
        }
        crew = std::make_unique<Crew>(helpers);
    };
    auto collatorFor = [&](int worker) -> UCollator* {
        if (worker == 0 || size_t(worker) > collators.size()) return collator.get();
        return collators[size_t(worker - 1)].get();
    };
    auto post = [&](std::unique_ptr<Chunk> c, bool big) {
        if (!crew) startCrew(big);
        Chunk* chunk = c.get();
        chunks.push_back(std::move(c));
        crew->post([&, chunk](int worker) {
            if (!stop.load(std::memory_order_relaxed))
                readChunk(fd, wantFolders, collatorFor(worker), *chunk);
        });
    };
    auto fail = [&](int error) {
        stop = true;
        if (crew) crew->wait({});
        BatchedRead failed;
        failed.ok = false;
        failed.error = error;
        return failed;
    };

    auto chunk = std::make_unique<Chunk>();
    chunk->names.reserve(size_t(ChunkSize) * 32);
    chunk->starts.reserve(size_t(ChunkSize));
    for (qsizetype seen = 0;; ++seen) {
        if ((seen & 1023) == 0) {
            poll();
            if (stop) {
                if (crew) crew->wait({});
                return {};
            }
        }
        errno = 0;
        const dirent* d = readdir(dir.get());
        if (!d) {
            if (errno != 0) return fail(errno);
            break;
        }
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        if (!hidden && isHiddenName(n)) continue;
        // The entry type spares a stat of items the listing leaves out anyway.
        if (d->d_type == DT_DIR && !wantFolders) continue;
        if (d->d_type != DT_DIR && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN && wantFolders)
            continue;
        chunk->starts.push_back(quint32(chunk->names.size()));
        chunk->names.insert(chunk->names.end(), n, n + std::strlen(n) + 1);
        if (qsizetype(chunk->starts.size()) == ChunkSize) {
            post(std::move(chunk), true);
            chunk = std::make_unique<Chunk>();
            chunk->names.reserve(size_t(ChunkSize) * 32);
            chunk->starts.reserve(size_t(ChunkSize));
        }
    }
    if (!chunk->starts.empty()) post(std::move(chunk), false);
    if (crew) crew->wait(poll);
    if (stop) return {};

    // Merge the sorted chunks pairwise, a round at a time.
    std::vector<Ref> order;
    std::vector<size_t> runs{0}; // run boundaries in `order`
    for (const auto& c : chunks) {
        order.insert(order.end(), c->order.begin(), c->order.end());
        runs.push_back(order.size());
    }
    std::vector<Ref> merged(order.size());
    while (runs.size() > 2) {
        std::vector<size_t> next{0};
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            const size_t a = runs[i];
            const size_t m = runs[i + 1];
            const size_t b = i + 2 < runs.size() ? runs[i + 2] : m;
            next.push_back(b);
            crew->post([&, a, m, b](int) {
                std::merge(order.begin() + a, order.begin() + m, order.begin() + m,
                           order.begin() + b, merged.begin() + a, refBefore);
            });
        }
        crew->wait(poll);
        if (stop) return {};
        order.swap(merged);
        runs = std::move(next);
    }

    // Move the entries into their batches.
    const qsizetype total = qsizetype(order.size());
    const qsizetype perBatch = batchSize > 0 ? batchSize : qMax<qsizetype>(1, total);
    constexpr qsizetype Stretch = 8192;
    for (qsizetype from = 0; from < total; from += perBatch) {
        Entries& batch = r.batches.emplace_back();
        batch.resize(qMin(perBatch, total - from));
        Entry* to = batch.data();
        for (qsizetype at = 0; at < batch.size(); at += Stretch) {
            const qsizetype end = qMin(batch.size(), at + Stretch);
            auto move = [&order, to, from, at, end](int) {
                for (qsizetype i = at; i < end; ++i)
                    to[i] = std::move(*order[size_t(from + i)].entry);
            };
            if (crew)
                crew->post(move);
            else
                move(0);
        }
    }
    if (crew) crew->wait({});
    return r;
}

ReadResult readFolder(const QByteArray& path, Listing what, bool hidden,
                      const std::function<bool()>& cancelled) {
    BatchedRead b = readFolderBatches(path, what, hidden, cancelled, 0);
    ReadResult r;
    r.ok = b.ok;
    r.error = b.error;
    if (!b.batches.empty()) r.entries = std::move(b.batches.front());
    return r;
}

} // namespace detail

ReadResult readFolder(const QByteArray& path, Listing what, bool hidden) {
    return detail::readFolder(path, what, hidden, {});
}

} // namespace shell
