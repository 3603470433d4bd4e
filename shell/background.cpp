/*
 * Tasks queue under one mutex and run in posting order on a single thread, which the first post()
 * starts and the destructor joins. A task runs with the lock released, so a slow one holds up
 * neither post() nor clear().
 */
#include "shell/background.h"

namespace shell::detail {

Background::~Background() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void Background::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
    // m_thread is read and set outside the lock, so calls to post() must not overlap.
    if (m_thread.joinable()) return;
    m_thread = std::thread([this] {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_wake.wait(hold, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop) return;
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            next();
        }
    });
}

void Background::clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_queue.clear();
}

} // namespace shell::detail
