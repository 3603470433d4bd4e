#include "shell/jobs.h"

#include <QHash>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace shell {

void guardUiThread() {
    fileops::guardThisThread();
}

namespace detail {

namespace {

// Threads a lane may hold at once: a disk that hangs keeps this many.
constexpr int LaneThreads = 4;
// Threads of the whole pool: room for many hung disks and the rest working.
constexpr int PoolThreads = 256;

// "\040" and the like, as the mount table writes spaces, tabs, "\" and newlines.
QByteArray unescaped(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            out.append(
                char((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(c);
        }
    }
    return out;
}

// The mount points of this process, read again whenever the kernel says the
// table changed (the file then polls as an error). Reading it never touches
// a mounted file system.
class MountTable {
public:
    // The longest mount point that `path` lies in; "/" for anything else.
    QByteArray mountOf(const QByteArray& path) {
        std::lock_guard hold(m_lock);
        refresh();
        for (const QByteArray& point : m_points) // longest first
            if (path.startsWith(point) &&
                (path.size() == point.size() || path.at(point.size()) == '/' || point == "/"))
                return point;
        return QByteArrayLiteral("/");
    }

private:
    void refresh() {
        if (m_fd < 0) {
            m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (m_fd < 0) return;
        } else {
            pollfd p{m_fd, POLLPRI, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLERR | POLLPRI))) return;
        }
        QByteArray text;
        char buf[16384];
        ::lseek(m_fd, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(m_fd, buf, sizeof buf)) > 0;)
            text.append(buf, n);
        m_points.clear();
        for (const QByteArray& line : text.split('\n')) {
            // id parent major:minor root mount-point ...
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() > 4) m_points.append(unescaped(fields[4]));
        }
        std::sort(m_points.begin(), m_points.end(),
                  [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
    }

    std::mutex m_lock;
    int m_fd = -1;
    QList<QByteArray> m_points;
};

// A disk that let a short wait run out is not waited for again this long.
constexpr std::chrono::milliseconds SlowFor(2000);

struct Lane {
    int width = LaneThreads; // threads it may hold at once
    int running = 0;
    std::deque<std::function<void()>> waiting;
    std::chrono::steady_clock::time_point slowUntil{};
};

// Made once and never destroyed: its threads may be stuck in a call to a
// hung disk, and nothing may wait for them, not even at exit. So the pool is
// not Qt's global one, which the application object waits for as it goes.
struct Lanes {
    QThreadPool* pool = new QThreadPool;
    MountTable mounts;
    std::mutex lock;
    QHash<QByteArray, Lane> lanes;

    Lanes() {
        pool->setMaxThreadCount(PoolThreads);
        pool->setExpiryTimeout(30000);
    }

    // Runs `task`, then what waits in its lane, until the lane is empty.
    void drain(const QByteArray& key, std::function<void()> task) {
        for (;;) {
            task();
            std::lock_guard hold(lock);
            Lane& lane = lanes[key];
            if (lane.waiting.empty()) {
                --lane.running;
                return;
            }
            task = std::move(lane.waiting.front());
            lane.waiting.pop_front();
        }
    }
};

Lanes& lanes() {
    static Lanes* const all = new Lanes;
    return *all;
}

} // namespace

QByteArray laneOf(const QByteArray& path) {
    return lanes().mounts.mountOf(path);
}

bool worthWaiting(const QByteArray& path) {
    Lanes& all = lanes();
    const QByteArray key = all.mounts.mountOf(path);
    std::lock_guard hold(all.lock);
    const auto it = all.lanes.constFind(key);
    return it == all.lanes.constEnd() || std::chrono::steady_clock::now() >= it->slowUntil;
}

void noteSlow(const QByteArray& path) {
    Lanes& all = lanes();
    const QByteArray key = all.mounts.mountOf(path);
    std::lock_guard hold(all.lock);
    all.lanes[key].slowUntil = std::chrono::steady_clock::now() + SlowFor;
}

void runInLane(const QByteArray& where, std::function<void()> task, JobKind kind) {
    Lanes& all = lanes();
    QByteArray key = all.mounts.mountOf(where);
    // A NUL ends no mount point: the compute lane of a disk is a key of its own.
    if (kind == JobKind::Compute) key.append('\0');
    {
        std::lock_guard hold(all.lock);
        Lane& lane = all.lanes[key];
        // Every core but one, which the UI thread keeps for itself; two at least.
        if (kind == JobKind::Compute) lane.width = qMax(2, QThread::idealThreadCount() - 1);
        if (lane.running >= lane.width) {
            lane.waiting.push_back(std::move(task));
            return;
        }
        ++lane.running;
    }
    all.pool->start(
        [&all, key, task = std::move(task)]() mutable { all.drain(key, std::move(task)); });
}

void runHelper(std::function<void()> task) {
    lanes().pool->start(std::move(task));
}

} // namespace detail

} // namespace shell
