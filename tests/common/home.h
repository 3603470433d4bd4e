#pragma once
// A temporary home with a desktop folder (and its own config and Trash), set
// up before the application object exists, with small helpers on path bytes.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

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
        qputenv("XDG_DATA_HOME", homeBytes() + "/.local/share"); // its own Trash
    }
    ~Home() { removeTree(homeBytes()); }

private:
    QTemporaryDir dir_;
};

} // namespace desk
