/*
 * Renames an item within its folder and makes new folders under the first numbered name that is
 * free. Both build the target with joinPath() and leave the change to fileops, whose error code is
 * returned or turned into a message.
 */
#include "shell/rename.h"
#include "shell/failures.h"
#include "shell/naming.h"
#include "shell/paths.h"

#include "fileops/fileops.h"

#include <cerrno>

namespace shell {

// The limit counts bytes, not characters: 128 Cyrillic letters take 256 bytes in UTF-8 and are
// refused.
bool validName(QByteArrayView name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0') && name.size() <= 255;
}

RenameOutcome renameItem(const QByteArray& path, const QByteArray& newName) {
    RenameOutcome out;
    const QByteArray folder = parentPath(path);
    const QByteArray oldName = fileName(path);
    // A path ending in "/" has an empty fileName(), so it is refused here and newPath stays empty.
    if (!validName(newName) || folder.isEmpty() || oldName.isEmpty()) {
        out.error = EINVAL;
        return out;
    }
    out.newPath = joinPath(folder, newName);
    if (oldName == newName) return out;
    out.error = fileops::rename(path.toStdString(), out.newPath.toStdString()).error;
    return out;
}

QString renameFailedText(const QString& newName) {
    // Control characters (a NUL above all) shown as their pictures.
    return QStringLiteral("Rename to %1 failed").arg(decodeName(newName.toUtf8()));
}

NewFolderOutcome makeNewFolder(const QByteArray& folder) {
    const QByteArray name = QByteArrayLiteral("Новая папка");
    NewFolderOutcome out;
    // Starting at EEXIST lets the loop in; any other result, success included, ends it.
    int error = EEXIST;
    // The name that comes free between two tries is taken by the next one.
    for (int n = 1; n <= 10000 && error == EEXIST; ++n) {
        out.path = joinPath(folder, numberedName(name, n, true));
        error = fileops::makeFolder(out.path.toStdString()).error;
    }
    if (error == 0) return out;
    out.path.clear();
    QByteArray where = fileName(folder);
    // fileName() of "/" is empty, so the message shows the folder's path instead.
    if (where.isEmpty()) where = folder;
    out.message = failureText(Failed::MakeFolder, decodeName(where), reasonText(error));
    return out;
}

} // namespace shell
