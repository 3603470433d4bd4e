#pragma once
// What the core's steps share, within the core only: results and
// descriptors, the destination opened and checked, an item known again as
// it was read (AsRead), progress and the cancel flag (Tracker), and
// publishing under a name without ever replacing one.
#include "fileops/fileops.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace fileops::detail {

inline Result failure(int error, std::string where = {}) {
    Result r;
    r.error = error;
    r.where = std::move(where);
    return r;
}
inline Result lastError(std::string where = {}) {
    return failure(errno ? errno : EIO, std::move(where));
}

// rel + "/" + name, or name alone at the top.
inline std::string below(const std::string& rel, const std::string& name) {
    return rel.empty() ? name : rel + "/" + name;
}

// Whether two looks saw the same item (not one put in its place meanwhile).
inline bool sameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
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

Result checkPath(const std::string& path);
// Folder and name of an absolute path.
std::pair<std::string, std::string> splitPath(const std::string& path);
// A folder to make things in. One the user may write and search but not read
// (mode 0333) is opened for its names only (O_PATH): nothing is listed there.
Result openFolder(const std::string& folder, Fd& fd);
// Makes what was written in `dir` durable: the folder itself, or where it
// cannot be opened for that, the disk of `onSameDisk`. 0, or the errno.
int syncFolder(int dir, int onSameDisk);
// Anything under the name, a dangling link included, is in the way (EEXIST).
Result checkFree(int dir, const std::string& name);

inline bool sameTime(timespec a, timespec b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// An item by identity, for the maps of what a tree walk has met.
using InodeKey = std::pair<dev_t, ino_t>;
struct InodeHash {
    size_t operator()(const InodeKey& k) const {
        return std::hash<std::uint64_t>()(std::uint64_t(k.second) * 31 + std::uint64_t(k.first));
    }
};
inline InodeKey keyOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

// What a move compares before removing a source: the item as it was read.
struct AsRead {
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t type = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    static AsRead of(const struct stat& st);
    // A folder counts by its identity alone: its own times change as its
    // entries go, and what is inside it is compared entry by entry.
    bool matches(const struct stat& st) const;
};

// Progress reports and the cancel flag of one operation.
class Tracker {
public:
    explicit Tracker(const Options& options);
    const Seam& seam() const { return *seam_; }
    const Options& options() const { return options_; }
    bool cancelled() const;
    void start(std::uint64_t bytes, std::uint64_t items);
    // More to do than was counted (a same-disk move that has to copy after all).
    void grow(std::uint64_t bytes, std::uint64_t items);
    void addBytes(std::uint64_t n);
    void addItem();
    void finish();

private:
    void report(bool force);

    const Options& options_;
    const Seam* seam_;
    Progress p_;
    std::chrono::steady_clock::time_point last_{};
};

// Renames without replacing anything. Where the file system has no
// RENAME_NOREPLACE the new name is made first, by a hard link (which cannot
// replace anything) or else by claiming it with an empty file or folder that
// the rename then takes the place of. 0, or the errno.
int renameNoReplace(int fromDir, const char* from, int toDir, const char* to, const Seam& seam);

// The names an item may be published under: its own, then those a batch's
// naming rule offers when a name is taken.
class Naming {
public:
    Naming(std::string name, bool folder, const Batch* batch)
        : first_(std::move(name)), name_(first_), folder_(folder), batch_(batch) {}
    const std::string& name() const { return name_; }
    // The first name from the current one on that nothing stands under.
    Result firstFree(int dir);
    // After EEXIST: on to the next name; false when there is none.
    bool next();

private:
    std::string first_, name_;
    bool folder_;
    const Batch* batch_;
    int n_ = 1;
};

// Publishes by `step(name)` (0 or an errno), moving on to the next name
// while the one tried is taken. 0, or the errno of the last try.
template <class Step> int publishNamed(Naming& naming, Step&& step) {
    for (;;) {
        const int error = step(naming.name());
        if (error != EEXIST || !naming.next()) return error;
    }
}

// The target of the link `name` in `dir`, which `st` describes; false (and
// errno) when it cannot be read.
bool readLink(int dir, const std::string& name, const struct stat& st, std::string& target);
// Whether the open folder `dir` is the folder (dev, ino) or lies below it.
bool inside(int dir, const struct stat& folder);

} // namespace fileops::detail
