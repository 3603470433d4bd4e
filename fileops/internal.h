#pragma once
// What the core's operations share: descriptors, progress, the one rename
// that never replaces, staging and the copying of one file's contents.
#include "fileops/fileops.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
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
inline std::string below(const std::string& rel, const char* name) {
    return rel.empty() ? std::string(name) : rel + "/" + name;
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
Result openFolder(const std::string& folder, Fd& fd);
// Anything under the name, a dangling link included, is in the way (EEXIST).
Result checkFree(int dir, const std::string& name);

// What a move compares before removing a source: the item as it was read.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t type = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    static Stamp of(const struct stat& st);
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

// Staging: hidden, owner-only, with a recognisable name, locked while in use.
std::string stagingName();
// Removes what killed runs left in `dir`: staging items no one holds.
void tidy(int dir);
// Removes a tree this process made (a staging folder or its part), whatever
// modes its folders were given; best effort.
void removeOwnTree(int parent, const char* name);

// A file copy while it is written: an unnamed file, or a staging name when
// the file system has no unnamed files. Gone unless published.
class StagedFile {
public:
    explicit StagedFile(int dir) : dir_(dir) {}
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();
    Result create(const Seam& seam);
    int fd() const { return fd_.get(); }
    // Gives the copy its final name, failing with EEXIST rather than replacing.
    Result publish(const std::string& name, const Seam& seam);

private:
    int dir_;
    Fd fd_;
    std::string temp_;
};

// The contents of the open regular file `in` into `out`, to its end; holes
// stay holes. Checks the cancel flag between chunks.
Result copyContents(int in, int out, const struct stat& st, Tracker& t, const std::string& source);
// user.* extended attributes; a destination without them takes none.
Result copyUserAttributes(int in, int out);
// Owner (for a move, where permitted), permission bits and times, last.
Result setAttributes(int out, const struct stat& st, bool keepOwner);

// What a move copied, by identity, for the removal afterwards.
class TreeRecord {
public:
    void note(const struct stat& st) { copied_[{st.st_dev, st.st_ino}] = Stamp::of(st); }
    // Whether what stands there now is what was copied, unchanged since.
    bool unchanged(const struct stat& now) const {
        const auto it = copied_.find({now.st_dev, now.st_ino});
        return it != copied_.end() && it->second.matches(now);
    }

private:
    struct Key {
        dev_t dev;
        ino_t ino;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()(std::uint64_t(k.ino) * 31 + std::uint64_t(k.dev));
        }
    };
    std::unordered_map<Key, Stamp, Hash> copied_;
};

// The folder tree open as `sourceFd` into `dir` as `name`, through a staging
// folder, published when complete. With `record` (a move) owners are kept,
// access times left alone, everything copied is noted, and the copy is made
// durable before it is published.
Result copyTree(int sourceFd, const struct stat& st, const std::string& source, int dir,
                const std::string& name, const std::string& dest, Tracker& t, TreeRecord* record);
// Removes from the folder `name` in `parent` what `record` holds unchanged,
// the folders once empty. What stays (changed, added, not removable) is
// appended to `kept`; returns the first error of a removal, 0 if none failed.
int removeCopied(int parent, const std::string& name, const TreeRecord& record,
                 std::vector<std::string>& kept);
// The entries of an open folder, read through a descriptor of its own.
class Entries {
public:
    explicit Entries(int dir);
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;
    ~Entries();
    explicit operator bool() const { return d_ != nullptr; }
    // The next name, or null at the end (errno then tells whether it failed).
    const char* next();

private:
    DIR* d_ = nullptr;
};

// The names in an open folder, read whole before anything in it changes.
bool readNames(int dir, std::vector<std::string>& names);
// Made, opened and locked (flock) under a new staging name in `dir`.
Result makeStaging(int dir, bool folder, Fd& fd, std::string& name);
// Whether the open folder `dir` is the folder (dev, ino) or lies below it.
bool inside(int dir, const struct stat& folder);

} // namespace fileops::detail
