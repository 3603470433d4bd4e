/*
 * Builds the sentences shown for a failed file operation from raw path bytes and an error number.
 * Names are decoded for reading, the number becomes a reason, and shell::failureText joins them
 * into one text.
 */
#include "controls/pathtext.h"

#include "shell/failures.h"
#include "shell/paths.h"

namespace controls {

QString displayName(const QByteArray& bytes) {
    return shell::decodeName(bytes);
}

namespace failures {

using shell::Failed;

QString copyText(const QByteArray& name, const QByteArray& folder, int error) {
    return shell::failureText(Failed::CopyFile, displayName(name), displayName(folder),
                              shell::reasonText(error));
}

QString moveText(const QByteArray& name, const QByteArray& folder, int error) {
    // Must come first: these errors get a wording of their own instead of the plain move failure,
    // and movedAsCopyText takes the names as undecoded bytes.
    if (shell::endedAsCopy(error)) return shell::movedAsCopyText(name, folder, false, error);
    return shell::failureText(Failed::MoveFile, displayName(name), displayName(folder),
                              shell::reasonText(error));
}

QString deleteText(const QByteArray& path, int error) {
    return shell::failureText(Failed::DeleteFile, displayName(path), shell::reasonText(error));
}

} // namespace failures

} // namespace controls
