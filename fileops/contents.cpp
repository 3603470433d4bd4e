// Copying one item: a regular file opened as a source, its bytes and
// attributes, or a link made anew.
#include "fileops/contents.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/xattr.h>

namespace fileops::detail {
namespace {

// Each system call moves at most this much, so that progress is reported and
// a cancel takes effect promptly also on a slow disk.
constexpr size_t ChunkBytes = size_t(8) << 20;
// The buffer of the plain read/write loop; memory use does not grow with the
// file. Past the reported size a small one does: there is seldom anything.
constexpr size_t BufferBytes = size_t(1) << 20;
constexpr size_t TailBytes = size_t(64) << 10;

bool unsupported(int error) {
    return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
           error == EBADF || error == ENOTTY;
}

class Mover {
public:
    Mover(int in, int out, Tracker& t, const std::string& source)
        : in_(in), out_(out), t_(t), source_(source), rangeCopy_(!t.seam().plainCopy),
          sendFile_(!t.seam().plainCopy) {}

    // Copies [from, to); `end` becomes where the source really ended when it
    // ended sooner. With `to` < 0, to the end of the file by plain reads: the
    // size a file reports need not be all it holds (/proc), and a file may
    // grow while it is read.
    Result copy(off_t from, off_t to, off_t& end) {
        off_t pos = from;
        const bool toEnd = to < 0;
        while (toEnd || pos < to) {
            if (t_.cancelled()) return failure(ECANCELED);
            const size_t want =
                toEnd ? TailBytes : static_cast<size_t>(std::min<off_t>(to - pos, ChunkBytes));
            const ssize_t n = toEnd ? plain(pos, want) : step(pos, want);
            if (n < 0) {
                if (errno == EINTR) continue;
                return lastError();
            }
            if (n == 0) break;
            pos += n;
            done_ += static_cast<std::uint64_t>(n);
            t_.addBytes(static_cast<std::uint64_t>(n));
            if (t_.seam().chunk) t_.seam().chunk(source_, done_);
        }
        end = pos;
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
        return plain(pos, want);
    }

    ssize_t plain(off_t pos, size_t want) {
        want = std::min(want, BufferBytes);
        if (want > size_) {
            buffer_ = std::make_unique_for_overwrite<char[]>(want);
            size_ = want;
        }
        const ssize_t n = ::pread(in_, buffer_.get(), want, pos);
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
    Tracker& t_;
    const std::string& source_;
    bool rangeCopy_, sendFile_;
    std::unique_ptr<char[]> buffer_;
    size_t size_ = 0;
    std::uint64_t done_ = 0;
};

} // namespace

Result openSource(int dir, const char* name, const struct stat& seen, bool follow, bool move,
                  Fd& fd, struct stat& st) {
    if (!S_ISREG(seen.st_mode)) return failure(S_ISDIR(seen.st_mode) ? EISDIR : SpecialFile);
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    fd.reset(::openat(dir, name, flags | (move ? O_NOATIME : 0)));
    if (!fd && move && errno == EPERM) fd.reset(::openat(dir, name, flags));
    if (!fd) return lastError();
    if (::fstat(fd.get(), &st) != 0) return lastError();
    if (!S_ISREG(st.st_mode)) return failure(SpecialFile);
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return {};
}

int makeLink(const std::string& target, int dir, const char* name, const struct stat& st,
             bool keepOwner) {
    if (::symlinkat(target.c_str(), dir, name) != 0) return errno;
    if (keepOwner) std::ignore = ::fchownat(dir, name, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    std::ignore = ::utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW);
    return 0;
}

Result copyContents(int in, int out, const struct stat& st, Tracker& t, const std::string& source) {
    off_t size = st.st_size;
    off_t pos = 0;
    if (!t.seam().plainCopy && size > 0 && ::ioctl(out, FICLONE, in) == 0) {
        struct stat cloned;
        if (::fstat(out, &cloned) != 0) return lastError();
        t.addBytes(static_cast<std::uint64_t>(cloned.st_size));
        pos = size = cloned.st_size;
    }
    Mover mover(in, out, t, source);
    // Only a file with fewer blocks than bytes can have holes worth looking for.
    const bool sparse = pos == 0 && st.st_blocks * 512 < size;
    while (pos < size) {
        off_t data = pos, hole = size;
        if (sparse) {
            data = ::lseek(in, pos, SEEK_DATA);
            if (data < 0) {
                if (errno == ENXIO) break; // only a hole is left
                if (errno != EINVAL && errno != EOPNOTSUPP) return lastError();
                data = pos; // no hole lookup here: all of it is data
            } else {
                hole = ::lseek(in, data, SEEK_HOLE);
                if (hole < 0 || hole > size) hole = size;
            }
            if (data >= size) break;
        }
        off_t end = 0;
        if (Result r = mover.copy(data, hole, end); !r) return r;
        if (end < hole) { // the source ended sooner than it said
            size = end;
            break;
        }
        pos = hole;
    }
    // Whatever lies past the size reported at the start.
    off_t end = size;
    if (Result r = mover.copy(size, -1, end); !r) return r;
    // A file that ends in a hole gets its length.
    if (sparse && ::ftruncate(out, std::max(size, end)) != 0) return lastError();
    return {};
}

Result copyUserAttributes(int in, int out) {
    std::vector<char> names;
    for (;;) {
        const ssize_t n = ::flistxattr(in, nullptr, 0);
        if (n < 0) return errno == EOPNOTSUPP ? Result{} : lastError();
        if (n == 0) return {};
        names.resize(static_cast<size_t>(n));
        const ssize_t got = ::flistxattr(in, names.data(), names.size());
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

Result setAttributes(int out, const struct stat& st, bool keepOwner) {
    if (keepOwner && ::fchown(out, st.st_uid, st.st_gid) != 0)
        std::ignore = ::fchown(out, static_cast<uid_t>(-1), st.st_gid);
    struct stat made;
    if (::fstat(out, &made) != 0) return lastError();
    mode_t mode = st.st_mode & 07777;
    // Set-id bits only go with the owner they were given for.
    if (made.st_uid != st.st_uid) mode &= ~mode_t(S_ISUID);
    if (made.st_gid != st.st_gid) mode &= ~mode_t(S_ISGID);
    if (::fchmod(out, mode) != 0) return lastError();
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) return lastError();
    return {};
}

Result copyFileData(int in, int out, const struct stat& st, Tracker& t, const std::string& source,
                    bool keepOwner) {
    if (Result r = copyContents(in, out, st, t, source); !r) return r;
    if (Result r = copyUserAttributes(in, out); !r) return r;
    return setAttributes(out, st, keepOwner);
}

} // namespace fileops::detail
