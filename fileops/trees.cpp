// Whole folder trees: counted first, built in a staging folder, published by
// one rename; for a move, the source taken away afterwards item by item.
// Hard links within a tree stay hard links in its copy.
#include "fileops/trees.h"
#include "fileops/contents.h"
#include "fileops/removal.h"
#include "fileops/staging.h"
#include "fileops/walk.h"

#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>

#include <fcntl.h>

namespace fileops::detail {
namespace {

class TreeCopy {
public:
    TreeCopy(const std::string& source, Tracker& t, TreeRecord* record, const FolderChain& out)
        : source_(source), t_(t), record_(record), out_(out) {}

    // A folder's own attributes, once everything in it is complete.
    Result finish(int from, int to, const struct stat& st, const std::string& rel) {
        Result r = copyUserAttributes(from, to);
        if (r) r = setAttributes(to, st, move());
        if (!r) return failure(r.error, rel);
        if (record_) record_->note(st);
        return {};
    }

    Result file(int from, const std::string& name, const struct stat& seen, int to,
                const std::string& at) {
        // A further name of a file already copied becomes a further name of its copy.
        if (seen.st_nlink > 1) {
            const auto it = linked_.find(keyOf(seen));
            if (it != linked_.end() &&
                ::linkat(out_.topFd(), it->second.c_str(), to, name.c_str(), 0) == 0) {
                if (record_) record_->note(seen);
                return {};
            }
        }
        Fd in;
        struct stat st;
        if (Result r = openSource(from, name.c_str(), seen, false, move(), in, st); !r)
            return failure(r.error, at);
        const Fd out(
            ::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out) return lastError(at);
        if (Result r = copyFileData(in.get(), out.get(), st, t_, source_ + "/" + at, move()); !r)
            return r.error == ECANCELED ? r : failure(r.error, at);
        if (record_) record_->note(st);
        if (st.st_nlink > 1) linked_.emplace(keyOf(st), at);
        return {};
    }

    Result link(int from, const std::string& name, const struct stat& st, int to,
                const std::string& at) {
        std::string target;
        if (!readLink(from, name, st, target)) return lastError(at);
        if (const int error = makeLink(target, to, name.c_str(), st, move()))
            return failure(error, at);
        if (record_) record_->note(st);
        return {};
    }

private:
    bool move() const { return record_ != nullptr; }

    const std::string& source_;
    Tracker& t_;
    TreeRecord* record_;
    const FolderChain& out_;
    // Files with more than one name, by identity: where the first was copied.
    std::unordered_map<InodeKey, std::string, InodeHash> linked_;
};

// Removes a file the move copied. A file of several names is one file: the
// removal of one name moves its change time on, which is then what its
// other names are compared with.
int removeRecorded(int dir, const std::string& name, const struct stat& seen, TreeRecord& record) {
    if (!S_ISREG(seen.st_mode) || seen.st_nlink < 2)
        return ::unlinkat(dir, name.c_str(), 0) == 0 ? 0 : errno;
    const Fd held(::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (::unlinkat(dir, name.c_str(), 0) != 0) return errno;
    struct stat after;
    if (held && ::fstat(held.get(), &after) == 0 && sameInode(after, seen) &&
        after.st_size == seen.st_size && sameTime(after.st_mtim, seen.st_mtim))
        record.note(after);
    return 0;
}

} // namespace

Result countTree(int dir, CountFor purpose, Totals& totals, Tracker& t) {
    const bool move = purpose == CountFor::Move;
    if (move && ::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0) return lastError();
    Walk walk;
    if (Result r = walk.start(Fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))); !r)
        return r;
    FolderChain& at = walk.chain();
    std::set<InodeKey> linked; // a file of several names is copied once
    for (;;) {
        if (t.cancelled()) return failure(ECANCELED);
        const std::string* next = walk.next();
        if (!next) {
            if (at.depth() == 0) return {};
            if (Result r = walk.up(); !r) return failure(r.error, at.rel());
            continue;
        }
        const std::string name = *next;
        struct stat st;
        if (::fstatat(at.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone meanwhile
            return lastError(below(at.rel(), name));
        }
        ++totals.items;
        // A removal stops at another file system; nothing of it is counted.
        if (S_ISDIR(st.st_mode) && purpose == CountFor::Removal && st.st_dev != at.st().st_dev)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (Result r = walk.down(name); !r) return r;
            if (move && ::faccessat(at.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0)
                return lastError(at.rel());
        } else if (S_ISREG(st.st_mode)) {
            if (st.st_nlink < 2 || linked.insert(keyOf(st)).second)
                totals.bytes += static_cast<std::uint64_t>(st.st_size);
        } else if (!S_ISLNK(st.st_mode) && purpose != CountFor::Removal) {
            return failure(SpecialFile, below(at.rel(), name));
        }
    }
}

Result copyTree(int sourceFd, const std::string& source, int dir, Naming& naming,
                const std::string& folder, Tracker& t, TreeRecord* record, struct stat& made) {
    Staging staging(dir);
    Fd item;
    if (Result r = staging.folder(item); !r) return r;
    FolderChain out;
    if (Result r = out.start(std::move(item)); !r) return r;
    Walk walk;
    if (Result r = walk.start(Fd(::openat(sourceFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))); !r)
        return r;
    FolderChain& in = walk.chain();
    TreeCopy copy(source, t, record, out);
    for (;;) {
        if (t.cancelled()) return failure(ECANCELED);
        const std::string* next = walk.next();
        if (!next) {
            // Its attributes may shut us out of it: the way back up is opened first.
            if (Result r = out.parentReady(); !r) return failure(r.error, in.rel());
            if (Result r = copy.finish(in.fd(), out.fd(), in.st(), in.rel()); !r) return r;
            if (in.depth() == 0) break;
            if (Result r = out.up(); !r) return failure(r.error, in.rel());
            if (Result r = walk.up(); !r) return failure(r.error, in.rel());
            t.addItem();
            continue;
        }
        const std::string name = *next;
        const std::string at = below(in.rel(), name);
        struct stat st;
        if (::fstatat(in.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone meanwhile: nothing to copy
            return lastError(at);
        }
        if (S_ISDIR(st.st_mode)) {
            if (Result r = walk.down(name); !r) return r;
            if (::mkdirat(out.fd(), name.c_str(), 0700) != 0) return lastError(at);
            if (Result r = out.down(name); !r) return failure(r.error, at);
            continue;
        }
        Result r;
        if (S_ISREG(st.st_mode))
            r = copy.file(in.fd(), name, st, out.fd(), at);
        else if (S_ISLNK(st.st_mode))
            r = copy.link(in.fd(), name, st, out.fd(), at);
        else
            r = failure(SpecialFile, at);
        if (!r) return r;
        t.addItem();
    }

    // Before a move removes anything, the whole copy is on the disk.
    if (record && ::syncfs(out.topFd()) != 0) return lastError();
    // Moving a folder to another parent takes write access to it (its "..").
    const mode_t mode = in.st().st_mode & 07777;
    const bool shut = !(mode & S_IWUSR);
    if (shut && ::fchmod(out.topFd(), mode | S_IWUSR) != 0) return lastError();
    if (t.cancelled()) return failure(ECANCELED);
    if (t.seam().beforeCommit) t.seam().beforeCommit(destinationPath(folder, naming.name()));
    if (::fstat(out.topFd(), &made) != 0) return lastError();
    if (Result r = staging.publish(naming, t.seam()); !r) return r;
    if (shut) std::ignore = ::fchmod(out.topFd(), mode);
    if (record && syncFolder(dir, out.topFd()) != 0) {
        const Result r = lastError();
        withdraw(dir, naming.name(), made);
        return r;
    }
    t.addItem();
    return {};
}

int removeCopied(int parent, const std::string& name, TreeRecord& record,
                 std::vector<std::string>& kept) {
    struct stat st, now;
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return SourceGone;
        kept.push_back({});
        return errno;
    }
    if (!record.unchanged(st)) {
        kept.push_back({});
        return 0;
    }
    Walk walk;
    Fd top = openSubfolder(parent, name.c_str());
    if (top && (::fstat(top.get(), &now) != 0 || !sameInode(now, st))) { // replaced meanwhile
        kept.push_back({});
        return 0;
    }
    if (Result r = walk.start(std::move(top)); !r) {
        kept.push_back({});
        return r.error;
    }
    FolderChain& at = walk.chain();
    // How much was kept before each folder of the way down was entered.
    std::vector<size_t> keptBefore{kept.size()};
    int error = 0;
    const auto note = [&error](int e) {
        if (!error) error = e;
    };
    for (;;) {
        const std::string* next = walk.next();
        if (!next) {
            const size_t before = keptBefore.back();
            keptBefore.pop_back();
            const std::string rel = at.rel();
            const std::string own = at.depth() == 0 ? name : at.name();
            if (at.depth() > 0) {
                if (Result r = walk.up(); !r) { // the tree was moved away meanwhile
                    note(r.error);
                    kept.push_back(rel);
                    return error;
                }
            }
            const int dir = keptBefore.empty() ? parent : at.fd();
            if (::unlinkat(dir, own.c_str(), AT_REMOVEDIR) != 0) {
                const int e = errno;
                if (kept.size() == before)
                    kept.push_back(rel); // something came in after it was read
                if (e != ENOTEMPTY && e != EEXIST) note(e);
            }
            if (keptBefore.empty()) return error;
            continue;
        }
        const std::string entry = *next;
        const std::string rel = below(at.rel(), entry);
        struct stat e;
        if (::fstatat(at.fd(), entry.c_str(), &e, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            note(errno);
            kept.push_back(rel);
        } else if (!record.unchanged(e)) {
            kept.push_back(rel); // changed or added since it was copied
        } else if (S_ISDIR(e.st_mode)) {
            if (Result r = walk.down(entry); !r) {
                note(r.error);
                kept.push_back(rel);
            } else if (!sameInode(at.st(), e)) { // replaced meanwhile
                std::ignore = walk.up();
                kept.push_back(rel);
            } else {
                keptBefore.push_back(kept.size());
            }
        } else if (const int failed = removeRecorded(at.fd(), entry, e, record)) {
            note(failed);
            kept.push_back(rel);
        }
    }
}

} // namespace fileops::detail
