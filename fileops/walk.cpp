// Walking a folder tree of any depth with a few descriptors: the deepest
// folders stay open, those above them are opened again on the way back, each
// checked to be the folder that was left.
#include "fileops/walk.h"
#include "fileops/entries.h"

#include <fcntl.h>
#include <tuple>

namespace fileops::detail {
namespace {

// Folders kept open below the top; trees as deep as PATH_MAX allows need
// thousands, and the process may have only 1,024 descriptors in all.
constexpr size_t OpenLevels = 32;

} // namespace

bool readNames(int dir, std::vector<std::string>& names) {
    FolderEntries entries(dir);
    if (!entries) return false;
    while (const dirent* e = entries.next())
        names.emplace_back(e->d_name);
    errno = entries.error();
    return errno == 0;
}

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

} // namespace fileops::detail
