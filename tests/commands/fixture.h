#pragma once
// A temporary home (with a desktop folder and its own Trash) set up before
// the application object exists, and small helpers on path bytes.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {

inline QByteArray& homeBytes() {
    static QByteArray home;
    return home;
}
inline QByteArray home() {
    return homeBytes();
}
inline QByteArray desktop() {
    return homeBytes() + "/Desktop";
}
inline QByteArray trash() {
    return homeBytes() + "/.local/share/Trash";
}

inline bool makeFile(const QByteArray& path, const QByteArray& content = {}, mode_t mode = 0644) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}
inline bool makeFolder(const QByteArray& path) {
    return ::mkdir(path.constData(), 0755) == 0;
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
inline void removeTree(const QByteArray& path) {
    ::nftw(
        path.constData(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 64,
        FTW_DEPTH | FTW_PHYS);
}

// A fresh folder under the temporary home for one test.
inline QByteArray freshFolder(const QByteArray& name) {
    const QByteArray path = home() + "/" + name;
    removeTree(path);
    makeFolder(path);
    return path;
}

class Home {
public:
    Home() {
        dir_.setAutoRemove(false);
        homeBytes() = QFile::encodeName(dir_.path());
        makeFolder(desktop());
        makeFolder(homeBytes() + "/.config");
        makeFile(homeBytes() + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
        qputenv("HOME", homeBytes());
        qputenv("XDG_CONFIG_HOME", homeBytes() + "/.config");
        qputenv("XDG_DATA_HOME", homeBytes() + "/.local/share");
    }
    ~Home() { removeTree(homeBytes()); }

private:
    QTemporaryDir dir_;
};

} // namespace fx

#define FX_TEST_MAIN(TestClass, App)                                                               \
    int main(int argc, char** argv) {                                                              \
        fx::Home home;                                                                             \
        App app(argc, argv);                                                                       \
        TestClass t;                                                                               \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
