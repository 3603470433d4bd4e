// Removing: an item for good (a file, a link, or a folder with all it
// holds), and what the core made itself and takes back.
#include "fileops/removal.h"
#include "fileops/trees.h"
#include "fileops/walk.h"

#include <fcntl.h>
#include <tuple>

namespace fileops {
namespace detail {

// Loops rather than recurses: each turn takes the next name in the folder the walk stands in and
// either unlinks it or goes down into it. A folder is removed on the way back up, once its names
// have run out. With `top` holding a/b/f, f goes first, then b, then a; `top` itself is left for
// the caller to remove.
int removeContents(Fd top, bool own, Tracker* t, std::string& where) {
    Walk walk;
    if (Result r = walk.start(std::move(top)); !r) {
        where = r.where;
        return r.error;
    }
    FolderChain& at = walk.chain();
    const dev_t device = at.st().st_dev;
    for (;;) {
        // Cancelling stops between items and puts nothing back: what has been removed by then
        // stays gone.
        if (t && t->cancelled()) {
            where = at.rel();
            return ECANCELED;
        }
        const std::string* next = walk.next();
        if (!next) {
            if (at.depth() == 0) return 0;
            // Taken before walk.up(), after which the chain stands in the parent and would name
            // that instead.
            const std::string name = at.name(), rel = at.rel();
            if (Result r = walk.up(); !r) {
                where = rel;
                return r.error;
            }
            if (::unlinkat(at.fd(), name.c_str(), AT_REMOVEDIR) != 0 && !own) {
                where = rel;
                return errno;
            }
            if (t) t->addItem();
            continue;
        }
        const std::string name = *next;
        struct stat st;
        if (::fstatat(at.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT || own) continue; // gone meanwhile
            where = below(at.rel(), name);
            return errno;
        }
        if (S_ISDIR(st.st_mode)) {
            // A mount point below `top` shows a device number other than its own; stopping here
            // leaves the other file system untouched.
            if (!own && st.st_dev != device) {
                where = below(at.rel(), name);
                return EXDEV;
            }
            Result r = walk.down(name);
            // Our own folders may have been given modes that keep us out.
            if (!r && own && r.error == EACCES && ::fchmodat(at.fd(), name.c_str(), 0700, 0) == 0)
                r = walk.down(name);
            if (!r) {
                // A folder skipped here keeps those above it from being removed too; their
                // failures are passed over as well.
                if (own) continue;
                where = r.where;
                return r.error;
            }
            // Opening a folder to list it takes only read permission, but unlinking what it holds
            // takes write and search.
            if (own) std::ignore = ::fchmod(at.fd(), 0700);
            continue;
        }
        if (::unlinkat(at.fd(), name.c_str(), 0) != 0 && errno != ENOENT && !own) {
            where = below(at.rel(), name);
            return errno;
        }
        if (t) t->addItem();
    }
}

void removeOwn(int parent, const char* name) {
    // A folder makes this unlink fail, and is then opened and emptied below.
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return;
    Fd dir = openSubfolder(parent, name);
    if (!dir && errno == EACCES && ::fchmodat(parent, name, 0700, 0) == 0)
        dir = openSubfolder(parent, name);
    if (!dir) return;
    // removeContents changes the mode only of folders it goes down into, so the top one is done
    // here.
    std::ignore = ::fchmod(dir.get(), 0700);
    std::string where;
    removeContents(std::move(dir), true, nullptr, where);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void withdraw(int dir, const std::string& name, const struct stat& made) {
    struct stat now;
    // The name may hold another item by now; only the inode that was published is removed.
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(now, made)) {
        removeOwn(dir, name.c_str());
        ::fsync(dir);
    }
}

} // namespace detail

using namespace detail;

Result removeAll(const std::string& path, const Options& options) {
    if (Result r = checkPath(path); !r) return r;
    Tracker t(options);
    struct stat own;
    // A link is looked at as itself, so removing it leaves its target alone.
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
        // Another folder took the path between the lstat and the open.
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
        // Fails if something was put into the folder after it was emptied.
        if (::rmdir(path.c_str()) != 0) return lastError();
    }
    // Counts the item at `path` itself, the one that the totals started with.
    t.addItem();
    t.finish();
    return {};
}

} // namespace fileops
