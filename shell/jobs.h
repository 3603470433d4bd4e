#pragma once
// The one shape of background work. Whatever may wait on a file system (a
// stat, open, readdir, statfs, realpath, access, getxattr or inotify watch
// of a user's path, also through Qt's or GIO's synchronous calls) runs as a
// job, never on the UI thread: a disk that stops answering costs the user
// what was asked of it, nothing more.
//
// A job's work runs on a thread of the lane of the file system that holds
// `where` (its mount point, found in the mount table by the path's prefix,
// without touching the path). Each lane has a few threads of a pool with a
// generous maximum, so jobs stuck on a hung disk hold up that disk's later
// jobs and nobody else's. Results reach `context`'s thread (the UI thread) by
// a queued call, in order; once the job is cancelled, or `context` is gone,
// nothing more arrives, not even a result already on its way. Nothing ever
// waits for a job's thread: one stuck in a call is left to return, or to
// end with the process.
//
//   // One result:
//   m_job.cancel(); // an earlier one's answer is no longer wanted
//   m_job = shell::runJob(path, this,
//                         [path] { return shell::itemInfo(path); },
//                         [this](const shell::ItemInfo& info) { show(info); });
//
//   // Several (batches, progress), the work looking at its cancel flag:
//   shell::startJob<Totals>(path, this,
//       [path](shell::JobControl<Totals>& job) {
//           while (!job.cancelled() && ...) job.report(soFar);
//       },
//       [this](const Totals& t) { showTotals(t); },
//       [this] { countFinished(); });
//
//   // The answer at hand when the disk gives it within a short wait
//   // (local disks), else later:
//   if (auto now = shell::runJobWithin(path, this, 30ms, work, later)) use(*now);
//
// The work must not touch widgets or objects of the UI thread; what it needs
// it takes by value.
#include "fileops/fileops.h"
#include <QByteArray>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace shell {

// Names the calling thread as the UI thread: with thread checks built in,
// a file-system call there ends the program (fileops::guardThisThread).
void guardUiThread();

// Called by every wrapper of a file-system call, before the call.
inline void offUiThread(const char* what) {
    fileops::checkOffGuardedThread(what);
}

// A job's own side, on its thread.
template <class T> class JobControl {
public:
    explicit JobControl(QPromise<T>& promise) : m_promise(promise) {}
    // Nobody wants the answer any more: give up where it is.
    bool cancelled() const { return m_promise.isCanceled(); }
    // Hands a result over; a job may report several, which arrive in order.
    void report(T value) { m_promise.addResult(std::move(value)); }

private:
    QPromise<T>& m_promise;
};

// What a job mostly does. Disk work waits on its file system: its lane has a
// few threads. Compute work reads a little and then computes (a picture
// decoded into a thumbnail): it takes a second lane of the same file system,
// with a thread for every core but the UI thread's.
enum class JobKind { Disk, Compute };

// The asker's handle on a job; copies share it. Empty until a job is given.
class Job {
public:
    Job() = default;
    explicit Job(QFuture<void> future) : m_future(std::move(future)) {}
    // Nothing more arrives; the work sees cancelled(). Never waits.
    void cancel() { m_future.cancel(); }
    // Started and not finished (a job stuck in a call stays running).
    bool running() const { return m_future.isStarted() && !m_future.isFinished(); }

private:
    QFuture<void> m_future;
};

namespace detail {
// Runs `task` on a thread of the lane of the file system holding `where`.
void runInLane(const QByteArray& where, std::function<void()> task, JobKind kind = JobKind::Disk);
// Runs `task` on a thread of the pool outside any lane: the helpers of a job
// already under way on its lane.
void runHelper(std::function<void()> task);
// The mount point whose lane `path` takes, from the mount table.
QByteArray laneOf(const QByteArray& path);
// Whether a short wait for `path`'s disk may pay: not while it was slow to
// answer one a moment ago (each wait of a handler would add up).
bool worthWaiting(const QByteArray& path);
void noteSlow(const QByteArray& path);
} // namespace detail

// `work` runs on a lane thread and reports its results; `each` gets every
// result on `context`'s thread, `finished` comes after the last one (neither
// once the job is cancelled or `context` is gone).
template <class T>
Job startJob(const QByteArray& where, QObject* context, std::function<void(JobControl<T>&)> work,
             std::function<void(const T&)> each, std::function<void()> finished = {},
             JobKind kind = JobKind::Disk) {
    auto promise = std::make_shared<QPromise<T>>();
    const QFuture<T> future = promise->future();
    // A child of the receiver: gone with it, and its queued calls with it.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::resultsReadyAt, watcher,
                     [watcher, each = std::move(each)](int from, int to) {
                         const QFuture<T> f = watcher->future();
                         for (int i = from; i < to && !f.isCanceled(); ++i)
                             each(f.resultAt(i));
                     });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, finished = std::move(finished)] {
                         if (!watcher->future().isCanceled() && finished) finished();
                         watcher->deleteLater();
                     });
    watcher->setFuture(future);
    promise->start();
    detail::runInLane(
        where,
        [promise, work = std::move(work)] {
            if (!promise->isCanceled()) {
                JobControl<T> control(*promise);
                work(control);
            }
            promise->finish();
        },
        kind);
    return Job(QFuture<void>(future));
}

// One result: `work()` returns it, and `done` gets it on `context`'s thread.
template <class Work, class Done>
Job runJob(const QByteArray& where, QObject* context, Work work, Done done) {
    using T = std::decay_t<std::invoke_result_t<Work>>;
    return startJob<T>(
        where, context, [work = std::move(work)](JobControl<T>& job) { job.report(work()); },
        std::move(done));
}

// Where what follows goes better with the answer at hand (a menu's entries,
// a tree that reads the branch it was asked to open): the answer if it comes
// within `budget` (a few tens of milliseconds at most, so that the program
// stays as quick to answer as ever), else nothing, and `done` gets it when it
// comes. Waiting so long is all the UI thread ever does for a job; a disk
// that let one such wait run out is not waited for again for a while.
template <class Work, class Done>
auto runJobWithin(const QByteArray& where, QObject* context, std::chrono::milliseconds budget,
                  Work work, Done done) -> std::optional<std::decay_t<std::invoke_result_t<Work>>> {
    using T = std::decay_t<std::invoke_result_t<Work>>;
    struct Shared {
        std::mutex lock;
        std::condition_variable came;
        std::optional<T> answer;
        bool taken = false; // by the wait: `done` is not called
    };
    auto shared = std::make_shared<Shared>();
    startJob<T>(
        where, context,
        [shared, work = std::move(work)](JobControl<T>& job) {
            T answer = work();
            {
                std::lock_guard hold(shared->lock);
                shared->answer = answer;
            }
            shared->came.notify_all();
            job.report(std::move(answer));
        },
        [shared, done = std::move(done)](const T& answer) {
            if (!shared->taken) done(answer);
        });
    if (!detail::worthWaiting(where)) budget = std::chrono::milliseconds(0);
    std::unique_lock hold(shared->lock);
    if (!shared->came.wait_for(hold, budget, [&] { return shared->answer.has_value(); })) {
        if (budget.count() > 0) detail::noteSlow(where);
        return std::nullopt;
    }
    shared->taken = true;
    return shared->answer;
}

} // namespace shell
