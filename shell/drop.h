#pragma once
// What a drop of files onto a folder does, by the convention of Linux file
// managers: within one file system the items move, across file systems they
// are copied; Shift forces a move, Ctrl a copy. Another program's drag gets
// what it asks for where that is safe. Nothing here looks at a widget, so the
// rules stand on their own.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

namespace shell {

// Where a drop would put an item, seen from the item.
enum class DropSpot { Elsewhere, OwnFolder, Itself, BelowItself };

struct DropCase {
    DropSpot spot = DropSpot::Elsewhere;
    bool sameFileSystem = true;            // every item lies on the folder's file system
    bool movable = true;                   // every item may leave where it is (movable())
    bool outside = false;                  // dragged from another program
    Qt::KeyboardModifiers keys;            // held during a drag of this program's own
    Qt::DropAction asked = Qt::CopyAction; // what another program's drag proposes
    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction; // what the drag allows
};

// Qt::CopyAction or Qt::MoveAction; Qt::IgnoreAction when the drop does
// nothing (onto the item's own folder, onto itself or below itself, or
// nothing the drag allows is safe).
Qt::DropAction dropAction(const DropCase& c);

// The item a path names, as every rule about it sees it: "." and ".." taken
// for what they name and the folders above it real; the item itself stays
// as it is (a link to a folder is the link). Trailing "/" go.
QByteArray itemPath(const QByteArray& path);

// Why the item (an itemPath()) stays where it is, whatever asks to move it
// or delete it: "/", the root of a file system, the home or the desktop
// folder or a folder that holds one of them, a folder of a Trash. Empty when
// none of that is so. Such items may be copied.
QString fixedReason(const QByteArray& item);

// Whether an item may leave where it is: it exists, fixedReason() has
// nothing against it, and its folder may be changed (in a folder with the
// sticky bit, only by the item's owner).
bool movable(const QByteArray& path);

struct DropPlan {
    QList<QByteArray> items; // what goes: the items not already in the folder
    DropCase how;            // the spot, the file systems and movable, from disk
};

// A drop of `items` onto `folder` as they stand on disk. One item onto
// itself or below itself stops the whole drop; items already in the folder
// stay out of it, and when that is all of them the spot is OwnFolder.
DropPlan planDrop(const QList<QByteArray>& items, const QByteArray& folder);

} // namespace shell
