#pragma once
// A temporary home (with a desktop folder and its own Trash) set up before
// the application object exists, and small helpers on path bytes.
#include "tests/common/home.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {

using desk::desktop;
using desk::home;
using desk::Home;
using desk::makeFolder;
using desk::removeTree;

inline QByteArray trash() {
    return home() + "/.local/share/Trash";
}

// Never over an existing file, with the mode given.
inline bool makeFile(const QByteArray& path, const QByteArray& content = {}, mode_t mode = 0644) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}
inline bool exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}
inline bool isFolder(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
inline QByteArray content(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    QByteArray out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// A fresh folder under the temporary home for one test.
inline QByteArray freshFolder(const QByteArray& name) {
    const QByteArray path = home() + "/" + name;
    removeTree(path);
    makeFolder(path);
    return path;
}

} // namespace fx

#define FX_TEST_MAIN(TestClass, App)                                                               \
    int main(int argc, char** argv) {                                                              \
        fx::Home home;                                                                             \
        App app(argc, argv);                                                                       \
        TestClass t;                                                                               \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
