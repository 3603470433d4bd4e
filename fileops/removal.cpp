// Removing an item for good: a file, a link, or a folder with all it holds.
#include "fileops/internal.h"

#include <fcntl.h>

namespace fileops {

using namespace detail;

Result removeAll(const std::string& path, const Options& options) {
    if (Result r = checkPath(path); !r) return r;
    Tracker t(options);
    struct stat own;
    if (::lstat(path.c_str(), &own) != 0) return lastError();
    if (!S_ISDIR(own.st_mode)) {
        t.start(0, 1);
        if (t.cancelled()) return failure(ECANCELED);
        if (t.seam().beforeCommit) t.seam().beforeCommit(path);
        if (::unlink(path.c_str()) != 0) return lastError();
    } else {
        Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened;
        if (!dir || ::fstat(dir.get(), &opened) != 0) return lastError();
        if (!sameInode(opened, own)) return failure(ENOENT);
        // Counted first, for the figures of a long one; unreadable parts stop
        // the removal itself, where it says which.
        Totals totals{0, 1};
        if (Result r = countTree(dir.get(), CountFor::Removal, totals, t);
            !r && r.error == ECANCELED)
            return r;
        t.start(0, totals.items);
        std::string where;
        if (const int error = removeContents(std::move(dir), false, &t, where))
            return failure(error, where);
        if (t.seam().beforeCommit) t.seam().beforeCommit(path);
        if (::rmdir(path.c_str()) != 0) return lastError();
    }
    t.addItem();
    t.finish();
    return {};
}

} // namespace fileops
