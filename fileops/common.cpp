// The steps every operation shares: checking and splitting a path, opening
// the destination folder, the names an item may take, progress, the one
// rename that never replaces, and looks at links and folders.
#include "fileops/common.h"

#include <algorithm>

#include <fcntl.h>

namespace fileops::detail {

// The leading slash required here is what splitPath() relies on to find a folder part.
Result checkPath(const std::string& path) {
    checkOffGuardedThread("a file operation");
    if (path.empty()) return failure(ENOENT);
    if (path.front() != '/') return failure(EINVAL);
    return {};
}

// "/a/b" gives "/a" and "b", and "/a" gives "/" and "a". A trailing slash gives an empty name,
// which callers have to refuse.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

Result openFolder(const std::string& folder, Fd& fd) {
    fd.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd && errno == EACCES) fd.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd ? Result{} : lastError();
}

int syncFolder(int dir, int onSameDisk) {
    if (::fsync(dir) == 0) return 0;
    // fsync answers EBADF for an O_PATH descriptor, which openFolder() may have given. syncfs
    // needs a properly opened one, hence onSameDisk.
    if (errno != EBADF) return errno;
    return ::syncfs(onSameDisk) == 0 ? 0 : errno; // opened for its names only
}

Result checkFree(int dir, const std::string& name) {
    // Names that can never be made count as taken; firstFree() knows them again and stops there
    // instead of asking for another.
    if (name.empty() || name == "." || name == "..") return failure(EEXIST);
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return failure(EEXIST);
    return errno == ENOENT ? Result{} : lastError();
}

// The answer holds only for the moment of the look, so publishing must still cope with EEXIST, as
// publishNamed() does.
Result Naming::firstFree(int dir) {
    for (;;) {
        Result r = checkFree(dir, name_);
        if (r.error != EEXIST || name_.empty() || name_ == "." || name_ == ".." || !next())
            return r;
    }
}

bool Naming::next() {
    constexpr int Tries = 10000;
    if (!batch_ || !batch_->rename || n_ >= Tries) return false;
    // Built from first_ each time, so that additions do not pile up. n_ starts at 1, so the first
    // number offered is 2 and the last 10000.
    name_ = batch_->rename(first_, folder_, ++n_);
    return !name_.empty();
}

AsRead AsRead::of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_mode & S_IFMT, st.st_size, st.st_mtim, st.st_ctim};
}

bool AsRead::matches(const struct stat& st) const {
    if (st.st_dev != dev || st.st_ino != ino || (st.st_mode & S_IFMT) != type) return false;
    if (S_ISDIR(st.st_mode)) return true;
    // The ctime shows a rewrite even where the mtime was set back afterwards, since utimensat
    // cannot set a ctime.
    return st.st_size == size && sameTime(st.st_mtim, mtime) && sameTime(st.st_ctim, ctime);
}

namespace {
// Used when the options bring no seam, so that seam() can dereference its pointer unchecked.
const Seam NoSeam;
constexpr auto ReportEvery = std::chrono::milliseconds(200);
} // namespace

// The options are kept by reference and must outlive the tracker.
Tracker::Tracker(const Options& options)
    : options_(options), seam_(options.seam ? options.seam : &NoSeam) {}

bool Tracker::cancelled() const {
    return options_.cancel && options_.cancel->load(std::memory_order_relaxed);
}

void Tracker::start(std::uint64_t bytes, std::uint64_t items) {
    p_ = {0, bytes, 0, items};
    report(true);
}

void Tracker::grow(std::uint64_t bytes, std::uint64_t items) {
    p_.bytesTotal += bytes;
    p_.itemsTotal += items;
}

void Tracker::addBytes(std::uint64_t n) {
    p_.bytesDone += n;
    report(false);
}

void Tracker::addItem() {
    ++p_.itemsDone;
    report(false);
}

// Totals come down to what was really done, so the last report is complete even where less was
// moved than counted, as with the holes of a sparse file.
void Tracker::finish() {
    p_.bytesTotal = p_.bytesDone;
    p_.itemsTotal = p_.itemsDone;
    report(true);
}

void Tracker::report(bool force) {
    if (!options_.progress) return;
    const auto now = std::chrono::steady_clock::now();
    // After a report at 0 ms, a call at 150 ms is dropped and one at 210 ms goes out. The counts
    // in p_ lose nothing by it.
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
        // These two mean that the flag is not supported here; any other error, EEXIST included, is
        // the real answer.
        if (errno != EINVAL && errno != ENOSYS) return errno;
    }
    struct stat st;
    if (::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder) {
        // With no flags linkat links a symbolic link itself, not its target, and it fails with
        // EEXIST on a taken name.
        if (::linkat(fromDir, from, toDir, to, 0) == 0) {
            if (::unlinkat(fromDir, from, 0) == 0) return 0;
            const int error = errno;
            struct stat now;
            // The source could not be removed, so the new name is withdrawn lest the item stay
            // under both, but only while it is still this inode.
            if (::fstatat(toDir, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(now, st))
                ::unlinkat(toDir, to, 0);
            return error;
        }
        // Only errors saying that no hard link can be made lead on to the claim.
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
    // Kept now, because the cleanup calls below may change errno.
    const int error = errno;
    if (folder) {
        ::unlinkat(toDir, to, AT_REMOVEDIR);
    } else {
        struct stat now;
        if (::fstatat(toDir, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(now, claim) &&
            now.st_size == 0)
            ::unlinkat(toDir, to, 0);
    }
    // A claimed folder that someone filled makes the rename fail with ENOTEMPTY. As EEXIST it
    // tells publishNamed() to try the next name, and the filled folder stays because AT_REMOVEDIR
    // removes only empty ones.
    return error == ENOTEMPTY ? EEXIST : error;
}

bool readLink(int dir, const std::string& name, const struct stat& st, std::string& target) {
    // The size a link reports may be short (/proc) or grow meanwhile.
    target.assign(static_cast<size_t>(st.st_size) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(dir, name.c_str(), target.data(), target.size());
        if (n < 0) return false;
        // readlinkat cuts a long target without an error, so only a spare byte proves it whole.
        // With a reported size of 0 and a target of 5 bytes, the buffer grows 1, 2, 4, 8.
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return true;
        }
        target.resize(target.size() * 2);
    }
}

// Climbs by ".." and compares inodes, so the spelling of paths and links on the way do not matter.
// O_PATH needs no read permission on the folders passed.
bool inside(int dir, const struct stat& folder) {
    Fd at(::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (int depth = 0; at && depth < 4096; ++depth) {
        struct stat st, upSt;
        if (::fstat(at.get(), &st) != 0) return false;
        if (sameInode(st, folder)) return true;
        Fd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!up || ::fstat(up.get(), &upSt) != 0) return false;
        // The parent of the root is the root itself.
        if (sameInode(upSt, st)) return false; // the root
        // The move closes the lower folder, so the climb holds no more than two descriptors at a
        // time.
        at = std::move(up);
    }
    return false;
}

} // namespace fileops::detail
