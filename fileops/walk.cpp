// Walking a folder tree of any depth with a few descriptors: the deepest
// folders stay open, those above them are opened again on the way back, each
// checked to be the folder that was left.
#include "fileops/internal.h"

#include <fcntl.h>
#include <tuple>

namespace fileops::detail {
namespace {

// Folders kept open below the top; trees as deep as PATH_MAX allows need
// thousands, and the process may have only 1,024 descriptors in all.
constexpr size_t OpenLevels = 32;

} // namespace

Fd openSubfolder(int dir, const char* name) {
    return Fd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Result FolderChain::start(Fd top) {
    levels_.clear();
    rel_.clear();
    Level level;
    if (!top || ::fstat(top.get(), &level.st) != 0) return lastError();
    level.fd = std::move(top);
    levels_.push_back(std::move(level));
    return {};
}

Result FolderChain::down(const std::string& name) {
    Level level;
    level.name = name;
    level.fd = openSubfolder(fd(), name.c_str());
    if (!level.fd || ::fstat(level.fd.get(), &level.st) != 0) return lastError();
    levels_.push_back(std::move(level));
    if (levels_.size() > 2) rel_ += '/';
    rel_ += name;
    if (levels_.size() > OpenLevels + 1) levels_[levels_.size() - OpenLevels - 1].fd.reset();
    return {};
}

Result FolderChain::parentReady() {
    if (levels_.size() < 2) return {};
    Level& parent = levels_[levels_.size() - 2];
    if (parent.fd) return {};
    Fd up(::openat(fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!up || ::fstat(up.get(), &st) != 0) return lastError();
    if (!sameInode(st, parent.st)) return failure(ENOENT); // moved away meanwhile
    parent.fd = std::move(up);
    return {};
}

Result FolderChain::up() {
    if (Result r = parentReady(); !r) return r;
    rel_.resize(rel_.size() - levels_.back().name.size() - (levels_.size() > 2 ? 1 : 0));
    levels_.pop_back();
    return {};
}

Result Walk::start(Fd top) {
    names_.clear();
    if (Result r = chain_.start(std::move(top)); !r) return r;
    return readAll();
}

Result Walk::readAll() {
    Names n;
    if (!readNames(chain_.fd(), n.names)) return lastError(chain_.rel());
    names_.push_back(std::move(n));
    return {};
}

const std::string* Walk::next() {
    Names& n = names_.back();
    return n.next < n.names.size() ? &n.names[n.next++] : nullptr;
}

Result Walk::down(const std::string& name) {
    const std::string at = below(chain_.rel(), name);
    if (Result r = chain_.down(name); !r) return failure(r.error, at);
    if (Result r = readAll(); !r) {
        std::ignore = chain_.up();
        return failure(r.error, at);
    }
    return {};
}

Result Walk::up() {
    names_.pop_back();
    return chain_.up();
}

int removeContents(Fd top, bool own, Tracker* t, std::string& where) {
    Walk walk;
    if (Result r = walk.start(std::move(top)); !r) {
        where = r.where;
        return r.error;
    }
    FolderChain& at = walk.chain();
    const dev_t device = at.st().st_dev;
    for (;;) {
        if (t && t->cancelled()) {
            where = at.rel();
            return ECANCELED;
        }
        const std::string* next = walk.next();
        if (!next) {
            if (at.depth() == 0) return 0;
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
            if (!own && st.st_dev != device) {
                where = below(at.rel(), name);
                return EXDEV;
            }
            Result r = walk.down(name);
            // Our own folders may have been given modes that keep us out.
            if (!r && own && r.error == EACCES && ::fchmodat(at.fd(), name.c_str(), 0700, 0) == 0)
                r = walk.down(name);
            if (!r) {
                if (own) continue;
                where = r.where;
                return r.error;
            }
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
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return;
    Fd dir = openSubfolder(parent, name);
    if (!dir && errno == EACCES && ::fchmodat(parent, name, 0700, 0) == 0)
        dir = openSubfolder(parent, name);
    if (!dir) return;
    std::ignore = ::fchmod(dir.get(), 0700);
    std::string where;
    removeContents(std::move(dir), true, nullptr, where);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace fileops::detail
