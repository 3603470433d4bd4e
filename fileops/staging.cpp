// Staging: where a copy is built before it gets its name. A staging folder is
// hidden, owner-only, named with a recognisable prefix and marked, before
// anything else is put in it, by a file that names the folder's own device
// and inode, locked (flock) while its operation runs. A marked folder left
// unlocked belongs to a run that was killed; nothing else is ever taken for
// one, whatever its name.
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

class Entries {
public:
    explicit Entries(int dir) {
        const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && !(d_ = ::fdopendir(fd))) ::close(fd);
    }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;
    ~Entries() {
        if (d_) ::closedir(d_);
    }
    explicit operator bool() const { return d_ != nullptr; }
    // The next name, or null at the end (errno then tells whether it failed).
    const char* next() {
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(d_);
            if (!e) return nullptr;
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                return e->d_name;
        }
    }

private:
    DIR* d_ = nullptr;
};

} // namespace

bool readNames(int dir, std::vector<std::string>& names) {
    Entries entries(dir);
    if (!entries) return false;
    while (const char* name = entries.next())
        names.emplace_back(name);
    return errno == 0;
}

void tidy(int dir) {
    std::vector<std::string> names;
    if (!readNames(dir, names)) return;
    for (const std::string& name : names) {
        if (!stagingPattern(name)) continue;
        Fd folder(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
    removeOwn(fd_.get(), Item);
    ::unlinkat(fd_.get(), MarkName, 0); // the mark last: until then a tidy may finish the job
    mark_.reset();
    fd_.reset();
    ::unlinkat(dir_, name_.c_str(), AT_REMOVEDIR);
}

Result Staging::make() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stagingName();
        if (::mkdirat(dir_, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return lastError();
        }
        name_ = name;
        fd_.reset(::openat(dir_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!fd_ || ::fstat(fd_.get(), &st) != 0 || ::fchmod(fd_.get(), 0700) != 0)
            return lastError();
        // Locked while still empty, so that no tidy takes the folder before it is in use.
        mark_.reset(::openat(fd_.get(), MarkName,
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

Result Staging::publish(Naming& naming, const Seam& seam) {
    const int error = publishNamed(naming, [&](const std::string& name) {
        return renameNoReplace(fd_.get(), Item, dir_, name.c_str(), seam);
    });
    return error ? failure(error) : Result{};
}

Result StagedFile::create(const Seam& seam) {
    if (!seam.namedTemporary) {
        fd_.reset(::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd_) return {};
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return lastError();
    }
    staging_ = std::make_unique<Staging>(dir_);
    if (Result r = staging_->make(); !r) return r;
    fd_.reset(::openat(staging_->fd(), Staging::Item,
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return fd_ ? Result{} : lastError();
}

Result StagedFile::publish(Naming& naming, const Seam& seam) {
    if (staging_) return staging_->publish(naming, seam);
    const int error = publishNamed(naming, [&](const std::string& name) {
        if (::linkat(fd_.get(), "", dir_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != EPERM && errno != ENOENT && errno != EINVAL) return errno;
        // Without CAP_DAC_READ_SEARCH the unnamed file is reached through /proc.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_.get());
        if (::linkat(AT_FDCWD, proc.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        return errno;
    });
    return error ? failure(error) : Result{};
}

} // namespace fileops::detail
