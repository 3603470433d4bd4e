/*
 * Shares one mutex-guarded queue between pool helpers and the thread inside wait(). post() queues
 * a task and wakes a helper; loop() and wait() both take from the front, run the task unlocked and
 * lower m_unfinished only afterwards, so zero means finished, not merely dequeued. The destructor
 * blocks until the last helper has left loop().
 */
#include "shell/workers.h"
#include "shell/jobs.h"

#include <chrono>

namespace shell::detail {

Workers::Workers(int helpers) : m_helpers(helpers), m_running(helpers) {
    for (int i = 1; i <= helpers; ++i)
        detail::runHelper([this, i] { loop(i); });
}

Workers::~Workers() {
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_wake.notify_all();
    m_done.wait(lock, [this] { return m_running == 0; });
}

void Workers::post(Task task) {
    if (m_helpers == 0) {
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

void Workers::wait(const std::function<void()>& poll) {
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
        // The 5 ms limit keeps poll running while helpers finish the last tasks.
        m_done.wait_for(lock, std::chrono::milliseconds(5));
        if (poll) {
            lock.unlock();
            poll();
            lock.lock();
        }
    }
}

void Workers::loop(int self) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        // Tests the queue, not m_closing: tasks still queued at closing run before a helper
        // leaves.
        if (m_queue.empty()) {
            if (--m_running == 0) m_done.notify_all();
            return;
        }
        Task t = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        t(self);
        lock.lock();
        if (--m_unfinished == 0) m_done.notify_all();
    }
}

} // namespace shell::detail
