// New folders, and the way back out of a Trash: restored where the item came
// from, or removed for good, its entry going only once the item has.
#include "fileops/common.h"

#include <fcntl.h>

namespace fileops {

using namespace detail;

Result makeFolder(const std::string& path, const Options& options) {
    if (Result r = checkPath(path); !r) return r;
    Tracker t(options);
    t.start(0, 1);
    if (t.cancelled()) return failure(ECANCELED);
    if (t.seam().beforeCommit) t.seam().beforeCommit(path);
    // mkdir never takes a name that is in use, a dangling link's included.
    if (::mkdir(path.c_str(), 0777) != 0) return lastError();
    t.addItem();
    t.finish();
    return {};
}

namespace {

// Makes the folders missing above `path`, the highest first; `made` lists
// them, the deepest last. 0, or the errno of the one that could not be made.
int makeParents(const std::string& path, std::vector<std::string>& made) {
    std::vector<std::string> missing;
    for (std::string up = splitPath(path).first; up != "/";) {
        struct stat st;
        if (::stat(up.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return ENOTDIR;
            break;
        }
        if (errno != ENOENT) return errno;
        missing.push_back(up);
        up = splitPath(up).first;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return errno;
        made.push_back(*it);
    }
    return 0;
}

void removeMade(const std::vector<std::string>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        ::rmdir(it->c_str()); // only while still empty
}

} // namespace

Result restore(const std::string& trashed, const std::string& info, const std::string& dest,
               const Options& options) {
    if (Result r = checkPath(trashed); !r) return r;
    if (Result r = checkPath(dest); !r) return r;
    struct stat st;
    if (::lstat(trashed.c_str(), &st) != 0) return lastError();
    std::vector<std::string> made;
    if (const int error = makeParents(dest, made)) {
        removeMade(made);
        return failure(error);
    }
    Result r = move(trashed, dest, options);
    if (!r) {
        removeMade(made);
        return r;
    }
    // Back whole: the entry goes. Part of a folder that stayed behind keeps
    // the entry, so that it can still be found and restored.
    if (!r.incomplete()) ::unlink(info.c_str());
    return r;
}

Result removeFromTrash(const std::string& trashed, const std::string& info,
                       const Options& options) {
    Result r = removeAll(trashed, options);
    if (r || r.error == ENOENT) {
        ::unlink(info.c_str());
        return {};
    }
    return r;
}

} // namespace fileops
