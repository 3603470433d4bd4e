#include "shell/watcher.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

namespace shell {

namespace {

// A burst is reported once it has been quiet this long...
constexpr int QuietMs = 150;
// ...or at the latest this long after its first change, so a view under a
// steady stream of changes still refreshes now and then.
constexpr int MaxDelayMs = 500;

constexpr uint32_t EntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t SelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

} // namespace

struct FolderWatcher::State {
    QByteArray path;
    int fd = -1; // inotify instance; names are watched on their bytes
    int wd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer flush;
    QElapsedTimer firstPending;

    // `later`: we may be inside the notifier's own signal (a handler of
    // gone() or changed() watching another folder), so it must outlive it.
    void stop(bool later = true) {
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
        flush.stop();
        firstPending.invalidate();
    }
};

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {
    d->flush.setSingleShot(true);
    connect(&d->flush, &QTimer::timeout, this, [this] {
        d->firstPending.invalidate();
        emit changed();
    });
}

FolderWatcher::~FolderWatcher() {
    d->stop(false);
}

QByteArray FolderWatcher::path() const {
    return d->path;
}

void FolderWatcher::watch(const QByteArray& path) {
    d->stop();
    d->path = path;
    if (path.isEmpty()) return;
    d->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (d->fd < 0) return;
    d->wd = inotify_add_watch(d->fd, path.constData(), EntryEvents | SelfEvents | IN_ONLYDIR);
    if (d->wd < 0) {
        const int error = errno;
        d->stop();
        // Gone before we could watch it: say so, as if it had gone just after.
        if (error == ENOENT || error == ENOTDIR)
            QMetaObject::invokeMethod(
                this,
                [this, path] {
                    if (d->path == path) emit gone();
                },
                Qt::QueuedConnection);
        return;
    }
    d->notifier = std::make_unique<QSocketNotifier>(d->fd, QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] {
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
                off += ssize_t(sizeof(inotify_event) + ev->len);
            }
        }
        if (selfGone) {
            d->stop();
            emit gone();
            return;
        }
        if (!entries) return;
        if (!d->firstPending.isValid()) d->firstPending.start();
        const qint64 left = MaxDelayMs - d->firstPending.elapsed();
        d->flush.start(int(qBound(qint64(0), left, qint64(QuietMs))));
    });
}

} // namespace shell
