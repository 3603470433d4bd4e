#pragma once
// What the windows tell the user about a file, in the shell's wording: a path
// as the user reads it, and why an operation on it did not happen. The forms
// do not see the shell; its names and reasons reach them here.
#include <QByteArray>
#include <QString>

namespace controls {

// A path or name as the user reads it; the bytes stay what the system uses.
QString displayName(const QByteArray& bytes);

// After an operation that did not happen, with the system's error (errno) or
// one of the file operation core's own reasons.
namespace failures {

QString copyText(const QByteArray& name, const QByteArray& folder, int error);
QString moveText(const QByteArray& name, const QByteArray& folder, int error);
QString deleteText(const QByteArray& path, int error);

} // namespace failures

} // namespace controls
