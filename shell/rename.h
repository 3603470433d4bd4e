#pragma once
// Renaming an item in its own folder, and naming a new folder, without
// replacing anything.
#include <QByteArray>
#include <QString>

namespace shell {

// Whether `name` can name an item: not empty, not "." or "..", no "/" or NUL,
// at most 255 bytes.
bool validName(QByteArrayView name);

struct RenameOutcome {
    int error = 0;      // 0 when renamed (or nothing to do)
    QByteArray newPath; // the item's path under its new name
    explicit operator bool() const { return error == 0; }
};

// Renames `path` to `newName` in the same folder through the file operation
// core, never replacing anything; an invalid name fails with EINVAL, a taken
// one with EEXIST. The same name is nothing to do.
RenameOutcome renameItem(const QByteArray& path, const QByteArray& newName);

// The error text of a refused rename: "Rename to NAME failed" (control
// characters of NAME shown as visible pictures).
QString renameFailedText(const QString& newName);

// A new folder in `folder`: "Новая папка", or "Новая папка (2)" and on
// where that is taken, made through the file operation core, never
// replacing anything. Its path, or the message that says why it was not made.
struct NewFolderOutcome {
    QByteArray path;
    QString message;
    explicit operator bool() const { return message.isEmpty(); }
};
NewFolderOutcome makeNewFolder(const QByteArray& folder);

} // namespace shell
