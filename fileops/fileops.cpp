// The single steps: the parts of a destination path, removing a file or a
// link, renaming within a disk.
#include "fileops/common.h"

#include <fcntl.h>

namespace fileops {

using namespace detail;

// "/a/b.txt" gives "b.txt", and a path ending in "/" gives an empty name.
std::string fileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string destinationPath(std::string_view folder, std::string_view name) {
    if (folder.empty() || name.empty()) return {};
    std::string path(folder);
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

Result remove(const std::string& path, const Options& options) {
    if (Result r = checkPath(path); !r) return r;
    Tracker t(options);
    struct stat own;
    // lstat() looks at the link itself, so a link to a folder passes the folder check below and a
    // dangling one is still found.
    if (::lstat(path.c_str(), &own) != 0) return lastError();
    if (S_ISDIR(own.st_mode)) return failure(EISDIR);
    if (!S_ISREG(own.st_mode) && !S_ISLNK(own.st_mode)) return failure(SpecialFile);
    t.start(0, 1);
    // The last point at which a cancel counts: once unlink() has succeeded there is nothing to
    // take back.
    if (t.cancelled()) return failure(ECANCELED);
    if (t.seam().beforeCommit) t.seam().beforeCommit(path);
    if (::unlink(path.c_str()) != 0) return lastError();
    t.addItem();
    t.finish();
    return {};
}

Result rename(const std::string& path, const std::string& newPath, const Options& options) {
    if (Result r = checkPath(path); !r) return r;
    if (Result r = checkPath(newPath); !r) return r;
    Tracker t(options);
    struct stat own;
    // Only whether the item exists matters here: a missing source fails before any progress is
    // reported, while a dangling link can still be renamed.
    if (::lstat(path.c_str(), &own) != 0) return lastError();
    // One item and no bytes, since a rename reads no contents.
    t.start(0, 1);
    if (t.cancelled()) return failure(ECANCELED);
    if (t.seam().beforeCommit) t.seam().beforeCommit(newPath);
    // The errno comes back as the return value, so it goes to failure() directly instead of being
    // read from errno by lastError().
    if (const int error =
            renameNoReplace(AT_FDCWD, path.c_str(), AT_FDCWD, newPath.c_str(), t.seam()))
        return failure(error);
    t.addItem();
    t.finish();
    return {};
}

} // namespace fileops
