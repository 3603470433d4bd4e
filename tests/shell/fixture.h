#pragma once
// Small helpers for tests that build folders on their raw bytes.
#include "shell/paths.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture {

inline QByteArray bytes(const QTemporaryDir& dir) {
    return QFile::encodeName(dir.path());
}

// A temporary folder removed on its bytes: Qt's own removal skips names that
// are not valid UTF-8 and would leave the folder behind.
class Scratch {
public:
    Scratch() : path_(bytes(dir_)) { dir_.setAutoRemove(false); }
    ~Scratch() {
        ::nftw(
            path_.constData(),
            [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 64,
            FTW_DEPTH | FTW_PHYS);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const QByteArray& path() const { return path_; }

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

// Creates a file on exactly these bytes holding `content`.
inline bool makeFile(const QByteArray& path, const QByteArray& content = {}) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

inline bool makeFolder(const QByteArray& path) {
    return ::mkdir(path.constData(), 0755) == 0;
}

inline bool makeLink(const QByteArray& target, const QByteArray& path) {
    return ::symlink(target.constData(), path.constData()) == 0;
}

// The whole content of a file opened on exactly these bytes; null when it
// cannot be opened.
inline QByteArray readAll(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray out("");
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

} // namespace fixture
