#include "shell/subfolders.h"

#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace shell {

bool hasSubfolder(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const char* n = e->d_name;
        if (n[0] == '.' && (!n[1] || (n[1] == '.' && !n[2]))) continue;
        if (e->d_type == DT_DIR) {
            found = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // A link to a folder lists as one; the type alone does not say.
            struct stat st;
            found = ::fstatat(::dirfd(dir), n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
    }
    ::closedir(dir);
    return found;
}

struct SubfolderProbe::State {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<QByteArray> queue;
    bool stop = false;
    std::thread thread;
};

SubfolderProbe::SubfolderProbe(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {}

SubfolderProbe::~SubfolderProbe() {
    {
        std::lock_guard<std::mutex> hold(d->lock);
        d->stop = true;
        d->queue.clear();
    }
    d->wake.notify_all();
    if (d->thread.joinable()) d->thread.join();
    // Answers still posted to this object are dropped with it.
}

void SubfolderProbe::ask(const QByteArray& path) {
    {
        std::lock_guard<std::mutex> hold(d->lock);
        d->queue.push_back(path);
    }
    d->wake.notify_one();
    if (d->thread.joinable()) return;
    d->thread = std::thread([this, state = d.get()] {
        for (;;) {
            QByteArray next;
            {
                std::unique_lock<std::mutex> hold(state->lock);
                state->wake.wait(hold, [state] { return state->stop || !state->queue.empty(); });
                if (state->stop) return;
                next = std::move(state->queue.front());
                state->queue.pop_front();
            }
            const bool has = hasSubfolder(next);
            QMetaObject::invokeMethod(
                this, [this, next, has] { emit answered(next, has); }, Qt::QueuedConnection);
        }
    });
}

} // namespace shell
