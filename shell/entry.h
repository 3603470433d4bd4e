#pragma once
#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace shell {

// One item of a folder listing, as read from the file system.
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

Q_DECLARE_METATYPE(shell::Entries)
