// Removing an item for good: a file, a link, or a folder with all it holds.
#include "fileops/internal.h"

#include <fcntl.h>

namespace fileops {

using namespace detail;

namespace {

// Removes what the open folder `dir` holds, depth first; never follows a
// link and never goes into another file system. 0, or the errno of the first
// item that could not go (`where` names it).
int removeInside(int dir, dev_t device, const std::string& rel, Tracker& t, std::string& where) {
    std::vector<std::string> names;
    if (!readNames(dir, names)) {
        where = rel;
        return errno ? errno : EIO;
    }
    for (const std::string& name : names) {
        const std::string at = below(rel, name.c_str());
        if (t.cancelled()) {
            where = at;
            return ECANCELED;
        }
        struct stat st;
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone meanwhile
            where = at;
            return errno;
        }
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != device) {
                where = at;
                return EXDEV;
            }
            Fd sub(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub) {
                where = at;
                return errno;
            }
            if (const int error = removeInside(sub.get(), device, at, t, where)) return error;
            sub.reset();
            if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0) {
                where = at;
                return errno;
            }
        } else if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
            where = at;
            return errno;
        }
        t.addItem();
    }
    return 0;
}

} // namespace

Result removeAll(const std::string& path, const Options& options) {
    if (Result r = checkPath(path); !r) return r;
    Tracker t(options);
    struct stat own;
    if (::lstat(path.c_str(), &own) != 0) return lastError();
    t.start(0, 0);
    if (!S_ISDIR(own.st_mode)) {
        if (t.seam().beforeCommit) t.seam().beforeCommit(path);
        if (::unlink(path.c_str()) != 0) return lastError();
    } else {
        Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened;
        if (!dir || ::fstat(dir.get(), &opened) != 0) return lastError();
        if (!sameInode(opened, own)) return failure(ENOENT);
        std::string where;
        if (const int error = removeInside(dir.get(), own.st_dev, {}, t, where))
            return failure(error, where);
        dir.reset();
        if (t.seam().beforeCommit) t.seam().beforeCommit(path);
        if (::rmdir(path.c_str()) != 0) return lastError();
    }
    t.addItem();
    t.finish();
    return {};
}

} // namespace fileops
