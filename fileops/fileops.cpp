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
    if (!fd && errno == EACCES) fd.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd ? Result{} : lastError();
}

int syncFolder(int dir, int onSameDisk) {
    if (::fsync(dir) == 0) return 0;
    if (errno != EBADF) return errno;
    return ::syncfs(onSameDisk) == 0 ? 0 : errno; // opened for its names only
}

Result checkFree(int dir, const std::string& name) {
    if (name.empty() || name == "." || name == "..") return failure(EEXIST);
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return failure(EEXIST);
    return errno == ENOENT ? Result{} : lastError();
}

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
    name_ = batch_->rename(first_, folder_, ++n_);
    return !name_.empty();
}

AsRead AsRead::of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_mode & S_IFMT, st.st_size, st.st_mtim, st.st_ctim};
}

bool AsRead::matches(const struct stat& st) const {
    if (st.st_dev != dev || st.st_ino != ino || (st.st_mode & S_IFMT) != type) return false;
    if (S_ISDIR(st.st_mode)) return true;
    return st.st_size == size && sameTime(st.st_mtim, mtime) && sameTime(st.st_ctim, ctime);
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
            if (::fstatat(toDir, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(now, st))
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
        if (::fstatat(toDir, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(now, claim) &&
            now.st_size == 0)
            ::unlinkat(toDir, to, 0);
    }
    return error == ENOTEMPTY ? EEXIST : error;
}

bool readLink(int dir, const std::string& name, const struct stat& st, std::string& target) {
    // The size a link reports may be short (/proc) or grow meanwhile.
    target.assign(static_cast<size_t>(st.st_size) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(dir, name.c_str(), target.data(), target.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return true;
        }
        target.resize(target.size() * 2);
    }
}

bool inside(int dir, const struct stat& folder) {
    Fd at(::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (int depth = 0; at && depth < 4096; ++depth) {
        struct stat st, upSt;
        if (::fstat(at.get(), &st) != 0) return false;
        if (sameInode(st, folder)) return true;
        Fd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!up || ::fstat(up.get(), &upSt) != 0) return false;
        if (sameInode(upSt, st)) return false; // the root
        at = std::move(up);
    }
    return false;
}

} // namespace detail

using namespace detail;

namespace {

// One item of a batch as the count found it.
struct Planned {
    const Item* item;
    std::string name;    // its own name at the source
    Fd from;             // the folder it lies in, open only while it is looked at or done
    struct stat st;      // the item itself (what a followed link points to)
    bool follow = false; // a link copied as what it points to
    bool across = false; // a move that copies
    Totals totals;
};

class Transfer {
public:
    Transfer(const Batch& batch, Tracker& t) : b_(batch), t_(t) {}

    BatchResult run() {
        BatchResult out;
        if (Result r = checkPath(b_.folder); !r) return failed(out, r, 0);
        if (Result r = openFolder(b_.folder, dir_); !r) return failed(out, r, 0);
        if (::fstat(dir_.get(), &dirSt_) != 0) return failed(out, lastError(), 0);

        // Everything is looked at and counted before anything is done.
        std::vector<Planned> plan(b_.items.size());
        Totals all;
        for (size_t i = 0; i < plan.size(); ++i) {
            const Result r = look(b_.items[i], plan[i]);
            plan[i].from.reset(); // no descriptor held per item: a batch may have thousands
            if (!r) return failed(out, r, i);
            all.bytes += plan[i].totals.bytes;
            all.items += plan[i].totals.items;
        }
        t_.start(all.bytes, all.items);
        // What killed runs left goes first, once: it could hold the names wanted.
        if (std::any_of(plan.begin(), plan.end(),
                        [this](const Planned& p) { return !b_.move || p.across; }))
            tidy(dir_.get());
        for (size_t i = 0; i < plan.size(); ++i) {
            std::string placed;
            Result r = one(plan[i], placed);
            plan[i].from.reset();
            if (!placed.empty()) out.placed.push_back(destinationPath(b_.folder, placed));
            if (!r) return failed(out, r, i);
        }
        t_.finish();
        return out;
    }

private:
    static BatchResult& failed(BatchResult& out, Result r, size_t index) {
        out.result = std::move(r);
        out.index = index;
        return out;
    }

    // Opens the item's folder and looks at the item, as it is now.
    Result open(Planned& p) {
        const auto [parent, name] = splitPath(p.item->source);
        p.name = name;
        if (Result r = openFolder(parent, p.from); !r) return r;
        if (::fstatat(p.from.get(), name.c_str(), &p.st, AT_SYMLINK_NOFOLLOW) != 0)
            return lastError();
        p.follow = !b_.move && p.item->followLink && S_ISLNK(p.st.st_mode);
        if (p.follow && ::fstatat(p.from.get(), name.c_str(), &p.st, 0) != 0) return lastError();
        const mode_t type = p.st.st_mode & S_IFMT;
        if (type != S_IFREG && type != S_IFDIR && type != S_IFLNK) return failure(SpecialFile);
        if (type == S_IFDIR && inside(dir_.get(), p.st)) return failure(IntoItself);
        p.across = b_.move && p.st.st_dev != dirSt_.st_dev;
        return {};
    }

    Result look(const Item& item, Planned& p) {
        p.item = &item;
        if (Result r = checkPath(item.source); !r) return r;
        if (Result r = open(p); !r) return r;
        if (b_.move && !p.across) {
            p.totals = {0, 1}; // a rename
            return {};
        }
        return count(p);
    }

    Result count(Planned& p) {
        // Spare a long copy that could never be completed by removing the source.
        if (p.across && ::faccessat(p.from.get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
            return lastError();
        p.totals = {0, 1};
        if (S_ISREG(p.st.st_mode)) p.totals.bytes = static_cast<std::uint64_t>(p.st.st_size);
        if (!S_ISDIR(p.st.st_mode)) return {};
        const Fd in = openItemFolder(p);
        if (!in) return lastError();
        return countTree(in.get(), b_.move ? CountFor::Move : CountFor::Copy, p.totals, t_);
    }

    Fd openItemFolder(const Planned& p) const {
        return Fd(::openat(p.from.get(), p.name.c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC | (p.follow ? 0 : O_NOFOLLOW)));
    }

    Result one(Planned& p, std::string& placed) {
        if (t_.cancelled()) return failure(ECANCELED);
        // Looked at again: much may have happened to it since it was counted.
        if (Result r = open(p); !r) return r;
        const std::string wanted = p.item->name.empty() ? p.name : p.item->name;
        Naming naming(wanted, S_ISDIR(p.st.st_mode), &b_);
        if (b_.move && !p.across) {
            if (Result r = rename(p, naming, placed); r.error != EXDEV) return r;
            // One file system under two mounts: copied after all.
            p.across = true;
            const Totals before = p.totals;
            if (Result r = count(p); !r) return r;
            t_.grow(p.totals.bytes, p.totals.items - before.items);
        }
        if (Result r = naming.firstFree(dir_.get()); !r) return r;
        return b_.move ? moveAcross(p, naming, placed) : copy(p, naming, placed);
    }

    void beforeCommit(const Naming& naming) const {
        if (t_.seam().beforeCommit)
            t_.seam().beforeCommit(destinationPath(b_.folder, naming.name()));
    }

    Result rename(const Planned& p, Naming& naming, std::string& placed) {
        if (Result r = naming.firstFree(dir_.get()); !r) return r;
        beforeCommit(naming);
        if (t_.cancelled()) return failure(ECANCELED);
        const int error = publishNamed(naming, [&](const std::string& name) {
            return renameNoReplace(p.from.get(), p.name.c_str(), dir_.get(), name.c_str(),
                                   t_.seam());
        });
        if (error) return failure(error);
        placed = naming.name();
        t_.addItem();
        return {};
    }

    Result copy(const Planned& p, Naming& naming, std::string& placed) {
        struct stat made;
        if (S_ISDIR(p.st.st_mode)) {
            const Fd in = openItemFolder(p);
            struct stat st;
            if (!in || ::fstat(in.get(), &st) != 0) return lastError();
            if (!sameInode(st, p.st)) return failure(ENOENT); // replaced since it was counted
            if (Result r = copyTree(in.get(), p.item->source, dir_.get(), naming, b_.folder, t_,
                                    nullptr, made);
                !r)
                return r;
        } else if (Result r = copyFile(p, naming, false, made); !r) {
            return r;
        }
        placed = naming.name();
        return {};
    }

    // A file or a link into the destination folder; a move makes it durable.
    Result copyFile(const Planned& p, Naming& naming, bool move, struct stat& made) {
        if (S_ISLNK(p.st.st_mode)) return copyLink(p, naming, move, made);
        Fd in;
        struct stat st;
        if (Result r = openSource(p.from.get(), p.name.c_str(), p.st, p.follow, move, in, st); !r)
            return r;
        Staging staged(dir_.get());
        if (Result r = staged.file(t_.seam()); !r) return r;
        const int out = staged.fileFd();
        if (Result r = copyFileData(in.get(), out, st, t_, p.item->source, move); !r) return r;
        if (::fstat(out, &made) != 0) return lastError();
        if (move && ::fsync(out) != 0) return lastError();
        if (t_.cancelled()) return failure(ECANCELED);
        beforeCommit(naming);
        if (Result r = staged.publish(naming, t_.seam()); !r) return r;
        if (move && syncFolder(dir_.get(), out) != 0) {
            const Result r = lastError();
            withdraw(dir_.get(), naming.name(), made);
            return r;
        }
        t_.addItem();
        return {};
    }

    Result copyLink(const Planned& p, Naming& naming, bool move, struct stat& made) {
        std::string target;
        if (!readLink(p.from.get(), p.name, p.st, target)) return lastError();
        if (t_.cancelled()) return failure(ECANCELED);
        beforeCommit(naming);
        const int dir = dir_.get();
        if (const int error = publishNamed(naming, [&](const std::string& name) {
                return makeLink(target, dir, name.c_str(), p.st, move);
            }))
            return failure(error);
        if (::fstatat(dir, naming.name().c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0)
            return lastError();
        if (move && ::fsync(dir) != 0 && errno != EBADF) {
            const Result r = lastError();
            withdraw(dir, naming.name(), made);
            return r;
        }
        t_.addItem();
        return {};
    }

    // The move across file systems: a durable copy first, the source last.
    // A copy that arrived is never taken back unless the source is still
    // there as it was read: it may be the only one.
    Result moveAcross(Planned& p, Naming& naming, std::string& placed) {
        const int from = p.from.get();
        const char* name = p.name.c_str();
        if (S_ISDIR(p.st.st_mode)) {
            const Fd in = openItemFolder(p);
            struct stat st, made;
            if (!in || ::fstat(in.get(), &st) != 0) return lastError();
            if (!sameInode(st, p.st)) return failure(ENOENT); // replaced since it was counted
            TreeRecord record;
            if (Result r = copyTree(in.get(), p.item->source, dir_.get(), naming, b_.folder, t_,
                                    &record, made);
                !r)
                return r;
            placed = naming.name();
            Result out;
            if (const int error = removeCopied(from, p.name, record, out.kept))
                out.error = error;
            else if (!out.kept.empty())
                out.error = Changed;
            std::ignore = ::fsync(from);
            return out;
        }
        struct stat made;
        if (Result r = copyFile(p, naming, true, made); !r) return r;
        placed = naming.name();
        // The source goes only if its name still holds the item as it was read.
        struct stat now;
        if (::fstatat(from, name, &now, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return failure(SourceGone);
            Result r = lastError();
            r.kept = {{}};
            return r;
        }
        if (!AsRead::of(p.st).matches(now)) {
            Result r = failure(Changed);
            r.kept = {{}};
            return r;
        }
        if (::unlinkat(from, name, 0) != 0) {
            if (errno == ENOENT) return failure(SourceGone);
            const Result r = lastError();
            // The source is there as it was: the copy is not needed.
            withdraw(dir_.get(), naming.name(), made);
            placed.clear();
            return r;
        }
        // The move is complete; a failed sync here could at worst bring the source back.
        std::ignore = ::fsync(from);
        return {};
    }

    const Batch& b_;
    Tracker& t_;
    Fd dir_;
    struct stat dirSt_ {};
};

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

BatchResult transfer(const Batch& batch, const Options& options) {
    Tracker t(options);
    return Transfer(batch, t).run();
}

namespace {

Result single(const std::string& source, const std::string& dest, const Options& options, bool move,
              bool followLink) {
    if (Result r = checkPath(source); !r) return r;
    if (Result r = checkPath(dest); !r) return r;
    const auto [folder, name] = splitPath(dest);
    Batch batch;
    batch.items = {{source, name, followLink}};
    batch.folder = folder;
    batch.move = move;
    return transfer(batch, options).result;
}

} // namespace

Result copy(const std::string& source, const std::string& dest, const Options& options, Link link) {
    return single(source, dest, options, false, link == Link::Target);
}

Result move(const std::string& source, const std::string& dest, const Options& options) {
    return single(source, dest, options, true, false);
}

Result remove(const std::string& path, const Options& options) {
    if (Result r = checkPath(path); !r) return r;
    Tracker t(options);
    struct stat own;
    if (::lstat(path.c_str(), &own) != 0) return lastError();
    if (S_ISDIR(own.st_mode)) return failure(EISDIR);
    if (!S_ISREG(own.st_mode) && !S_ISLNK(own.st_mode)) return failure(SpecialFile);
    t.start(0, 1);
    if (t.cancelled()) return failure(ECANCELED);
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
    if (t.cancelled()) return failure(ECANCELED);
    if (t.seam().beforeCommit) t.seam().beforeCommit(newPath);
    if (const int error =
            renameNoReplace(AT_FDCWD, path.c_str(), AT_FDCWD, newPath.c_str(), t.seam()))
        return failure(error);
    t.addItem();
    t.finish();
    return {};
}

} // namespace fileops
