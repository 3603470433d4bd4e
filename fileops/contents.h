#pragma once
// The core's copying of one file's contents and attributes, and of a link.
#include "fileops/common.h"

#include <string>

#include <sys/stat.h>

namespace fileops::detail {

// Opens the regular file `name` in `dir` for copying, as the look `seen`
// just before found it: nothing but a regular file is opened (opening a
// device or a pipe can itself do something), without blocking, and for a
// move without touching its access time. `st` is then the file opened.
Result openSource(int dir, const char* name, const struct stat& seen, bool follow, bool move,
                  Fd& fd, struct stat& st);
// A link made anew as `name` in `dir`, pointing to `target`, with the times
// of `st` (the link copied) and for a move its owner. It is made under its
// final name at once, which never replaces anything (EEXIST) and is never
// half made. 0, or the errno.
int makeLink(const std::string& target, int dir, const char* name, const struct stat& st,
             bool keepOwner);
// The contents of the open regular file `in` into `out`, to its end; holes
// stay holes. Checks the cancel flag between chunks.
Result copyContents(int in, int out, const struct stat& st, Tracker& t, const std::string& source);
// user.* extended attributes; a destination without them takes none.
Result copyUserAttributes(int in, int out);
// Owner (for a move, where permitted), permission bits and times, last.
Result setAttributes(int out, const struct stat& st, bool keepOwner);
// All of a regular file into its copy: the contents, then the attributes.
Result copyFileData(int in, int out, const struct stat& st, Tracker& t, const std::string& source,
                    bool keepOwner);

} // namespace fileops::detail
