#include "shell/watcher.h"
#include "shell/folders_p.h"
#include "shell/jobs.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace shell {

namespace {

// The first change of a folder quiet this long is reported at once; the
// changes after it are a burst, reported once it has been quiet this long...
constexpr int QuietMs = 150;
// ...or, sooner, for this many times the widest gap between the burst's
// changes, but never less than MinQuietMs: a program making files as fast
// as it can pauses for a millisecond between them, one saving a file now
// and then for far longer than its burst's end is waited for.
constexpr int GapsToEnd = 4;
constexpr int MinQuietMs = 25;
// ...or at the latest this long after its first change, so a view under a
// steady stream of changes still refreshes now and then.
constexpr int MaxDelayMs = 500;
// Changes of the entries themselves: at most this often.
constexpr int ItemsMs = 500;
// Without inotify the folder is looked at this often...
constexpr int PollMs = 2000;
// ...and a network or FUSE folder this often.
constexpr int RemotePollMs = 3000;
// A folder removed is looked for again after this long: a build tool that
// removes a folder makes it again at once.
constexpr int GraceMs = 250;

constexpr uint32_t EntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t ItemEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
constexpr uint32_t SelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
// A folder file this big holds some 30,000 entries or more (ext4, tmpfs).
constexpr off_t BigFolderBytes = 1024 * 1024;
// And this big some 200,000 or more: the kernel's walk over them to watch
// their own changes takes long enough to freeze the program (see arm()).
constexpr off_t HugeFolderBytes = 8 * 1024 * 1024;

// What tells that a folder's entries changed when nobody says so.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{}, ctime{};
    off_t size = 0; // of the folder file: what watching its entries costs (not compared)
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

bool stampOf(const QByteArray& path, Stamp& out) {
    offUiThread("stat");
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    out = {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, st.st_size};
    return true;
}

// Looked at instead of watched: inotify hears only this machine's changes
// there (and a FUSE server's own not at all).
bool isRemote(const QByteArray& path) {
    struct statfs fs;
    return ::statfs(path.constData(), &fs) == 0 &&
           detail::isRemoteType(static_cast<unsigned long>(fs.f_type));
}

struct OwnedFd {
    int fd = -1;
    ~OwnedFd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

// One look at the folder, as a job: its stamp and, where the kernel can
// watch it, an inotify instance watching it (closed with the answer when
// nobody takes it).
struct WatchLook {
    bool ok = false; // a folder is there
    Stamp stamp;
    bool remote = false;
    std::shared_ptr<OwnedFd> inotify; // null: no watch (remote, or none left)
    int wd = -1;
    bool huge = false; // its items are looked at, not watched
};

static WatchLook lookAt(const QByteArray& path, bool arm) {
    WatchLook l;
    l.ok = stampOf(path, l.stamp);
    if (!l.ok || !arm) return l;
    l.remote = isRemote(path);
    if (l.remote) return l;
    // Watching the entries' own changes has the kernel mark every entry of
    // the folder it holds in its cache: about 75 ms for a million, holding
    // the folder's lock, on which any thread opening a file of the folder
    // meanwhile spins (the reader, the content types): with two cores the
    // program stands still. The names are watched first; for a big folder
    // the rest is added then; for a huge one the items shown are looked at
    // every couple of seconds.
    const bool big = l.stamp.size > BigFolderBytes;
    l.huge = l.stamp.size > HugeFolderBytes;
    auto fd = std::make_shared<OwnedFd>();
    fd->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd->fd < 0) return l;
    l.wd = inotify_add_watch(fd->fd, path.constData(),
                             EntryEvents | SelfEvents | IN_ONLYDIR | (big ? 0 : ItemEvents));
    if (l.wd < 0) return l;
    if (big && !l.huge)
        inotify_add_watch(fd->fd, path.constData(), ItemEvents | IN_MASK_ADD | IN_ONLYDIR);
    l.inotify = fd;
    return l;
}

struct FolderWatcher::State {
    QByteArray path;
    int fd = -1; // inotify instance; names are watched on their bytes
    int wd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer flush;
    QElapsedTimer firstPending;
    QElapsedTimer lastEntry;    // the last change of the entries heard
    qint64 widestGap = 0;       // between the changes of the burst pending
    QElapsedTimer lastReported; // entries; invalid: none since the watch began
    QSet<QByteArray> items;     // names whose content or attributes changed
    QTimer itemsFlush;
    QTimer poll; // while the kernel cannot watch
    QTimer look; // a huge folder: the items shown are looked at instead
    Stamp polled;
    QTimer grace; // the folder went: is it there again?
    Job looking;  // a look at the folder under way
    bool remote = false;

    // `later`: we may be inside the notifier's own signal (a handler of
    // gone() or changed() watching another folder), so it must outlive it.
    void stopInotify(bool later = true) {
        if (notifier) {
            notifier->setEnabled(false);
            if (later)
                notifier.release()->deleteLater();
            else
                notifier.reset();
        }
        if (fd >= 0) ::close(fd);
        fd = -1;
        wd = -1;
        look.stop();
    }
    void stop(bool later = true) {
        stopInotify(later);
        looking.cancel();
        flush.stop();
        firstPending.invalidate();
        lastEntry.invalidate();
        lastReported.invalidate();
        items.clear();
        itemsFlush.stop();
        poll.stop();
        grace.stop();
    }
};

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {
    d->flush.setSingleShot(true);
    connect(&d->flush, &QTimer::timeout, this, [this] {
        d->firstPending.invalidate();
        d->lastReported.start();
        emit changed();
    });
    d->itemsFlush.setSingleShot(true);
    d->itemsFlush.setInterval(ItemsMs);
    connect(&d->itemsFlush, &QTimer::timeout, this, [this] {
        const QList<QByteArray> names = d->items.values();
        d->items.clear();
        if (!names.isEmpty()) emit itemsChanged(names);
    });
    d->poll.setInterval(PollMs);
    connect(&d->poll, &QTimer::timeout, this, &FolderWatcher::poll);
    d->look.setInterval(PollMs);
    connect(&d->look, &QTimer::timeout, this, &FolderWatcher::recheck);
    d->grace.setSingleShot(true);
    d->grace.setInterval(GraceMs);
    connect(&d->grace, &QTimer::timeout, this, [this] {
        look(true, [this](const WatchLook& l) {
            if (!l.ok) {
                emit gone();
                return;
            }
            // Made again under the same name: watch the new one.
            take(l);
            emit changed();
        });
    });
}

FolderWatcher::~FolderWatcher() {
    d->stop(false);
}

QByteArray FolderWatcher::path() const {
    return d->path;
}

bool FolderWatcher::polling() const {
    return d->poll.isActive();
}

void FolderWatcher::watch(const QByteArray& path) {
    d->stop();
    d->path = path;
    if (path.isEmpty()) return;
    // Set up at once where the disk answers within a short wait, so that
    // what changes after this call is heard; else when it does answer.
    auto then = [this](const WatchLook& l) {
        if (!l.ok) {
            // Gone before we could watch it: as if it had gone just after.
            QMetaObject::invokeMethod(
                this,
                [this, path = d->path] {
                    if (d->path == path) emit gone();
                },
                Qt::QueuedConnection);
            return;
        }
        take(l);
    };
    d->looking.cancel();
    const std::optional<WatchLook> now = runJobWithin(
        path, this, std::chrono::milliseconds(30), [path] { return lookAt(path, true); },
        [this, path, then](const WatchLook& l) {
            if (d->path == path) then(l);
        });
    if (now) then(*now);
}

void FolderWatcher::look(bool arm, std::function<void(const WatchLook&)> then) {
    d->looking.cancel();
    const QByteArray path = d->path;
    d->looking = runJob(
        path, this, [path, arm] { return lookAt(path, arm); },
        [this, path, then = std::move(then)](const WatchLook& l) {
            if (d->path == path) then(l);
        });
}

// The watch a look set up, or looking every few seconds where there is none.
void FolderWatcher::take(const WatchLook& l) {
    d->stopInotify();
    d->polled = l.stamp;
    d->remote = l.remote;
    if (!l.inotify) {
        d->poll.start(l.remote ? RemotePollMs : PollMs);
        return;
    }
    d->poll.stop();
    d->fd = std::exchange(l.inotify->fd, -1);
    d->wd = l.wd;
    if (l.huge) d->look.start();
    d->notifier = std::make_unique<QSocketNotifier>(d->fd, QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, &FolderWatcher::onEvents);
}

void FolderWatcher::onEvents() {
    alignas(inotify_event) char buf[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool entries = false;
    bool selfGone = false;
    for (;;) {
        const ssize_t n = ::read(d->fd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            if (ev->mask & (SelfEvents | IN_IGNORED))
                selfGone = true;
            else if (ev->mask & (EntryEvents | IN_Q_OVERFLOW))
                entries = true;
            else if ((ev->mask & ItemEvents) && ev->len > 0)
                d->items.insert(QByteArray(ev->name)); // NUL-padded
            off += ssize_t(sizeof(inotify_event) + ev->len);
        }
    }
    if (selfGone) {
        onSelfGone();
        return;
    }
    if (!d->items.isEmpty() && !d->itemsFlush.isActive()) d->itemsFlush.start();
    if (!entries) return;
    // One file saved or copied into a quiet folder shows at once; a burst
    // costs the view one read for its first change, then waits as before.
    const bool quiet = !d->firstPending.isValid() &&
                       (!d->lastReported.isValid() || d->lastReported.elapsed() >= QuietMs);
    const qint64 gap = d->lastEntry.isValid() ? d->lastEntry.restart() : qint64(QuietMs);
    if (!d->lastEntry.isValid()) d->lastEntry.start();
    if (!d->firstPending.isValid()) {
        d->firstPending.start();
        d->widestGap = gap;
    } else {
        d->widestGap = std::max(d->widestGap, gap);
    }
    const qint64 ended = qBound(qint64(MinQuietMs), GapsToEnd * d->widestGap, qint64(QuietMs));
    const qint64 left = MaxDelayMs - d->firstPending.elapsed();
    d->flush.start(quiet ? 0 : int(qBound(qint64(0), left, ended)));
}

void FolderWatcher::onSelfGone() {
    d->stop();
    d->grace.start();
}

void FolderWatcher::poll() {
    if (d->looking.running()) return; // the last look has not answered yet
    // The kernel may have room again; a remote folder is only looked at.
    look(!d->remote, [this](const WatchLook& l) {
        if (!l.ok) {
            d->stop();
            d->grace.start();
            return;
        }
        const bool entries = !(l.stamp == d->polled);
        d->polled = l.stamp;
        if (l.inotify) take(l);
        if (entries)
            emit changed();
        else
            emit recheck();
    });
}

} // namespace shell
