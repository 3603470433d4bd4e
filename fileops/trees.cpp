// Whole folder trees: counted first, built in a staging folder, published by
// one rename; for a move, the source taken away afterwards item by item.
#include "fileops/internal.h"

#include <cstring>
#include <tuple>

#include <dirent.h>
#include <fcntl.h>

namespace fileops::detail {
namespace {

Fd openSubfolder(int dir, const char* name) {
    return Fd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

struct Totals {
    std::uint64_t bytes = 0, items = 0;
};

// Counts what is below `dir`, refusing at once what could never be copied (a
// special file) and, for a move, a folder whose entries cannot be removed.
Result count(int dir, const std::string& rel, bool move, Totals& totals, Tracker& t) {
    if (move && ::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0) return lastError(rel);
    Entries entries(dir);
    if (!entries) return lastError(rel);
    while (const char* name = entries.next()) {
        if (t.cancelled()) return failure(ECANCELED);
        struct stat st;
        if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone meanwhile
            return lastError(below(rel, name));
        }
        ++totals.items;
        if (S_ISDIR(st.st_mode)) {
            const Fd sub = openSubfolder(dir, name);
            if (!sub) return lastError(below(rel, name));
            if (Result r = count(sub.get(), below(rel, name), move, totals, t); !r) return r;
        } else if (S_ISREG(st.st_mode)) {
            totals.bytes += static_cast<std::uint64_t>(st.st_size);
        } else if (!S_ISLNK(st.st_mode)) {
            return failure(SpecialFile, below(rel, name));
        }
    }
    if (errno != 0) return lastError(rel);
    return {};
}

class TreeCopy {
public:
    TreeCopy(const std::string& source, Tracker& t, TreeRecord* record)
        : source_(source), t_(t), record_(record) {}

    // Everything below `from` into the (staging) folder `to`.
    Result folder(int from, int to, const std::string& rel) {
        Entries entries(from);
        if (!entries) return lastError(rel);
        while (const char* name = entries.next()) {
            if (t_.cancelled()) return failure(ECANCELED);
            const std::string at = below(rel, name);
            struct stat st;
            if (::fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue; // gone meanwhile: nothing to copy
                return lastError(at);
            }
            Result r;
            if (S_ISDIR(st.st_mode))
                r = subfolder(from, name, to, at);
            else if (S_ISREG(st.st_mode))
                r = file(from, name, to, at);
            else if (S_ISLNK(st.st_mode))
                r = link(from, name, st, to, at);
            else
                r = failure(SpecialFile, at);
            if (!r) return r;
            t_.addItem();
        }
        if (errno != 0) return lastError(rel);
        return {};
    }

    // A folder's own attributes, once everything in it is complete.
    Result finish(int from, int to, const struct stat& st, const std::string& rel) {
        Result r = copyUserAttributes(from, to);
        if (r) r = setAttributes(to, st, move());
        if (!r) return failure(r.error, rel);
        if (record_) record_->note(st);
        return {};
    }

private:
    bool move() const { return record_ != nullptr; }

    Result subfolder(int from, const char* name, int to, const std::string& at) {
        const Fd in = openSubfolder(from, name);
        struct stat st;
        if (!in || ::fstat(in.get(), &st) != 0) return lastError(at);
        // Owner-only while it is filled, so that a read-only source folder can be.
        if (::mkdirat(to, name, 0700) != 0) return lastError(at);
        const Fd out = openSubfolder(to, name);
        if (!out) return lastError(at);
        if (Result r = folder(in.get(), out.get(), at); !r) return r;
        return finish(in.get(), out.get(), st, at);
    }

    Result file(int from, const char* name, int to, const std::string& at) {
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Fd in(::openat(from, name, flags | (move() ? O_NOATIME : 0)));
        if (!in && move() && errno == EPERM) in.reset(::openat(from, name, flags));
        struct stat st;
        if (!in || ::fstat(in.get(), &st) != 0) return lastError(at);
        if (!S_ISREG(st.st_mode)) return failure(SpecialFile, at);
        ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
        const Fd out(
            ::openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out) return lastError(at);
        Result r = copyContents(in.get(), out.get(), st, t_, source_ + "/" + at);
        if (r) r = copyUserAttributes(in.get(), out.get());
        if (r) r = setAttributes(out.get(), st, move());
        if (!r) return r.error == ECANCELED ? r : failure(r.error, at);
        if (record_) record_->note(st);
        return {};
    }

    Result link(int from, const char* name, const struct stat& st, int to, const std::string& at) {
        std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlinkat(from, name, target.data(), target.size());
            if (n < 0) return lastError(at);
            if (static_cast<size_t>(n) < target.size()) {
                target.resize(static_cast<size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (::symlinkat(target.c_str(), to, name) != 0) return lastError(at);
        if (move()) std::ignore = ::fchownat(to, name, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        std::ignore = ::utimensat(to, name, times, AT_SYMLINK_NOFOLLOW);
        if (record_) record_->note(st);
        return {};
    }

    const std::string& source_;
    Tracker& t_;
    TreeRecord* record_;
};

// The staging folder: removed with all it holds unless published.
class Staging {
public:
    explicit Staging(int dir) : dir_(dir) {}
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging() {
        if (!name_.empty()) removeOwnTree(dir_, name_.c_str());
    }
    Result make() { return makeStaging(dir_, true, fd_, name_); }
    int fd() const { return fd_.get(); }
    Result publish(const std::string& name, const Seam& seam) {
        if (const int error = renameNoReplace(dir_, name_.c_str(), dir_, name.c_str(), seam))
            return failure(error);
        name_.clear();
        return {};
    }

private:
    int dir_;
    Fd fd_;
    std::string name_;
};

} // namespace

Result copyTree(int sourceFd, const struct stat& st, const std::string& source, int dir,
                const std::string& name, const std::string& dest, Tracker& t, TreeRecord* record) {
    Totals totals;
    if (Result r = count(sourceFd, {}, record != nullptr, totals, t); !r) return r;
    t.start(totals.bytes, totals.items + 1);

    Staging staging(dir);
    if (Result r = staging.make(); !r) return r;
    TreeCopy copy(source, t, record);
    if (Result r = copy.folder(sourceFd, staging.fd(), {}); !r) return r;
    if (Result r = copy.finish(sourceFd, staging.fd(), st, {}); !r) return r;
    // Before a move removes anything, the whole copy is on the disk.
    if (record && ::syncfs(staging.fd()) != 0) return lastError();
    if (t.cancelled()) return failure(ECANCELED);
    if (t.seam().beforeCommit) t.seam().beforeCommit(dest);
    struct stat made;
    if (::fstat(staging.fd(), &made) != 0) return lastError();
    if (Result r = staging.publish(name, t.seam()); !r) return r;
    if (record && ::fsync(dir) != 0) {
        const Result r = lastError();
        struct stat now;
        if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(now, made))
            removeOwnTree(dir, name.c_str());
        return r;
    }
    t.addItem();
    return {};
}

namespace {

int removeFolder(int parent, const char* name, const std::string& rel, const TreeRecord& record,
                 std::vector<std::string>& kept) {
    struct stat st, now;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !record.unchanged(st)) {
        kept.push_back(rel);
        return 0;
    }
    const Fd dir = openSubfolder(parent, name);
    std::vector<std::string> names;
    if (!dir || ::fstat(dir.get(), &now) != 0 || !readNames(dir.get(), names)) {
        const int error = errno ? errno : EIO;
        kept.push_back(rel);
        return error;
    }
    if (!sameInode(now, st)) { // replaced meanwhile
        kept.push_back(rel);
        return 0;
    }
    const size_t before = kept.size();
    int error = 0;
    for (const std::string& entry : names) {
        const std::string at = below(rel, entry.c_str());
        struct stat e;
        if (::fstatat(dir.get(), entry.c_str(), &e, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            if (!error) error = errno;
            kept.push_back(at);
        } else if (!record.unchanged(e)) {
            kept.push_back(at); // changed or added since it was copied
        } else if (S_ISDIR(e.st_mode)) {
            const int sub = removeFolder(dir.get(), entry.c_str(), at, record, kept);
            if (!error) error = sub;
        } else if (::unlinkat(dir.get(), entry.c_str(), 0) != 0) {
            if (!error) error = errno;
            kept.push_back(at);
        }
    }
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0) {
        const int e = errno;
        if (kept.size() == before) kept.push_back(rel); // something came in after it was read
        if (e != ENOTEMPTY && e != EEXIST && !error) error = e;
    }
    return error;
}

} // namespace

int removeCopied(int parent, const std::string& name, const TreeRecord& record,
                 std::vector<std::string>& kept) {
    return removeFolder(parent, name.c_str(), {}, record, kept);
}

} // namespace fileops::detail
