#pragma once
// Names for a pasted item whose name is taken: "name (2).ext", "name (3).ext" ...
#include <QByteArray>

namespace shell {

// Where the extension of a file name starts (the index of its dot), or the
// name's length when it has none. Leading dots belong to the name (".bashrc"),
// a trailing dot is no extension, and the compound archive suffixes
// (".tar.gz", ".tar.xz" ...) count as one.
qsizetype extensionStart(QByteArrayView name);

// The n-th name of a series (n >= 2): " (n)" before the extension of a file,
// after the whole name of a folder. A name that already ends in " (k)" goes on
// from there instead of growing a second number. Fits `max` bytes: the base is
// shortened, never the number or the extension; n = 1 is the name itself, fitted.
QByteArray numberedName(QByteArrayView name, int n, bool folder, qsizetype max = 255);

// `name` when nothing stands under it in `folder` (a dangling link counts),
// else the first free numbered name. Empty if none of the first 10000 is free.
QByteArray freeName(const QByteArray& folder, const QByteArray& name, bool isFolder);

} // namespace shell
