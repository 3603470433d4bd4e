#pragma once
#include <QByteArray>
#include <QString>

namespace shell {

// The one wording of why something failed: a short Russian phrase for a
// system error or one of the file operation core's own reasons, to follow
// "...: " in a message.
QString reasonText(int error);

// A move across disks that ended as a copy (fileops::SourceGone, or Changed
// for a single item): the copy of `name` in `folder` is kept, and why the
// source was not removed.
bool endedAsCopy(int error);
QString movedAsCopyText(const QByteArray& name, const QByteArray& folder, bool isFolder, int error);

} // namespace shell
