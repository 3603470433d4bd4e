#pragma once
// What the core's operations share: descriptors, progress, the one rename
// that never replaces, staging, walking a tree, the copying of one file or
// link, and removal.
#include "fileops/fileops.h"

#include <cerrno>
#include <chrono>
#include <memory>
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
// A sub-folder opened without following a link.
Fd openSubfolder(int dir, const char* name);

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

// Staging: where a copy is built before it gets its name in the destination
// folder. A file is an unnamed one where the disk has them; anything else is
// built under the name "item" in a staging folder: hidden, owner-only, named
// ".tarvidon-staging-" and 16 hex digits, and holding before anything else
// its mark, a file naming that very folder's device and inode, locked while
// the operation runs. Only such a folder is ever taken for one a killed run
// left. Whatever is not published goes with the Staging.
class Staging {
public:
    explicit Staging(int dir) : dir_(dir) {}
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging();
    static constexpr const char* Item = "item";
    // A file to write the copy into, open as fileFd().
    Result file(const Seam& seam);
    int fileFd() const { return file_.get(); }
    // A folder to build the copy in, owner-only until it is complete; `item` is it, open.
    Result folder(Fd& item);
    // Gives the copy its final name in the destination folder, never
    // replacing anything, going on to the next name while one is taken.
    Result publish(Naming& naming, const Seam& seam);

private:
    Result makeFolder();

    int dir_;
    Fd file_, folder_, mark_;
    std::string name_; // of the staging folder, once made
};
// Removes what killed runs left in `dir`: marked staging folders no one holds.
void tidy(int dir);

// Opens the regular file `name` in `dir` for copying, as the look `seen`
// just before found it: nothing but a regular file is opened (opening a
// device or a pipe can itself do something), without blocking, and for a
// move without touching its access time. `st` is then the file opened.
Result openSource(int dir, const char* name, const struct stat& seen, bool follow, bool move,
                  Fd& fd, struct stat& st);
// A link made anew as `name` in `dir`, pointing to `target`, with the times
// of `st` (the link copied) and for a move its owner. It is made under its
// final name at once, which never replaces anything (EEXIST) and is never
// half made. 0, or the errno.
int makeLink(const std::string& target, int dir, const char* name, const struct stat& st,
             bool keepOwner);
// The contents of the open regular file `in` into `out`, to its end; holes
// stay holes. Checks the cancel flag between chunks.
Result copyContents(int in, int out, const struct stat& st, Tracker& t, const std::string& source);
// user.* extended attributes; a destination without them takes none.
Result copyUserAttributes(int in, int out);
// Owner (for a move, where permitted), permission bits and times, last.
Result setAttributes(int out, const struct stat& st, bool keepOwner);
// All of a regular file into its copy: the contents, then the attributes.
Result copyFileData(int in, int out, const struct stat& st, Tracker& t, const std::string& source,
                    bool keepOwner);

// The folders from the top of a walk down to where it is. However deep it
// goes, only the top and the deepest few stay open; a folder closed on the
// way down is opened again through ".." of the one below it when the walk
// comes back, and must be the very folder it was.
class FolderChain {
public:
    // The top, opened by the caller.
    Result start(Fd top);
    int fd() const { return levels_.back().fd.get(); }
    int topFd() const { return levels_.front().fd.get(); }
    const struct stat& st() const { return levels_.back().st; }
    size_t depth() const { return levels_.size() - 1; }
    // The name of the deepest folder in its parent ("" at the top).
    const std::string& name() const { return levels_.back().name; }
    // Where the walk is, below the top ("a/b").
    const std::string& rel() const { return rel_; }
    // Opens `name` below the deepest folder (not following a link).
    Result down(const std::string& name);
    // Makes sure the parent of the deepest folder is open.
    Result parentReady();
    // Back to the parent, which is open again.
    Result up();

private:
    struct Level {
        Fd fd;
        struct stat st;
        std::string name;
    };
    std::vector<Level> levels_;
    std::string rel_;
};

// A depth-first walk below an open folder: each folder's names are read
// whole when it is entered, so its descriptor may be closed meanwhile.
class Walk {
public:
    Result start(Fd top);
    FolderChain& chain() { return chain_; }
    // The next name in the deepest folder, or null at its end.
    const std::string* next();
    Result down(const std::string& name);
    Result up();

private:
    struct Names {
        std::vector<std::string> names;
        size_t next = 0;
    };
    Result readAll();

    FolderChain chain_;
    std::vector<Names> names_;
};

// Removes what the open folder `top` holds, depth first, never following a
// link. `own`: a staging folder of ours, whose folders may already have been
// given modes that keep us out; best effort, nothing stops it. Otherwise a
// folder of another file system stops it (EXDEV) as does the first item that
// cannot go; `where` names it. Each item removed is counted in `t`.
int removeContents(Fd top, bool own, Tracker* t, std::string& where);
// Removes an item this process made (a file, or a folder with all it holds,
// whatever modes its folders were given); best effort.
void removeOwn(int parent, const char* name);
// Takes back what this operation published as `name` in `dir`, if what
// stands there is still it (`made`); best effort.
void withdraw(int dir, const std::string& name, const struct stat& made);

// What a move copied, by identity, for the removal afterwards.
class TreeRecord {
public:
    void note(const struct stat& st) { copied_[keyOf(st)] = AsRead::of(st); }
    // Whether what stands there now is what was copied, unchanged since.
    bool unchanged(const struct stat& now) const {
        const auto it = copied_.find(keyOf(now));
        return it != copied_.end() && it->second.matches(now);
    }

private:
    std::unordered_map<InodeKey, AsRead, InodeHash> copied_;
};

struct Totals {
    std::uint64_t bytes = 0, items = 0;
};
// Counts what is below the open folder `dir`. For a copy it refuses at once
// what could never be copied (a special file), for a move also a folder
// whose entries cannot be removed; for a removal it refuses nothing.
enum class CountFor { Copy, Move, Removal };
Result countTree(int dir, CountFor purpose, Totals& totals, Tracker& t);
// The folder tree open as `sourceFd` into `dir`, built in a staging folder
// and published when complete under the name `naming` gives. With `record`
// (a move) owners are kept, access times left alone, everything copied is
// noted, and the copy is made durable before it is published. `made` is the
// published folder.
Result copyTree(int sourceFd, const std::string& source, int dir, Naming& naming,
                const std::string& folder, Tracker& t, TreeRecord* record, struct stat& made);
// Removes from the folder `name` in `parent` what `record` holds unchanged,
// the folders once empty. What stays (changed, added, not removable) is
// appended to `kept`; returns the first error of a removal, 0 if none failed,
// SourceGone when the folder itself is no longer there.
int removeCopied(int parent, const std::string& name, TreeRecord& record,
                 std::vector<std::string>& kept);

// The names in an open folder, read whole before anything in it changes.
bool readNames(int dir, std::vector<std::string>& names);
// The target of the link `name` in `dir`, which `st` describes; false (and
// errno) when it cannot be read.
bool readLink(int dir, const std::string& name, const struct stat& st, std::string& target);
// Whether the open folder `dir` is the folder (dev, ino) or lies below it.
bool inside(int dir, const struct stat& folder);

} // namespace fileops::detail
