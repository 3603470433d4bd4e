#pragma once
// Moving files and folders to the freedesktop Trash, so that any file manager
// can show and restore them: the entries and the names are made here, the
// move itself is the file operation core's.
#include "fileops/fileops.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace shell {

struct TrashOutcome {
    int error = 0;          // errno of the step that failed, 0 when trashed
    QString message;        // what to tell the user when it failed
    QByteArray trashedPath; // where the item now lies (…/Trash/files/NAME)
    QByteArray infoPath;    // its …/Trash/info/NAME.trashinfo
    explicit operator bool() const { return error == 0; }
};

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
QByteArray homeTrashPath();

// Whether `path` lies in a Trash's own folders: the home Trash, or a top
// folder's .Trash/$uid or .Trash-$uid. From the path alone.
bool inTrash(const QByteArray& path);

// Moves `path` (absolute; a file, link or folder) to the Trash of its file
// system: the home Trash when it is on the same one, else the top folder's
// .Trash/$uid or .Trash-$uid. It is only ever renamed, never copied, and
// nothing is deleted when the Trash cannot take it.
// What stays where it is (fixedReason()) is refused. `options` (progress,
// cancel) go to the file operation core.
TrashOutcome moveToTrash(const QByteArray& path, const fileops::Options& options = {});

// The Trash's alternative: `path` (absolute; a file, link or folder with all
// it holds) removed for good, through the file operation core. The message
// names the item, and what in it could not go.
struct DeleteOutcome {
    int error = 0;
    QString message; // what to tell the user when it failed; empty when stopped
    explicit operator bool() const { return error == 0; }
};
DeleteOutcome deleteForGood(const QByteArray& path, const fileops::Options& options = {});

struct TrashEntry {
    QByteArray originalPath; // absolute
    QByteArray deletionDate; // yyyy-MM-ddThh:mm:ss
};

// Reads a .trashinfo file; a relative Path= is taken below its top folder.
std::optional<TrashEntry> readTrashInfo(const QByteArray& infoFile);

} // namespace shell
