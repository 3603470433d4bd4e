#include "fileops/fileops.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fileops {
namespace {

// Each system call moves at most this much, so progress can be reported and
// a kill takes effect promptly.
constexpr size_t ChunkBytes = size_t(128) << 20;
// The buffer of the plain read/write loop; memory use does not grow with the file.
constexpr size_t BufferBytes = size_t(1) << 20;

Result failure(int error) {
    return {error, std::strerror(error)};
}
Result failure(int error, std::string reason) {
    return {error, std::move(reason)};
}
Result lastError() {
    return failure(errno);
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

Result checkPath(const std::string& path) {
    if (path.empty()) return failure(ENOENT);
    if (path.front() != '/') return failure(EINVAL, "Not an absolute path");
    return {};
}

// Folder and name of an absolute path.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// Only regular files are copied, moved or deleted; a folder or a special
// file (a pipe would block a reader forever, a device can be endless) is not.
Result checkKind(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return failure(EISDIR);
    return failure(EINVAL, "Not a regular file");
}

// A link counts by its target; a dangling link is a link still.
Result checkLinkOrFile(const std::string& path, struct stat& own) {
    if (::lstat(path.c_str(), &own) != 0) return lastError();
    if (!S_ISLNK(own.st_mode)) return checkKind(own.st_mode);
    struct stat target;
    if (::stat(path.c_str(), &target) != 0) return {};
    return checkKind(target.st_mode);
}

Result openFolder(const std::string& folder, Fd& fd) {
    fd.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd ? Result{} : lastError();
}

// Anything under the name, a dangling link included, is in the way.
Result checkFree(int dir, const std::string& name) {
    if (name.empty() || name == "." || name == "..") return failure(EEXIST);
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return failure(EEXIST);
    return errno == ENOENT ? Result{} : lastError();
}

std::string temporaryName() {
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
        const auto seed =
            static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(::time(nullptr));
        std::memcpy(bytes, &seed, std::min(sizeof bytes, sizeof seed));
    }
    std::string name = ".tv-part-";
    static const char digits[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return name;
}

// The copy while it is written: an unnamed file, or a hidden owner-only
// name when the file system has no unnamed files. Gone unless published.
class Staged {
public:
    explicit Staged(int dir) : dir_(dir) {}
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;
    ~Staged() {
        if (!temp_.empty()) ::unlinkat(dir_, temp_.c_str(), 0);
    }

    Result createFile(bool allowUnnamed) {
        if (allowUnnamed) {
            fd_.reset(::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            if (fd_) return {};
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return lastError();
        }
        return createNamed([this](const char* name) {
            fd_.reset(
                ::openat(dir_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return bool(fd_);
        });
    }

    Result createLink(const std::string& target) {
        return createNamed(
            [&](const char* name) { return ::symlinkat(target.c_str(), dir_, name) == 0; });
    }

    int fd() const { return fd_.get(); }
    const std::string& temporary() const { return temp_; }

    // Gives the copy its final name, failing with EEXIST rather than
    // replacing whatever stands there.
    Result publish(const std::string& name, bool noRenameNoReplace) {
        if (temp_.empty()) {
            if (::linkat(fd_.get(), "", dir_, name.c_str(), AT_EMPTY_PATH) == 0) return {};
            if (errno != EPERM && errno != ENOENT && errno != EINVAL) return lastError();
            // Without CAP_DAC_READ_SEARCH the unnamed file is reached through /proc.
            const std::string proc = "/proc/self/fd/" + std::to_string(fd_.get());
            if (::linkat(AT_FDCWD, proc.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return {};
            return lastError();
        }
        if (!noRenameNoReplace) {
            if (::renameat2(dir_, temp_.c_str(), dir_, name.c_str(), RENAME_NOREPLACE) == 0) {
                temp_.clear();
                return {};
            }
            if (errno != EINVAL && errno != ENOSYS) return lastError();
        }
        // A plain rename could replace a file that appeared meanwhile; a link cannot.
        if (::linkat(dir_, temp_.c_str(), dir_, name.c_str(), 0) != 0) return lastError();
        ::unlinkat(dir_, temp_.c_str(), 0);
        temp_.clear();
        return {};
    }

private:
    template <class Make> Result createNamed(Make make) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = temporaryName();
            if (make(name.c_str())) {
                temp_ = name;
                return {};
            }
            if (errno != EEXIST) return lastError();
        }
        return failure(EEXIST);
    }

    int dir_;
    Fd fd_;
    std::string temp_;
};

bool unsupported(int error) {
    return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
           error == EBADF || error == ENOTTY;
}

// Copies the bytes of [from, to); `end` becomes where the source really
// ended when it shrank meanwhile.
class Mover {
public:
    Mover(int in, int out, const Seam& seam)
        : in_(in), out_(out), seam_(seam), rangeCopy_(!seam.plainCopy), sendFile_(!seam.plainCopy) {
    }

    Result copy(off_t from, off_t to, off_t& end) {
        off_t pos = from;
        while (pos < to) {
            const size_t want = static_cast<size_t>(std::min<off_t>(to - pos, ChunkBytes));
            ssize_t n = step(pos, want);
            if (n < 0) {
                if (errno == EINTR) continue;
                return lastError();
            }
            if (n == 0) {
                end = pos;
                return {};
            }
            pos += n;
            done_ += static_cast<std::uint64_t>(n);
            if (seam_.progress) seam_.progress(done_);
        }
        end = to;
        return {};
    }

private:
    ssize_t step(off_t pos, size_t want) {
        if (rangeCopy_) {
            loff_t i = pos, o = pos;
            const ssize_t n = ::copy_file_range(in_, &i, out_, &o, want, 0);
            if (n >= 0 || !unsupported(errno)) return n;
            rangeCopy_ = false;
        }
        if (sendFile_) {
            // sendfile writes at the output's file position.
            if (::lseek(out_, pos, SEEK_SET) < 0) return -1;
            off_t i = pos;
            const ssize_t n = ::sendfile(out_, in_, &i, want);
            if (n >= 0 || !unsupported(errno)) return n;
            sendFile_ = false;
        }
        if (!buffer_) buffer_ = std::make_unique<char[]>(BufferBytes);
        const ssize_t n = ::pread(in_, buffer_.get(), std::min(want, BufferBytes), pos);
        if (n <= 0) return n;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w =
                ::pwrite(out_, buffer_.get() + written, size_t(n - written), pos + written);
            if (w < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            written += w;
        }
        return n;
    }

    int in_, out_;
    const Seam& seam_;
    bool rangeCopy_, sendFile_;
    std::unique_ptr<char[]> buffer_;
    std::uint64_t done_ = 0;
};

// Contents, walking the data regions only so that holes stay holes.
Result copyContents(int in, int out, off_t size, const Seam& seam) {
    if (!seam.plainCopy && ::ioctl(out, FICLONE, in) == 0) {
        if (seam.progress) seam.progress(static_cast<std::uint64_t>(size));
        return {};
    }
    Mover mover(in, out, seam);
    off_t pos = 0;
    while (pos < size) {
        off_t data = ::lseek(in, pos, SEEK_DATA);
        off_t hole = size;
        if (data < 0) {
            if (errno == ENXIO) break; // only a hole is left
            if (errno != EINVAL && errno != EOPNOTSUPP) return lastError();
            data = pos; // no hole lookup here: all of it is data
        } else {
            hole = ::lseek(in, data, SEEK_HOLE);
            if (hole < 0 || hole > size) hole = size;
        }
        if (data >= size) break;
        off_t end = 0;
        if (Result r = mover.copy(data, hole, end); !r) return r;
        if (end < hole) { // the source shrank while being read
            size = end;
            break;
        }
        pos = hole;
    }
    if (::ftruncate(out, size) != 0) return lastError();
    return {};
}

Result copyUserAttributes(int in, int out) {
    std::vector<char> names;
    for (;;) {
        const ssize_t n = ::flistxattr(in, nullptr, 0);
        if (n < 0) return errno == EOPNOTSUPP ? Result{} : lastError();
        names.resize(static_cast<size_t>(n));
        const ssize_t got = n ? ::flistxattr(in, names.data(), names.size()) : 0;
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) return lastError();
    }
    std::vector<char> value;
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        if (std::strncmp(name, "user.", 5) != 0) continue;
        ssize_t len;
        for (;;) {
            len = ::fgetxattr(in, name, nullptr, 0);
            if (len < 0) break;
            value.resize(static_cast<size_t>(len));
            len = ::fgetxattr(in, name, value.data(), value.size());
            if (len >= 0 || errno != ERANGE) break;
        }
        if (len < 0) {
            if (errno == ENODATA) continue; // removed meanwhile
            return lastError();
        }
        if (::fsetxattr(out, name, value.data(), static_cast<size_t>(len), 0) != 0) {
            // A destination without user attributes takes the file without them.
            if (errno == EOPNOTSUPP) return {};
            return lastError();
        }
    }
    return {};
}

struct Options {
    bool durable = false;   // fsync the file before and the folder after publishing
    bool keepOwner = false; // a move keeps the owner where it may
};

// Writes a copy of the open regular file `in` into `dir` under `name`.
// `made` receives the copy's identity once it is published.
Result copyOpen(int in, const struct stat& st, int dir, const std::string& name, const Seam& seam,
                Options options, struct stat& made) {
    if (Result r = checkFree(dir, name); !r) return r;
    Staged staged(dir);
    if (Result r = staged.createFile(!seam.namedTemporary); !r) return r;
    const int out = staged.fd();
    if (Result r = copyContents(in, out, st.st_size, seam); !r) return r;
    if (Result r = copyUserAttributes(in, out); !r) return r;
    if (options.keepOwner && ::fchown(out, st.st_uid, st.st_gid) != 0)
        std::ignore = ::fchown(out, static_cast<uid_t>(-1), st.st_gid);
    if (::fstat(out, &made) != 0) return lastError();
    mode_t mode = st.st_mode & 07777;
    // Set-id bits only go with the owner they were given for.
    if (made.st_uid != st.st_uid) mode &= ~mode_t(S_ISUID);
    if (made.st_gid != st.st_gid) mode &= ~mode_t(S_ISGID);
    if (::fchmod(out, mode) != 0) return lastError();
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) return lastError();
    if (options.durable && ::fsync(out) != 0) return lastError();
    if (seam.beforePublish) seam.beforePublish();
    if (Result r = staged.publish(name, seam.noRenameNoReplace); !r) return r;
    if (options.durable && ::fsync(dir) != 0) {
        const Result r = lastError();
        struct stat now;
        if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == made.st_dev && now.st_ino == made.st_ino)
            ::unlinkat(dir, name.c_str(), 0);
        return r;
    }
    return {};
}

Result openSource(const std::string& source, Fd& fd, struct stat& st) {
    // Look before opening: opening a device or a pipe can itself have effects.
    if (::stat(source.c_str(), &st) != 0) return lastError();
    if (Result r = checkKind(st.st_mode); !r) return r;
    fd.reset(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return lastError();
    if (::fstat(fd.get(), &st) != 0) return lastError();
    if (Result r = checkKind(st.st_mode); !r) return r;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return {};
}

// Removes what this move published, if it is still there unchanged.
void withdraw(int dir, const std::string& name, const struct stat& made) {
    struct stat now;
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
        now.st_ino == made.st_ino) {
        ::unlinkat(dir, name.c_str(), 0);
        ::fsync(dir);
    }
}

Result copyLink(const std::string& source, const struct stat& st, int dir, const std::string& name,
                const Seam& seam, struct stat& made) {
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(source.c_str(), target.data(), target.size());
        if (n < 0) return lastError();
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    if (Result r = checkFree(dir, name); !r) return r;
    Staged staged(dir);
    if (Result r = staged.createLink(target); !r) return r;
    const char* temp = staged.temporary().c_str();
    std::ignore = ::fchownat(dir, temp, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::utimensat(dir, temp, times, AT_SYMLINK_NOFOLLOW);
    if (::fstatat(dir, temp, &made, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    if (seam.beforePublish) seam.beforePublish();
    if (Result r = staged.publish(name, seam.noRenameNoReplace); !r) return r;
    if (::fsync(dir) != 0) {
        const Result r = lastError();
        withdraw(dir, name, made);
        return r;
    }
    return {};
}

// The move across file systems: a durable copy first, the source last.
Result moveAcross(const std::string& source, const struct stat& own, const std::string& dest,
                  const Seam& seam) {
    const auto [sourceFolder, sourceName] = splitPath(source);
    const auto [destFolder, destName] = splitPath(dest);
    Fd sourceDir, destDir;
    if (Result r = openFolder(sourceFolder, sourceDir); !r) return r;
    if (Result r = openFolder(destFolder, destDir); !r) return r;
    // Spare a long copy that could never be completed by removing the source.
    if (::faccessat(sourceDir.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return lastError();

    struct stat made;
    if (S_ISLNK(own.st_mode)) {
        if (Result r = copyLink(source, own, destDir.get(), destName, seam, made); !r) return r;
    } else {
        // A move is no access: the source's access time goes over unchanged,
        // also when the move fails.
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Fd in(::openat(sourceDir.get(), sourceName.c_str(), flags | O_NOATIME));
        if (!in && errno == EPERM) in.reset(::openat(sourceDir.get(), sourceName.c_str(), flags));
        if (!in) return lastError();
        struct stat st;
        if (::fstat(in.get(), &st) != 0) return lastError();
        if (Result r = checkKind(st.st_mode); !r) return r;
        ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
        const Options options{.durable = true, .keepOwner = true};
        if (Result r = copyOpen(in.get(), st, destDir.get(), destName, seam, options, made); !r)
            return r;
    }

    // Remove the source only if its name still holds the file just copied.
    struct stat now;
    if (::fstatat(sourceDir.get(), sourceName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != own.st_dev || now.st_ino != own.st_ino) {
        withdraw(destDir.get(), destName, made);
        return failure(ESTALE, "The source was replaced during the move");
    }
    if (::unlinkat(sourceDir.get(), sourceName.c_str(), 0) != 0) {
        const Result r = lastError();
        withdraw(destDir.get(), destName, made);
        return r;
    }
    // The move is complete; a failed sync here could at worst bring the source back.
    (void)::fsync(sourceDir.get());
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

Result copyFile(const std::string& source, const std::string& dest, const Seam& seam) {
    if (Result r = checkPath(source); !r) return r;
    if (Result r = checkPath(dest); !r) return r;
    Fd in;
    struct stat st;
    if (Result r = openSource(source, in, st); !r) return r;
    const auto [folder, name] = splitPath(dest);
    Fd dir;
    if (Result r = openFolder(folder, dir); !r) return r;
    struct stat made;
    return copyOpen(in.get(), st, dir.get(), name, seam, Options{}, made);
}

Result moveFile(const std::string& source, const std::string& dest, const Seam& seam) {
    if (Result r = checkPath(source); !r) return r;
    if (Result r = checkPath(dest); !r) return r;
    struct stat own;
    if (Result r = checkLinkOrFile(source, own); !r) return r;
    if (!seam.noRenameNoReplace) {
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        if (errno == EXDEV) return moveAcross(source, own, dest, seam);
        if (errno != EINVAL && errno != ENOSYS) return lastError();
    }
    // Without RENAME_NOREPLACE: a second name, then the old one goes.
    if (::link(source.c_str(), dest.c_str()) != 0) {
        if (errno == EXDEV) return moveAcross(source, own, dest, seam);
        return lastError();
    }
    if (::unlink(source.c_str()) != 0) {
        const Result r = lastError();
        struct stat now;
        if (::lstat(dest.c_str(), &now) == 0 && now.st_dev == own.st_dev &&
            now.st_ino == own.st_ino)
            ::unlink(dest.c_str());
        return r;
    }
    return {};
}

Result deleteFile(const std::string& path) {
    if (Result r = checkPath(path); !r) return r;
    struct stat own;
    if (Result r = checkLinkOrFile(path, own); !r) return r;
    if (::unlink(path.c_str()) != 0) return lastError();
    return {};
}

} // namespace fileops
