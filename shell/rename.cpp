#include "shell/rename.h"
#include "shell/paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

bool validName(QByteArrayView name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0') && name.size() <= 255;
}

RenameOutcome renameItem(const QByteArray& path, const QByteArray& newName) {
    RenameOutcome out;
    if (!validName(newName)) {
        out.error = EINVAL;
        return out;
    }
    const QByteArray folder = parentPath(path);
    const QByteArray oldName = fileName(path);
    if (folder.isEmpty() || oldName.isEmpty()) {
        out.error = EINVAL;
        return out;
    }
    out.newPath = joinPath(folder, newName);
    if (oldName == newName) return out;
    if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, out.newPath.constData(),
                    RENAME_NOREPLACE) == 0)
        return out;
    if (errno != EINVAL && errno != ENOSYS) {
        out.error = errno;
        return out;
    }
    // File systems without RENAME_NOREPLACE: a hard link cannot replace
    // anything; a folder gets a check just before the rename.
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        out.error = errno;
        return out;
    }
    if (!S_ISDIR(st.st_mode) && ::link(path.constData(), out.newPath.constData()) == 0) {
        ::unlink(path.constData());
        return out;
    }
    if (!S_ISDIR(st.st_mode) && errno != EPERM && errno != EOPNOTSUPP) {
        out.error = errno;
        return out;
    }
    if (::lstat(out.newPath.constData(), &st) == 0) {
        out.error = EEXIST;
        return out;
    }
    if (::rename(path.constData(), out.newPath.constData()) != 0) out.error = errno;
    return out;
}

QString renameFailedText(const QString& newName) {
    // Control characters (a NUL above all) shown as their pictures.
    return QStringLiteral("Rename to %1 failed").arg(decodeName(newName.toUtf8()));
}

} // namespace shell
