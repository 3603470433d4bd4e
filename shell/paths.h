#pragma once
// Paths are the file system's own bytes. Decoded strings are for display only
// and never go back to a system call.
#include <QByteArray>
#include <QString>

namespace shell {

// Display form of a name or path: UTF-8 where valid, else Windows-1251.
QString decodeName(QByteArrayView bytes);

// The part after the last "/"; the whole path when it has none.
QByteArray fileName(QByteArrayView path);

// The folder holding `path` ("/" for a top-level item, empty for "/").
QByteArray parentPath(QByteArrayView path);

// folder + "/" + name, without doubling a trailing "/".
QByteArray joinPath(QByteArrayView folder, QByteArrayView name);

} // namespace shell
