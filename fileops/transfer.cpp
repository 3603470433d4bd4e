// Copy and move: a batch of items into one folder (a single copy or move
// is a batch of one), every item counted first, then done one by one.
#include "fileops/contents.h"
#include "fileops/removal.h"
#include "fileops/staging.h"
#include "fileops/trees.h"

#include <algorithm>
#include <tuple>

#include <fcntl.h>

namespace fileops {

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

} // namespace fileops
