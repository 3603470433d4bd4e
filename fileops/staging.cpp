// Staging: where a copy is built before it gets its name. A file is written
// unnamed where the disk allows; anything else is built in a staging folder:
// hidden, owner-only, named with a recognisable prefix and marked, before
// anything else is put in it, by a file that names the folder's own device
// and inode, locked (flock) while its operation runs. A marked folder left
// unlocked belongs to a run that was killed; nothing else is ever taken for
// one, whatever its name.
#include "fileops/staging.h"
#include "fileops/removal.h"
#include "fileops/walk.h"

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

constexpr std::string_view Prefix = ".tarvidon-staging-";
constexpr size_t Digits = 16;
constexpr const char* MarkName = ".tarvidon-mark";

std::string stagingName() {
    unsigned char bytes[Digits / 2];
    if (::getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
        const auto seed = static_cast<unsigned long>(::getpid()) ^
                          static_cast<unsigned long>(::time(nullptr)) ^
                          reinterpret_cast<unsigned long>(&bytes);
        std::memcpy(bytes, &seed, std::min(sizeof bytes, sizeof seed));
    }
    std::string name(Prefix);
    static const char digits[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return name;
}

bool stagingPattern(const std::string& name) {
    if (name.size() != Prefix.size() + Digits || name.compare(0, Prefix.size(), Prefix) != 0)
        return false;
    for (size_t i = Prefix.size(); i < name.size(); ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')))
            return false;
    return true;
}

// What the mark holds: it is good for the one folder it was made in.
std::string markText(const struct stat& folder) {
    return "tarvidon staging " + std::to_string(folder.st_dev) + " " +
           std::to_string(folder.st_ino) + "\n";
}

// Whether the open folder is a staging folder of ours that no run holds: the
// owner, the mode and the mark are ours, and its lock is free. The lock is
// then held in `mark`.
bool abandoned(int folder, const struct stat& st, Fd& mark) {
    const uid_t me = ::geteuid();
    if (!S_ISDIR(st.st_mode) || st.st_uid != me || (st.st_mode & 07777) != 0700) return false;
    mark.reset(::openat(folder, MarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat ms;
    if (!mark || ::fstat(mark.get(), &ms) != 0 || !S_ISREG(ms.st_mode) || ms.st_uid != me ||
        (ms.st_mode & 07777) != 0600 || ms.st_nlink != 1)
        return false;
    const std::string want = markText(st);
    if (ms.st_size != static_cast<off_t>(want.size())) return false;
    std::string got(want.size(), '\0');
    if (::pread(mark.get(), got.data(), got.size(), 0) != static_cast<ssize_t>(got.size()) ||
        got != want)
        return false;
    return ::flock(mark.get(), LOCK_EX | LOCK_NB) == 0;
}

} // namespace

void tidy(int dir) {
    std::vector<std::string> names;
    if (!readNames(dir, names)) return;
    for (const std::string& name : names) {
        if (!stagingPattern(name)) continue;
        Fd folder = openSubfolder(dir, name.c_str());
        struct stat st, now;
        Fd mark;
        if (!folder || ::fstat(folder.get(), &st) != 0 || !abandoned(folder.get(), st, mark))
            continue;
        if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameInode(st, now))
            continue;
        std::string where;
        removeContents(Fd(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), true,
                       nullptr, where);
        ::unlinkat(dir, name.c_str(), AT_REMOVEDIR); // only ever an empty folder
    }
}

Staging::~Staging() {
    if (name_.empty()) return;
    file_.reset();
    removeOwn(folder_.get(), Item);
    ::unlinkat(folder_.get(), MarkName, 0); // the mark last: until then a tidy may finish the job
    mark_.reset();
    folder_.reset();
    ::unlinkat(dir_, name_.c_str(), AT_REMOVEDIR);
}

Result Staging::makeFolder() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stagingName();
        if (::mkdirat(dir_, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return lastError();
        }
        name_ = name;
        folder_ = openSubfolder(dir_, name.c_str());
        struct stat st;
        if (!folder_ || ::fstat(folder_.get(), &st) != 0 || ::fchmod(folder_.get(), 0700) != 0)
            return lastError();
        // Locked while still empty, so that no tidy takes the folder before it is in use.
        mark_.reset(::openat(folder_.get(), MarkName,
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!mark_ || ::fchmod(mark_.get(), 0600) != 0) return lastError();
        // A disk that cannot lock (NFS without its lock service) takes the
        // copy all the same; no tidy there can lock the mark either, so none
        // ever takes the folder for one left behind.
        if (::flock(mark_.get(), LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP &&
            errno != ENOSYS && errno != EINVAL)
            return lastError();
        const std::string text = markText(st);
        if (::pwrite(mark_.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            return lastError();
        return {};
    }
    return failure(EEXIST);
}

Result Staging::file(const Seam& seam) {
    if (!seam.namedTemporary) {
        file_.reset(::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (file_) return {};
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return lastError();
    }
    if (Result r = makeFolder(); !r) return r;
    file_.reset(
        ::openat(folder_.get(), Item, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return file_ ? Result{} : lastError();
}

Result Staging::folder(Fd& item) {
    if (Result r = makeFolder(); !r) return r;
    // Owner-only while it is filled, so that a read-only source folder can be.
    if (::mkdirat(folder_.get(), Item, 0700) != 0) return lastError();
    item = openSubfolder(folder_.get(), Item);
    return item ? Result{} : lastError();
}

Result Staging::publish(Naming& naming, const Seam& seam) {
    const int error = publishNamed(naming, [&](const std::string& name) {
        if (folder_) return renameNoReplace(folder_.get(), Item, dir_, name.c_str(), seam);
        if (::linkat(file_.get(), "", dir_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != EPERM && errno != ENOENT && errno != EINVAL) return errno;
        // Without CAP_DAC_READ_SEARCH the unnamed file is reached through /proc.
        const std::string proc = "/proc/self/fd/" + std::to_string(file_.get());
        if (::linkat(AT_FDCWD, proc.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        return errno;
    });
    return error ? failure(error) : Result{};
}

} // namespace fileops::detail
