#pragma once
// Copy, move and delete of one file, on the file system's own path bytes.
//
// None of the operations ever replaces or removes something standing under
// the destination name, and a failed operation leaves no trace: the source is
// whole and nothing new is left in the destination folder.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fileops {

struct Result {
    int error = 0;      // errno of the step that failed, 0 on success
    std::string reason; // the system's text for it (strerror), empty on success
    explicit operator bool() const { return error == 0; }
};

// The part after the last "/"; the whole path when it has none. "\" and ":"
// are ordinary bytes of a name.
std::string fileName(std::string_view path);

// folder + "/" + name; a folder that already ends with "/" (such as "/")
// gets no second one. Empty when either part is empty, since that names no
// file (the operations then fail with ENOENT).
std::string destinationPath(std::string_view folder, std::string_view name);

// Hooks for tests only; production callers pass nothing.
struct Seam {
    // Called after the copy is complete and just before it is published under
    // the destination name, i.e. after the existence check.
    std::function<void()> beforePublish;
    // Called after each chunk of contents written, with the bytes done so far.
    std::function<void(std::uint64_t)> progress;
    // Take the fallback routes that file systems lacking the fast ones get.
    bool plainCopy = false;         // no reflink, copy_file_range or sendfile
    bool namedTemporary = false;    // no O_TMPFILE: a hidden temporary name
    bool noRenameNoReplace = false; // no RENAME_NOREPLACE: link + unlink
};

// Copies contents, permission bits, access and modification times and user.*
// extended attributes of `source` (a regular file, or a link to one whose
// target is copied) to the absolute path `dest`, which must not exist.
// Fails with EEXIST when anything (also a dangling link) stands at `dest`,
// EISDIR for a folder source, EINVAL for other non-regular files and for
// relative paths.
Result copyFile(const std::string& source, const std::string& dest, const Seam& seam = {});

// Renames `source` (a regular file or a link, which is moved itself) to
// `dest` without replacing anything there. Across file systems it copies,
// makes the copy durable, and only then removes the source; should the source
// not be removable (EACCES, EPERM) or its name come to hold another file
// (ESTALE), the copy is taken back. A link to a folder or a special file is
// refused like the folder or file itself; a dangling link is moved.
Result moveFile(const std::string& source, const std::string& dest, const Seam& seam = {});

// Removes a regular file or a link (never the link's target, also a dangling
// link) at once. Folders, links to them and other special files are refused.
Result deleteFile(const std::string& path);

} // namespace fileops
