#pragma once
// The tests' one fixture: a temporary home with a desktop folder (and its own
// config and Trash), set up before the application object exists, scratch
// folders, and small helpers that make and read files on their exact bytes
// (names need not be UTF-8, so nothing here goes through QString).
#include "allocator.h"
#include "fileops/fileops.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <dirent.h>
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

// A new file; false when anything already stands at `path`, so a test never
// builds on a leftover by mistake.
inline bool makeFile(const QByteArray& path, const QByteArray& content = {}, mode_t mode = 0644) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}
// Replaces the content of a file, made if missing.
inline bool writeFile(const QByteArray& path, const QByteArray& content) {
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
inline bool exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}
inline bool isFolder(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
// The whole content of a file; null when it cannot be opened (an empty file
// gives an empty, non-null array).
inline QByteArray content(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray out("");
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fd);
    return out;
}
// The names in a folder, in the order of their bytes.
inline QList<QByteArray> entries(const QByteArray& folder) {
    QList<QByteArray> out;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                out.append(e->d_name);
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}
// Removes a tree on its bytes: Qt's own removal skips names that are not
// valid UTF-8 and would leave the folder behind.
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

// A temporary folder of its own, removed on its bytes.
class Scratch {
public:
    Scratch() : path_(QFile::encodeName(dir_.path())) { dir_.setAutoRemove(false); }
    // Made from a template such as "/dev/shm/name-XXXXXX" (on another disk).
    explicit Scratch(const char* pattern)
        : dir_(QString::fromUtf8(pattern)), path_(QFile::encodeName(dir_.path())) {
        dir_.setAutoRemove(false);
    }
    ~Scratch() { removeTree(path_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const QByteArray& path() const { return path_; }

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

// A desktop entry under the temporary home (XDG_DATA_HOME), made the default
// application for `types` ("text/plain;image/png;") through mimeapps.list.
// Install entries before the first file is opened: GIO reads them once.
inline bool installApp(const QByteArray& id, const QByteArray& exec, const QByteArray& types) {
    const QByteArray apps = homeBytes() + "/.local/share/applications";
    ::mkdir((homeBytes() + "/.local").constData(), 0755);
    ::mkdir((homeBytes() + "/.local/share").constData(), 0755);
    ::mkdir(apps.constData(), 0755);
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec +
                             "\nMimeType=" + types + "\n";
    if (!writeFile(apps + "/" + id + ".desktop", entry)) return false;
    const QByteArray list = homeBytes() + "/.config/mimeapps.list";
    QByteArray defaults = content(list);
    if (defaults.isEmpty()) defaults = "[Default Applications]\n";
    for (const QByteArray& type : types.split(';'))
        if (!type.isEmpty()) defaults += type + "=" + id + ".desktop\n";
    return writeFile(list, defaults);
}
// A command for installApp that writes down each path it is given into
// `log`, a NUL after each, the bytes as they came.
inline QByteArray recorder(const QByteArray& log) {
    const QByteArray script = log + ".sh";
    writeFile(script, "#!/bin/sh\nfor f; do printf '%s\\0' \"$f\" >>'" + log + "'; done\n");
    ::chmod(script.constData(), 0755);
    return script + " %f";
}
// The paths written down by recorder(log) so far.
inline QList<QByteArray> recorded(const QByteArray& log) {
    QList<QByteArray> out = content(log).split('\0');
    out.removeLast(); // after the last NUL (or the whole of an empty log)
    return out;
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
        qputenv("XDG_DATA_HOME", homeBytes() + "/.local/share"); // its own Trash
        qputenv("XDG_CACHE_HOME", homeBytes() + "/.cache");      // its own thumbnails
    }
    ~Home() { removeTree(homeBytes()); }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

private:
    QTemporaryDir dir_;
};

} // namespace fx

// Like QTEST_MAIN, with the temporary home in place before the application
// object exists; the optional statements run once it does (for example
// look::installLook()).
#define FX_TEST_MAIN(TestClass, App, ...)                                                          \
    int main(int argc, char** argv) {                                                              \
        fx::allocatorAsInProgram();                                                                \
        fx::Home home;                                                                             \
        App app(argc, argv);                                                                       \
        /* A test with windows runs them as the program does: a disk call */                       \
        /* on their thread ends it. */                                                             \
        if (app.inherits("QGuiApplication")) fileops::guardThisThread();                           \
        __VA_ARGS__;                                                                               \
        TestClass t;                                                                               \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
