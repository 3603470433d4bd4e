#pragma once
// Pasting files and folders into a folder: the names a paste gives, a cut
// already in place, and what the user is told. Every copy and move is the
// file operation core's, with its promise for files and whole folders.
#include "fileops/fileops.h"
#include "shell/clipboard.h"
#include <QByteArray>
#include <QList>
#include <QString>

namespace shell {

struct PasteOutcome {
    QList<QByteArray> pasted; // the paths made, one per item that arrived whole
    QString message;          // empty when every item arrived, or when stopped
    bool stopped = false;     // by the cancel flag: what was pasted stays, and nothing is told
    bool ok() const { return message.isEmpty() && !stopped; }
};

// Pastes each path into `folder` in turn. A taken name gets " (2)", " (3)" …;
// a cut item already in `folder` stays where it is; a folder into itself or
// below itself is refused. The first failure stops the paste: what was pasted
// before stays whole, and the item that failed is not there at all. A cut
// folder whose source changed meanwhile arrives whole, and what changed stays
// behind (said in the message). `options` (progress, cancel) go to each
// item's operation; the cancel flag ends the paste where it is, what was
// pasted staying, with nothing to tell (`stopped`).
PasteOutcome paste(const ClipboardFiles& files, const QByteArray& folder,
                   const fileops::Options& options = {});

} // namespace shell
