#pragma once
// Small helpers for tests that build folders on their raw bytes.
#include "shell/paths.h"
#include "tests/common/home.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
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
    ~Scratch() { desk::removeTree(path_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const QByteArray& path() const { return path_; }

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

// Files, folders and links made on exactly these bytes.
using desk::makeFile;
using desk::makeFolder;
using desk::makeLink;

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
