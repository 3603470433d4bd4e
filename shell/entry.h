#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

namespace shell {

// One item of a folder listing, as read from the file system (the trees'
// sub-folders; the file list keeps its items as compact rows, shell/rows.h).
struct Entry {
    QByteArray name;     // raw bytes, no "/"
    QString display;     // decoded name
    qint64 size = 0;     // bytes, of the link target where it resolves
    qint64 mtime = 0;    // ms since the epoch
    quint32 mode = 0;    // st_mode (of the target; of the link itself when broken)
    bool folder = false; // a folder or a link to one
    bool hidden = false; // name begins with "."
    bool link = false;   // a symbolic link
    bool broken = false; // a link whose target does not exist
};

using Entries = QVector<Entry>;

} // namespace shell
