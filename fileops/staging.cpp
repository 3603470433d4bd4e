// Staging: where a copy is built before it gets its name. A staging item is
// hidden, owner-only, named with a recognisable prefix and locked (flock)
// while its operation runs; one left unlocked belongs to a run that was killed.
#include "fileops/internal.h"

#include <cstring>
#include <ctime>
#include <string_view>
#include <tuple>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>

namespace fileops::detail {
namespace {

// Creates the hidden items that copies are built in and clears away those that never got a final
// name. makeStaging returns an item already locked, StagedFile prefers an unnamed file and turns
// to makeStaging only where there is none, and publish gives the file its name. The lock lives on
// the open descriptor, so the kernel drops it when a process dies, and tidy takes a lock it can
// get as proof that the item was abandoned. Both sides compare inodes once they hold the lock,
// since the name may have changed hands before that.
constexpr std::string_view Prefix = ".tarvidon-staging-";

} // namespace

Entries::Entries(int dir) {
    // Opening "." anew gives a read position of its own, and closedir then leaves the caller's
    // descriptor open.
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && !(d_ = ::fdopendir(fd))) ::close(fd);
}

Entries::~Entries() {
    if (d_) ::closedir(d_);
}

const char* Entries::next() {
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart, and readNames relies on that.
        errno = 0;
        const dirent* e = ::readdir(d_);
        if (!e) return nullptr;
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) return e->d_name;
    }
}

bool readNames(int dir, std::vector<std::string>& names) {
    Entries entries(dir);
    if (!entries) return false;
    while (const char* name = entries.next())
        names.emplace_back(name);
    return errno == 0;
}

namespace {

void removeContents(int dir) {
    std::vector<std::string> names;
    readNames(dir, names);
    for (const std::string& name : names) {
        // Unlinking first spares a stat: a folder refuses with EISDIR or EPERM and is then emptied
        // through removeOwnTree, which calls back here for each level.
        if (::unlinkat(dir, name.c_str(), 0) == 0) continue;
        if (errno == EISDIR || errno == EPERM) removeOwnTree(dir, name.c_str());
    }
}

} // namespace

std::string stagingName() {
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
        // This weaker seed is enough because makeStaging creates exclusively and tries another
        // name on a clash.
        const auto seed = static_cast<unsigned long>(::getpid()) ^
                          static_cast<unsigned long>(::time(nullptr)) ^
                          reinterpret_cast<unsigned long>(&bytes);
        std::memcpy(bytes, &seed, std::min(sizeof bytes, sizeof seed));
    }
    std::string name(Prefix);
    static const char digits[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        // High half first: the byte 0xa7 becomes "a7", so eight bytes give 16 digits.
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return name;
}

void removeOwnTree(int parent, const char* name) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd dir(::openat(parent, name, flags));
    // Its folders may have been given their modes already, unreadable ones too.
    if (!dir && errno == EACCES && ::fchmodat(parent, name, 0700, 0) == 0)
        dir.reset(::openat(parent, name, flags));
    if (!dir) {
        ::unlinkat(parent, name, 0);
        return;
    }
    // A folder already set to 0555 opens well but would refuse to let its entries go.
    std::ignore = ::fchmod(dir.get(), 0700);
    removeContents(dir.get());
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void tidy(int dir) {
    std::vector<std::string> names;
    if (!readNames(dir, names)) return;
    for (const std::string& name : names) {
        if (name.compare(0, Prefix.size(), Prefix) != 0) continue;
        // Opened without following a link, and only ours: never anyone else's.
        Fd item(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!item) continue;
        struct stat st, now;
        if (::fstat(item.get(), &st) != 0 || st.st_uid != ::geteuid()) continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        // A running operation holds this lock, so failing at once leaves its item alone; ours is
        // held until the removal below is done.
        if (::flock(item.get(), LOCK_EX | LOCK_NB) != 0) continue; // in use
        if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameInode(st, now))
            continue;
        if (S_ISDIR(st.st_mode))
            removeOwnTree(dir, name.c_str());
        else
            ::unlinkat(dir, name.c_str(), 0);
    }
}

// Made, opened and locked; a tidy of another run that got in between (and
// removed the item) is noticed and the next name tried.
Result makeStaging(int dir, bool folder, Fd& fd, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stagingName();
        if (folder) {
            if (::mkdirat(dir, name.c_str(), 0700) != 0) {
                if (errno == EEXIST) continue;
                return lastError();
            }
            fd.reset(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        } else {
            fd.reset(::openat(dir, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!fd && errno == EEXIST) continue;
        }
        if (!fd) return lastError();
        struct stat st, now;
        // Waits if a tidy holds the lock for a moment; the comparison below then shows whether it
        // removed the item.
        if (::flock(fd.get(), LOCK_EX) != 0 || ::fstat(fd.get(), &st) != 0) return lastError();
        if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(st, now))
            return {};
        fd.reset();
    }
    return failure(EEXIST);
}

StagedFile::~StagedFile() {
    // Runs before fd_ closes, so a named item is still locked as it goes; an unnamed one vanishes
    // with its descriptor.
    if (!temp_.empty()) ::unlinkat(dir_, temp_.c_str(), 0);
}

Result StagedFile::create(const Seam& seam) {
    if (!seam.namedTemporary) {
        fd_.reset(::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd_) return {};
        // These errors mean unnamed files are not supported here; others, such as ENOSPC, are
        // returned.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return lastError();
    }
    std::string name;
    if (Result r = makeStaging(dir_, false, fd_, name); !r) return r;
    temp_ = name;
    return {};
}

Result StagedFile::publish(const std::string& name, const Seam& seam) {
    if (temp_.empty()) {
        // linkat never replaces: a taken name gives EEXIST, which is returned without trying the
        // second route.
        if (::linkat(fd_.get(), "", dir_, name.c_str(), AT_EMPTY_PATH) == 0) return {};
        if (errno != EPERM && errno != ENOENT && errno != EINVAL) return lastError();
        // Without CAP_DAC_READ_SEARCH the unnamed file is reached through /proc.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_.get());
        if (::linkat(AT_FDCWD, proc.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
        return lastError();
    }
    if (const int error = renameNoReplace(dir_, temp_.c_str(), dir_, name.c_str(), seam))
        return failure(error);
    // The staging name is gone after the rename, so the destructor must not unlink it.
    temp_.clear();
    return {};
}

} // namespace fileops::detail
