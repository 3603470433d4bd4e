#pragma once
// A temporary home with a desktop folder, set up before the application
// object exists, so that every view starts on it.
#include "look/styles.h"
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desk {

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
// Removes a tree on its bytes (names need not be UTF-8).
inline void removeTree(const QByteArray& path) {
    ::nftw(
        path.constData(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 64,
        FTW_DEPTH | FTW_PHYS);
}

// Owns the temporary home for the whole test run.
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
    }
    ~Home() { removeTree(homeBytes()); }

private:
    QTemporaryDir dir_;
};

} // namespace desk

// Like QTEST_MAIN, with the temporary home in place before anything else.
#define DESK_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv) {                                                              \
        desk::Home home;                                                                           \
        QApplication app(argc, argv);                                                              \
        look::installLook();                                                                       \
        TestClass t;                                                                               \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
