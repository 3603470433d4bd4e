#pragma once
// Pasting files and folders into a folder: copies, or moves after a cut,
// never over anything that is there. Files go through the operations the
// caller hands in (the program's file operation core); folders are made here
// and filled file by file.
#include "shell/clipboard.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <string>

namespace shell {

struct OpResult {
    int error = 0;      // errno, 0 on success
    std::string reason; // the system's text for it
};

struct FileOperations {
    // Both must refuse to replace anything at `dest` (EEXIST).
    std::function<OpResult(const std::string& source, const std::string& dest)> copy;
    std::function<OpResult(const std::string& source, const std::string& dest)> move;
};

struct PasteOutcome {
    QList<QByteArray> pasted; // the paths made, one per item that arrived whole
    QString message;          // empty when every item arrived
    bool ok() const { return message.isEmpty(); }
};

// Pastes each path into `folder` in turn. A taken name gets " (2)", " (3)" …;
// a cut item already in `folder` stays where it is. A folder is copied with
// all its content (links as links); a cut folder is renamed, or across file
// systems copied whole, written to disk and only then removed. The first
// failure stops the paste: what was pasted before stays whole, and the file
// that failed is not left half-written (the operations guarantee it).
PasteOutcome paste(const ClipboardFiles& files, const QByteArray& folder,
                   const FileOperations& ops);

} // namespace shell
