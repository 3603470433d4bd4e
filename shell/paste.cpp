#include "shell/paste.h"
#include "shell/naming.h"
#include "shell/paths.h"
#include "shell/reasons.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// A failure somewhere below the pasted item: which file, and why.
struct Failure {
    QByteArray path;
    int error = 0;
    explicit operator bool() const { return error != 0; }
};

QByteArray realPath(const QByteArray& path) {
    char buf[PATH_MAX];
    return ::realpath(path.constData(), buf) ? QByteArray(buf) : QByteArray();
}

Failure copyLink(const QByteArray& source, const QByteArray& dest) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(source.constData(), target.data(), size_t(target.size()));
    if (n < 0) return {source, errno};
    target.truncate(n);
    if (::symlink(target.constData(), dest.constData()) != 0) return {source, errno};
    return {};
}

Failure copyOne(const QByteArray& source, const QByteArray& dest, const struct stat& st,
                const FileOperations& ops);

Failure copyFolder(const QByteArray& source, const QByteArray& dest, const struct stat& st,
                   const FileOperations& ops) {
    // Made private first so that a read-only source folder can still be filled.
    if (::mkdir(dest.constData(), 0700) != 0) return {source, errno};
    DIR* dir = ::opendir(source.constData());
    if (!dir) {
        const int error = errno;
        ::rmdir(dest.constData());
        return {source, error};
    }
    Failure failure;
    while (!failure) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno) failure = {source, errno};
            break;
        }
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        const QByteArray from = joinPath(source, name);
        struct stat cst;
        if (::lstat(from.constData(), &cst) != 0) {
            failure = {from, errno};
            break;
        }
        failure = copyOne(from, joinPath(dest, name), cst, ops);
    }
    ::closedir(dir);
    if (failure) return failure;
    ::chmod(dest.constData(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, dest.constData(), times, AT_SYMLINK_NOFOLLOW);
    return {};
}

Failure copyOne(const QByteArray& source, const QByteArray& dest, const struct stat& st,
                const FileOperations& ops) {
    if (S_ISDIR(st.st_mode)) return copyFolder(source, dest, st, ops);
    if (S_ISLNK(st.st_mode)) return copyLink(source, dest);
    if (!S_ISREG(st.st_mode)) return {source, EINVAL};
    const OpResult r = ops.copy(source.toStdString(), dest.toStdString());
    return r.error ? Failure{source, r.error} : Failure{};
}

int removeTree(const QByteArray& path) {
    const int rc = ::nftw(
        path.constData(),
        [](const char* p, const struct stat*, int flag, struct FTW*) {
            return flag == FTW_DP ? ::rmdir(p) : ::unlink(p);
        },
        32, FTW_DEPTH | FTW_PHYS);
    return rc == 0 ? 0 : (errno ? errno : EIO);
}

int syncFolder(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

// Renames without replacing; 0, or the errno.
int renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// The part of `path` below the pasted item, with the item's own name.
QString shownBelow(const QByteArray& item, const QByteArray& path) {
    const QByteArray name = fileName(item);
    if (path == item || !path.startsWith(item + "/")) return decodeName(name);
    return decodeName(name + path.mid(item.size()));
}

} // namespace

PasteOutcome paste(const ClipboardFiles& files, const QByteArray& folder,
                   const FileOperations& ops) {
    PasteOutcome out;
    const QByteArray realFolder = realPath(folder);
    const QString shownFolder = decodeName(folder);
    auto stop = [&](const QByteArray& item, const Failure& f) {
        const QString what = shownBelow(item, f.path);
        out.message = (files.cut ? QStringLiteral("Не удалось переместить «%1» в папку «%2»: %3")
                                 : QStringLiteral("Не удалось скопировать «%1» в папку «%2»: %3"))
                          .arg(what, shownFolder, reasonText(f.error));
        if (!out.pasted.isEmpty() || f.path != item)
            out.message += QStringLiteral(". Уже вставленное осталось на месте");
    };
    if (realFolder.isEmpty()) {
        out.message = QStringLiteral("Не удалось вставить в папку «%1»: %2")
                          .arg(shownFolder, reasonText(errno ? errno : ENOENT));
        return out;
    }

    for (const QByteArray& source : files.paths) {
        const QByteArray name = fileName(source);
        struct stat st;
        if (name.isEmpty() || ::lstat(source.constData(), &st) != 0) {
            stop(source, {source, name.isEmpty() ? EINVAL : errno});
            return out;
        }
        const bool isFolder = S_ISDIR(st.st_mode);
        const QByteArray realSource = realPath(parentPath(source)) + "/" + name;
        if (files.cut && parentPath(realSource) == realFolder) continue; // already here
        if (isFolder && (realFolder == realSource || realFolder.startsWith(realSource + "/"))) {
            out.message =
                QStringLiteral("Нельзя вставить папку «%1» в неё саму").arg(decodeName(name));
            return out;
        }

        // A name taken meanwhile (EEXIST) moves on to the next free one.
        Failure failure{source, EEXIST};
        QByteArray dest;
        for (int attempt = 0; attempt < 100 && failure.error == EEXIST && failure.path == source;
             ++attempt) {
            const QByteArray free = freeName(folder, name, isFolder);
            if (free.isEmpty()) break;
            dest = joinPath(folder, free);
            if (!files.cut) {
                failure = copyOne(source, dest, st, ops);
            } else if (!isFolder) {
                const OpResult r = ops.move(source.toStdString(), dest.toStdString());
                failure = r.error ? Failure{source, r.error} : Failure{};
            } else {
                const int rc = renameNoReplace(source, dest);
                failure = rc ? Failure{source, rc} : Failure{};
                if (rc == EXDEV) {
                    // Across file systems: the whole copy first, on disk, then
                    // the source goes.
                    failure = copyOne(source, dest, st, ops);
                    if (!failure) {
                        if (const int s = syncFolder(dest)) failure = {dest, s};
                    }
                    if (!failure) {
                        if (const int r = removeTree(source)) {
                            out.pasted.append(dest);
                            out.message =
                                QStringLiteral("Папка «%1» скопирована в «%2», но "
                                               "удалить её на старом месте не удалось: %3")
                                    .arg(decodeName(name), shownFolder, reasonText(r));
                            return out;
                        }
                    }
                }
            }
        }
        if (failure) {
            stop(source, failure);
            return out;
        }
        out.pasted.append(dest);
    }
    return out;
}

} // namespace shell
