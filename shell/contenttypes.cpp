/*
 * Finds a file's MIME type from its first bytes, leaving its name out of it. ContentTyper runs
 * mimeByContent() as one job per path and emits typed() when a type was found. An empty answer
 * emits nothing, so a caller must not wait for a signal for each path it asked about.
 */
#include "shell/contenttypes.h"

#include <QMimeDatabase>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

QString mimeByContent(const QByteArray& path) {
    offUiThread("mimeByContent");
    // Looking at a file is no use of it: its access time stays where the
    // user may set it (only its owner may ask so).
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.constData(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(path.constData(), flags);
    if (fd < 0) return {};
    // Zeroed so that a failed fstat() leaves a mode that is not a regular file, and the test after
    // the close returns empty.
    struct stat st {};
    QByteArray head;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.resize(16384);
        qsizetype got = 0;
        // One read may return less than asked; the loop goes on until the buffer is full, the file
        // ends or an error occurs.
        while (got < head.size()) {
            const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        head.truncate(got);
    }
    ::close(fd);
    if (!S_ISREG(st.st_mode)) return {};
    return QMimeDatabase().mimeTypeForData(head).name();
}

void ContentTyper::ask(const QByteArray& path) {
    // Finished jobs are swept out only once more than 64 have gathered, which spares a scan on
    // each call.
    if (m_jobs.size() > 64) std::erase_if(m_jobs, [](const Job& job) { return !job.running(); });
    m_jobs.push_back(runJob(
        path, this, [path] { return mimeByContent(path); },
        [this, path](const QString& mime) {
            if (!mime.isEmpty()) emit typed(path, mime);
        }));
}

void ContentTyper::clear() {
    for (Job& job : m_jobs)
        job.cancel();
    m_jobs.clear();
}

} // namespace shell
