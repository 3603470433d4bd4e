#pragma once
// The one table of what the program tells when something did not happen:
// what failed (the message) and why (the reason that follows "...: ").
#include <QByteArray>
#include <QString>

namespace shell {

// Why something failed: a short Russian phrase for a system error or one of
// the file operation core's own reasons.
QString reasonText(int error);

// What did not happen. The arguments fill the message's «%1», «%2»...: the
// item's and the folder's names as the user reads them, then the reason.
enum class Failed {
    CopyFile,        // the dialogs: a file, its folder, why
    MoveFile,        // a file, its folder, why
    DeleteFile,      // a path, why
    Copy,            // a pasted item, its folder, why
    Move,            // a pasted item, its folder, why
    PasteInto,       // a folder, why
    PasteIntoItself, // a folder
    MovedInPart,     // a folder, where to, what stayed, why
    Movable,         // "Нельзя переместить": an item, why
    Trash,           // an item, why (nothing of it removed)
    Trashable,       // "Нельзя переместить в корзину": an item, why
    Delete,          // an item, why
    DeleteInPart,    // an item, what of it stayed, why
    Deletable,       // "Нельзя удалить": an item, why
    Restore,         // an item, its folder, why
    DeleteForGood,   // an item, why
    MakeFolder,      // the folder it was to go in, why
    Open,            // an item, why
    RememberApp,     // no arguments
    Mount,           // a volume
    Eject,           // a volume
};
QString failureText(Failed what, const QString& a = {}, const QString& b = {},
                    const QString& c = {}, const QString& d = {});

// A move across disks that ended as a copy (fileops::SourceGone, or Changed
// for a single item): the copy of `name` in `folder` is kept, and why the
// source was not removed.
bool endedAsCopy(int error);
QString movedAsCopyText(const QByteArray& name, const QByteArray& folder, bool isFolder, int error);

} // namespace shell
