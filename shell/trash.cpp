#include "shell/trash.h"
#include "shell/clipboard.h"
#include "shell/naming.h"
#include "shell/paths.h"
#include "shell/reasons.h"

#include <QDateTime>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr char kInfoSuffix[] = ".trashinfo";

struct Trash {
    QByteArray dir;    // holds files/ and info/
    QByteArray topdir; // set for a top-folder Trash: Path= is relative to it
};

int lastError() {
    return errno ? errno : EIO;
}

// mkdir -p with 0700 for what it makes.
bool makePath(const QByteArray& path) {
    struct stat st;
    if (::stat(path.constData(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    const QByteArray up = parentPath(path);
    if (!up.isEmpty() && up != path && !makePath(up)) return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

bool makeTrashDirs(const QByteArray& dir) {
    return makePath(dir + "/files") && makePath(dir + "/info");
}

// A per-user Trash folder under a top folder must be ours and not a link.
bool ownDir(const QByteArray& path, bool create) {
    if (create && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

// The top folder of the file system holding `folder` (resolved).
QByteArray topFolder(const QByteArray& folder, dev_t dev) {
    QByteArray at = folder;
    while (at != "/") {
        const QByteArray up = parentPath(at);
        struct stat st;
        if (up.isEmpty() || ::stat(up.constData(), &st) != 0 || st.st_dev != dev) break;
        at = up;
    }
    return at;
}

std::optional<Trash> topdirTrash(const QByteArray& topdir) {
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    // An administrator's shared .Trash (sticky, not a link) comes first.
    const QByteArray shared = joinPath(topdir, ".Trash");
    struct stat st;
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray mine = shared + "/" + uid;
        if (ownDir(mine, true) && makeTrashDirs(mine)) return Trash{mine, topdir};
    }
    const QByteArray own = joinPath(topdir, ".Trash-" + uid);
    if (ownDir(own, true) && makeTrashDirs(own)) return Trash{own, topdir};
    return std::nullopt;
}

// The part of `name` that fits a file name together with the info suffix.
QByteArray fitting(const QByteArray& name) {
    const qsizetype max = 255 - qsizetype(sizeof kInfoSuffix - 1);
    if (name.size() <= max) return name;
    qsizetype n = max;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return name.first(n);
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

TrashOutcome failed(int error, const QString& name, const QString& reason = {}) {
    TrashOutcome out;
    out.error = error;
    out.message = QStringLiteral("Не удалось переместить «%1» в корзину: %2. Ничего не удалено")
                      .arg(name, reason.isEmpty() ? reasonText(error) : reason);
    return out;
}

} // namespace

QByteArray homeTrashPath() {
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/')) data = qgetenv("HOME") + "/.local/share";
    return joinPath(data, "Trash");
}

TrashOutcome moveToTrash(const QByteArray& path) {
    const QByteArray name = fileName(path);
    const QString shown = decodeName(name.isEmpty() ? path : name);
    if (!path.startsWith('/') || name.isEmpty() || name == "." || name == "..")
        return failed(EINVAL, shown, QStringLiteral("неверный путь"));
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return failed(lastError(), shown);

    char resolved[PATH_MAX];
    if (!::realpath(parentPath(path).constData(), resolved)) return failed(lastError(), shown);
    const QByteArray folder(resolved);
    const QByteArray real = joinPath(folder, name);

    // The home Trash serves its own file system (judged by the nearest folder
    // of its path that exists); anything else goes to its top folder's Trash.
    std::optional<Trash> trash;
    const QByteArray home = homeTrashPath();
    QByteArray probe = home;
    struct stat hs;
    while (::stat(probe.constData(), &hs) != 0 && probe != "/" && !probe.isEmpty())
        probe = parentPath(probe);
    if (hs.st_dev == st.st_dev) {
        if (!makeTrashDirs(home)) return failed(lastError(), shown);
        trash = Trash{home, {}};
    } else {
        trash = topdirTrash(topFolder(folder, st.st_dev));
        if (!trash) return failed(lastError(), shown, QStringLiteral("на этом диске нет корзины"));
    }
    {
        char t[PATH_MAX];
        const QByteArray trashReal =
            ::realpath(trash->dir.constData(), t) ? QByteArray(t) : trash->dir;
        if (trashReal == real || trashReal.startsWith(real + "/"))
            return failed(EINVAL, shown, QStringLiteral("в ней лежит сама корзина"));
    }

    QByteArray recorded = real;
    if (!trash->topdir.isEmpty()) {
        // A top folder's Trash records the path below that folder.
        recorded = trash->topdir == "/" ? real.mid(1) : real.mid(trash->topdir.size() + 1);
    }
    const QByteArray info =
        "[Trash Info]\nPath=" + escapePath(recorded) + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        "\n";

    const bool folderItem = S_ISDIR(st.st_mode);
    for (int n = 1; n < 10000; ++n) {
        const QByteArray candidate = fitting(n == 1 ? name : numberedName(name, n, folderItem));
        const QByteArray infoPath = trash->dir + "/info/" + candidate + kInfoSuffix;
        const QByteArray target = trash->dir + "/files/" + candidate;
        // The info file is made first and exclusively: it reserves the name.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return failed(lastError(), shown);
        }
        const bool written = writeAll(fd, info);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(infoPath.constData());
            return failed(written ? lastError() : writeError, shown);
        }
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, target.constData(),
                        RENAME_NOREPLACE) == 0) {
            TrashOutcome out;
            out.trashedPath = target;
            out.infoPath = infoPath;
            return out;
        }
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
            struct stat there;
            if (::lstat(target.constData(), &there) == 0) {
                error = EEXIST;
            } else if (::rename(path.constData(), target.constData()) == 0) {
                TrashOutcome out;
                out.trashedPath = target;
                out.infoPath = infoPath;
                return out;
            } else {
                error = errno;
            }
        }
        ::unlink(infoPath.constData());
        if (error == EEXIST || error == ENOTEMPTY) continue; // a stray item without its info
        return failed(error, shown);
    }
    return failed(EEXIST, shown);
}

std::optional<TrashEntry> readTrashInfo(const QByteArray& infoFile) {
    const int fd = ::open(infoFile.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() > 65536) break;
        text.append(buf, n);
    }
    ::close(fd);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "[Trash Info]") return std::nullopt;
    TrashEntry entry;
    for (const QByteArray& line : lines) {
        if (line.startsWith("Path=")) entry.originalPath = unescapePath(line.mid(5));
        if (line.startsWith("DeletionDate=")) entry.deletionDate = line.mid(13);
    }
    if (entry.originalPath.isEmpty()) return std::nullopt;
    if (!entry.originalPath.startsWith('/')) {
        // …/TOPDIR/.Trash-uid/info/x or …/TOPDIR/.Trash/uid/info/x
        QByteArray trashDir = parentPath(parentPath(infoFile));
        QByteArray top = parentPath(trashDir);
        if (fileName(top) == ".Trash") top = parentPath(top);
        entry.originalPath = joinPath(top, entry.originalPath);
    }
    return entry;
}

} // namespace shell
