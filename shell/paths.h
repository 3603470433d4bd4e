#pragma once
// Paths are the file system's own bytes. Decoded strings are for display only
// and never go back to a system call.
#include <QByteArray>
#include <QString>

namespace shell {

// Display form of a name or path: UTF-8 where valid, else Windows-1251.
QString decodeName(QByteArrayView bytes);
// The same into `out`, which has room for bytes.size() characters; returns
// how many it wrote. For work that must not allocate for every name.
qsizetype decodeNameInto(QByteArrayView bytes, char16_t* out);
// A character as a decoded name shows it: control characters as pictures.
char32_t shownChar(char32_t c);

// The part after the last "/"; the whole path when it has none.
QByteArray fileName(QByteArrayView path);

// The folder holding `path` ("/" for a top-level item, empty for "/").
QByteArray parentPath(QByteArrayView path);

// A hidden item's name begins with ".".
inline bool isHiddenName(QByteArrayView name) {
    return name.startsWith('.');
}
inline bool isHiddenName(const char* name) {
    return name[0] == '.';
}

// folder + "/" + name, without doubling a trailing "/".
QByteArray joinPath(QByteArrayView folder, QByteArrayView name);

// The path with every link and "." or ".." resolved; empty when it cannot be.
QByteArray realPath(const QByteArray& path);

} // namespace shell
