#pragma once
// The core's removal of what a folder holds and of what it made itself.
#include "fileops/common.h"

#include <string>

#include <sys/stat.h>

namespace fileops::detail {

// Removes what the open folder `top` holds, depth first, never following a
// link. `own`: a staging folder of ours, whose folders may already have been
// given modes that keep us out; best effort, nothing stops it. Otherwise a
// folder of another file system stops it (EXDEV) as does the first item that
// cannot go; `where` names it. Each item removed is counted in `t`.
int removeContents(Fd top, bool own, Tracker* t, std::string& where);
// Removes an item this process made (a file, or a folder with all it holds,
// whatever modes its folders were given); best effort.
void removeOwn(int parent, const char* name);
// Takes back what this operation published as `name` in `dir`, if what
// stands there is still it (`made`); best effort.
void withdraw(int dir, const std::string& name, const struct stat& made);

} // namespace fileops::detail
