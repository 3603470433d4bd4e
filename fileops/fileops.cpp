#include "fileops/internal.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>

namespace fileops {
namespace detail {

Result checkPath(const std::string& path) {
    checkOffGuardedThread("a file operation");
    if (path.empty()) return failure(ENOENT);
    if (path.front() != '/') return failure(EINVAL);
    return {};
}

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

Result openFolder(const std::string& folder, Fd& fd) {
    fd.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd ? Result{} : lastError();
}

Result checkFree(int dir, const std::string& name) {
    if (name.empty() || name == "." || name == "..") return failure(EEXIST);
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return failure(EEXIST);
    return errno == ENOENT ? Result{} : lastError();
}

Stamp Stamp::of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_mode & S_IFMT, st.st_size, st.st_mtim, st.st_ctim};
}

bool Stamp::matches(const struct stat& st) const {
    const auto same = [](timespec a, timespec b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    if (st.st_dev != dev || st.st_ino != ino || (st.st_mode & S_IFMT) != type) return false;
    if (S_ISDIR(st.st_mode)) return true;
    return st.st_size == size && same(st.st_mtim, mtime) && same(st.st_ctim, ctime);
}

namespace {
const Seam NoSeam;
constexpr auto ReportEvery = std::chrono::milliseconds(200);
} // namespace

Tracker::Tracker(const Options& options)
    : options_(options), seam_(options.seam ? options.seam : &NoSeam) {}

bool Tracker::cancelled() const {
    return options_.cancel && options_.cancel->load(std::memory_order_relaxed);
}

void Tracker::start(std::uint64_t bytes, std::uint64_t items) {
    p_ = {0, bytes, 0, items};
    report(true);
}

void Tracker::addBytes(std::uint64_t n) {
    p_.bytesDone += n;
    report(false);
}

void Tracker::addItem() {
    ++p_.itemsDone;
    report(false);
}

void Tracker::finish() {
    p_.bytesTotal = p_.bytesDone;
    p_.itemsTotal = p_.itemsDone;
    report(true);
}

void Tracker::report(bool force) {
    if (!options_.progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < ReportEvery) return;
    last_ = now;
    Progress p = p_;
    // A file that grew while it was read makes more than was counted.
    p.bytesTotal = std::max(p.bytesTotal, p.bytesDone);
    p.itemsTotal = std::max(p.itemsTotal, p.itemsDone);
    options_.progress(p);
}

int renameNoReplace(int fromDir, const char* from, int toDir, const char* to, const Seam& seam) {
    if (!seam.noRenameNoReplace) {
        if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return errno;
    }
    struct stat st;
    if (::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder) {
        if (::linkat(fromDir, from, toDir, to, 0) == 0) {
            if (::unlinkat(fromDir, from, 0) == 0) return 0;
            const int error = errno;
            struct stat now;
            if (::fstatat(toDir, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
                now.st_dev == st.st_dev)
                ::unlinkat(toDir, to, 0);
            return error;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    }
    // No hard links here: claim the name with an empty item, which the rename
    // then takes the place of. The claim is taken back only while it is the
    // empty claim still; one that someone has filled is theirs.
    struct stat claim;
    if (folder) {
        if (::mkdirat(toDir, to, 0700) != 0) return errno;
    } else {
        const int fd =
            ::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno;
        ::close(fd);
    }
    if (::fstatat(toDir, to, &claim, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (::renameat(fromDir, from, toDir, to) == 0) return 0;
    const int error = errno;
    if (folder) {
        ::unlinkat(toDir, to, AT_REMOVEDIR);
    } else {
        struct stat now;
        if (::fstatat(toDir, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == claim.st_ino &&
            now.st_dev == claim.st_dev && now.st_size == 0)
            ::unlinkat(toDir, to, 0);
    }
    return error == ENOTEMPTY ? EEXIST : error;
}

bool inside(int dir, const struct stat& folder) {
    Fd at(::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (int depth = 0; at && depth < 4096; ++depth) {
        struct stat st, upSt;
        if (::fstat(at.get(), &st) != 0) return false;
        if (st.st_dev == folder.st_dev && st.st_ino == folder.st_ino) return true;
        Fd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!up || ::fstat(up.get(), &upSt) != 0) return false;
        if (upSt.st_dev == st.st_dev && upSt.st_ino == st.st_ino) return false; // the root
        at = std::move(up);
    }
    return false;
}

} // namespace detail

using namespace detail;

namespace {

// Removes what this operation published, if it is still there unchanged.
void withdraw(int dir, const std::string& name, const struct stat& made) {
    struct stat now;
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
        now.st_ino == made.st_ino) {
        ::unlinkat(dir, name.c_str(), 0);
        ::fsync(dir);
    }
}

// Opens a regular file for reading without effects on anything else: a look
// before opening (opening a device or a pipe can itself do something), no
// blocking, and for a move no access time.
Result openRegular(int dir, const char* name, bool follow, bool move, Fd& fd, struct stat& st) {
    if (::fstatat(dir, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    if (!S_ISREG(st.st_mode)) return failure(S_ISDIR(st.st_mode) ? EISDIR : SpecialFile);
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    fd.reset(::openat(dir, name, flags | (move ? O_NOATIME : 0)));
    if (!fd && move && errno == EPERM) fd.reset(::openat(dir, name, flags));
    if (!fd) return lastError();
    if (::fstat(fd.get(), &st) != 0) return lastError();
    if (!S_ISREG(st.st_mode)) return failure(SpecialFile);
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return {};
}

// A copy of the open regular file `in` published in `dir` as `name`. A move
// makes it durable and keeps the owner.
Result copyFileAt(int in, const struct stat& st, int dir, const std::string& name,
                  const std::string& dest, const std::string& source, Tracker& t, bool move,
                  struct stat& made) {
    const Seam& seam = t.seam();
    t.start(static_cast<std::uint64_t>(st.st_size), 1);
    StagedFile staged(dir);
    if (Result r = staged.create(seam); !r) return r;
    const int out = staged.fd();
    if (Result r = copyContents(in, out, st, t, source); !r) return r;
    if (Result r = copyUserAttributes(in, out); !r) return r;
    if (Result r = setAttributes(out, st, move); !r) return r;
    if (::fstat(out, &made) != 0) return lastError();
    if (move && ::fsync(out) != 0) return lastError();
    if (t.cancelled()) return failure(ECANCELED);
    if (seam.beforeCommit) seam.beforeCommit(dest);
    if (Result r = staged.publish(name, seam); !r) return r;
    if (move && ::fsync(dir) != 0) {
        const Result r = lastError();
        withdraw(dir, name, made);
        return r;
    }
    t.addItem();
    return {};
}

// A link made anew in `dir` as `name`: created under its final name at once,
// which never replaces anything and is never half made.
Result copyLinkAt(int fromDir, const char* from, const struct stat& st, int dir,
                  const std::string& name, const std::string& dest, Tracker& t, bool move,
                  struct stat& made) {
    t.start(0, 1);
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(fromDir, from, target.data(), target.size());
        if (n < 0) return lastError();
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    if (t.cancelled()) return failure(ECANCELED);
    if (t.seam().beforeCommit) t.seam().beforeCommit(dest);
    if (::symlinkat(target.c_str(), dir, name.c_str()) != 0) return lastError();
    if (move)
        std::ignore = ::fchownat(dir, name.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    std::ignore = ::utimensat(dir, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (::fstatat(dir, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    if (move && ::fsync(dir) != 0) {
        const Result r = lastError();
        withdraw(dir, name, made);
        return r;
    }
    t.addItem();
    return {};
}

// The move across file systems: a durable copy first, the source last.
Result moveAcross(const std::string& source, const struct stat& own, const std::string& dest,
                  Tracker& t) {
    const auto [sourceFolder, sourceName] = splitPath(source);
    const auto [destFolder, destName] = splitPath(dest);
    Fd sourceDir, destDir;
    if (Result r = openFolder(sourceFolder, sourceDir); !r) return r;
    if (Result r = openFolder(destFolder, destDir); !r) return r;
    if (t.options().tidy) tidy(destDir.get());
    if (Result r = checkFree(destDir.get(), destName); !r) return r;
    // Spare a long copy that could never be completed by removing the source.
    if (::faccessat(sourceDir.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return lastError();

    if (S_ISDIR(own.st_mode)) {
        Fd in(::openat(sourceDir.get(), sourceName.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!in || ::fstat(in.get(), &st) != 0) return lastError();
        TreeRecord record;
        if (Result r = copyTree(in.get(), st, source, destDir.get(), destName, dest, t, &record);
            !r)
            return r;
        Result out;
        if (const int error = removeCopied(sourceDir.get(), sourceName, record, out.kept))
            out.error = error;
        else if (!out.kept.empty())
            out.error = Changed;
        std::ignore = ::fsync(sourceDir.get());
        t.finish();
        return out;
    }

    struct stat made, read = own;
    if (S_ISLNK(own.st_mode)) {
        if (Result r = copyLinkAt(sourceDir.get(), sourceName.c_str(), own, destDir.get(), destName,
                                  dest, t, true, made);
            !r)
            return r;
    } else {
        Fd in;
        if (Result r = openRegular(sourceDir.get(), sourceName.c_str(), false, true, in, read); !r)
            return r;
        if (Result r =
                copyFileAt(in.get(), read, destDir.get(), destName, dest, source, t, true, made);
            !r)
            return r;
    }
    // Remove the source only if its name still holds the file as it was read.
    struct stat now;
    if (::fstatat(sourceDir.get(), sourceName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !Stamp::of(read).matches(now)) {
        withdraw(destDir.get(), destName, made);
        return failure(Changed);
    }
    if (::unlinkat(sourceDir.get(), sourceName.c_str(), 0) != 0) {
        const Result r = lastError();
        withdraw(destDir.get(), destName, made);
        return r;
    }
    // The move is complete; a failed sync here could at worst bring the source back.
    std::ignore = ::fsync(sourceDir.get());
    t.finish();
    return {};
}

} // namespace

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

Result copy(const std::string& source, const std::string& dest, const Options& options) {
    if (Result r = checkPath(source); !r) return r;
    if (Result r = checkPath(dest); !r) return r;
    Tracker t(options);
    struct stat own, st;
    if (::lstat(source.c_str(), &own) != 0) return lastError();
    const bool follow = S_ISLNK(own.st_mode) && options.followLink;
    if (follow && ::stat(source.c_str(), &own) != 0) return lastError();
    st = own;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
        return failure(SpecialFile);
    const auto [folder, name] = splitPath(dest);
    Fd dir;
    if (Result r = openFolder(folder, dir); !r) return r;
    if (options.tidy) tidy(dir.get());
    if (Result r = checkFree(dir.get(), name); !r) return r;

    struct stat made;
    if (S_ISREG(st.st_mode)) {
        Fd in;
        if (Result r = openRegular(AT_FDCWD, source.c_str(), follow, false, in, st); !r) return r;
        if (Result r = copyFileAt(in.get(), st, dir.get(), name, dest, source, t, false, made); !r)
            return r;
    } else if (S_ISLNK(st.st_mode)) {
        if (Result r =
                copyLinkAt(AT_FDCWD, source.c_str(), st, dir.get(), name, dest, t, false, made);
            !r)
            return r;
    } else {
        Fd in(
            ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
        if (!in || ::fstat(in.get(), &st) != 0) return lastError();
        if (inside(dir.get(), st)) return failure(IntoItself);
        if (Result r = copyTree(in.get(), st, source, dir.get(), name, dest, t, nullptr); !r)
            return r;
    }
    t.finish();
    return {};
}

Result move(const std::string& source, const std::string& dest, const Options& options) {
    if (Result r = checkPath(source); !r) return r;
    if (Result r = checkPath(dest); !r) return r;
    Tracker t(options);
    struct stat own;
    if (::lstat(source.c_str(), &own) != 0) return lastError();
    if (!S_ISREG(own.st_mode) && !S_ISDIR(own.st_mode) && !S_ISLNK(own.st_mode))
        return failure(SpecialFile);
    const auto [folder, name] = splitPath(dest);
    Fd dir;
    if (Result r = openFolder(folder, dir); !r) return r;
    if (S_ISDIR(own.st_mode) && inside(dir.get(), own)) return failure(IntoItself);
    struct stat there;
    if (::fstat(dir.get(), &there) != 0) return lastError();
    if (there.st_dev != own.st_dev) return moveAcross(source, own, dest, t);

    t.start(0, 1);
    if (t.seam().beforeCommit) t.seam().beforeCommit(dest);
    const int error = renameNoReplace(AT_FDCWD, source.c_str(), dir.get(), name.c_str(), t.seam());
    // One file system under two mounts still needs the copy.
    if (error == EXDEV) return moveAcross(source, own, dest, t);
    if (error) return failure(error);
    t.addItem();
    t.finish();
    return {};
}

Result remove(const std::string& path, const Options& options) {
    if (Result r = checkPath(path); !r) return r;
    Tracker t(options);
    struct stat own;
    if (::lstat(path.c_str(), &own) != 0) return lastError();
    if (S_ISDIR(own.st_mode)) return failure(EISDIR);
    if (!S_ISREG(own.st_mode) && !S_ISLNK(own.st_mode)) return failure(SpecialFile);
    t.start(0, 1);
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
    if (::lstat(path.c_str(), &own) != 0) return lastError();
    t.start(0, 1);
    if (t.seam().beforeCommit) t.seam().beforeCommit(newPath);
    if (const int error =
            renameNoReplace(AT_FDCWD, path.c_str(), AT_FDCWD, newPath.c_str(), t.seam()))
        return failure(error);
    t.addItem();
    t.finish();
    return {};
}

} // namespace fileops
