#pragma once
// Files on the clipboard in the formats other Linux file managers speak:
// text/uri-list, x-special/gnome-copied-files, application/x-kde-cutselection
// (the exact path bytes) and plain-text paths (as shown, in UTF-8).
#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>

class QMimeData;

namespace shell {

struct ClipboardFiles {
    QList<QByteArray> paths; // absolute path bytes
    bool cut = false;        // the files are to be moved, not copied
};

// "file://" + the path with every byte outside the unreserved set (and "/")
// percent-encoded, so names that are not UTF-8 survive.
QByteArray pathToUri(QByteArrayView path);
// The exact path bytes of a local file URI ("file:///..." or
// "file://localhost/..."); nothing for other schemes or hosts.
std::optional<QByteArray> uriToPath(QByteArrayView uri);

// Percent-encoding as in URIs, keeping "/" (used for the Trash's Path= too).
QByteArray escapePath(QByteArrayView path);
QByteArray unescapePath(QByteArrayView text);

std::unique_ptr<QMimeData> encodeFiles(const ClipboardFiles& files);
// Reads what another program (or we) put there; empty paths when there are
// no local files. Gnome's format wins, then the URI list (cut when KDE's
// mark says "1"), then plain-text absolute paths, one a line.
ClipboardFiles decodeFiles(const QMimeData* data);
// The same from the two URI formats alone, as a drop is read: dragged text
// is no file, whatever path it spells.
ClipboardFiles decodeUriFiles(const QMimeData* data);

} // namespace shell
