// The move into a freedesktop Trash: which Trash, its folders, the name
// reserved by the info file, then one rename that replaces nothing. A top
// folder's Trash is opened one folder below the other without following a
// link, each checked, and everything after is done relative to those
// descriptors: a folder swapped in meanwhile cannot redirect anything.
#include "fileops/common.h"

#include <climits>
#include <cstdlib>

#include <fcntl.h>

namespace fileops {
namespace detail {
namespace {

// mkdir -p, owner-only for what it makes.
int makeFolders(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const auto [up, name] = splitPath(path);
    if (up != path && !up.empty())
        if (const int error = makeFolders(up)) return error;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// The folder `name` in `dir`, made owner-only where missing. `own`: it must
// be a real folder (not a link), ours, and writable by no one else.
int openIn(int dir, const char* name, bool own, Fd& fd) {
    if (::mkdirat(dir, name, 0700) != 0 && errno != EEXIST) return errno;
    fd.reset(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (own ? O_NOFOLLOW : 0)));
    if (!fd) return errno == ELOOP ? EACCES : errno;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (own && (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)))) return EACCES;
    return 0;
}

// A Trash, open: its folder and the two inside.
struct TrashFolders {
    std::string path;
    Fd files, info;
};

int openTrash(int dir, bool own, TrashFolders& trash) {
    if (const int error = openIn(dir, "files", own, trash.files)) return error;
    return openIn(dir, "info", own, trash.info);
}

// $topdir/.Trash/$uid where an administrator made .Trash (a sticky folder of
// root's, not a link: anyone else owning it could take our entries away),
// else $topdir/.Trash-$uid. 0, or why neither can be had.
int topdirTrash(const std::string& topdir, const struct stat& item, TrashFolders& trash) {
    Fd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!top || ::fstat(top.get(), &st) != 0) return errno;
    if (st.st_dev != item.st_dev) return EXDEV;
    const uid_t me = ::geteuid();
    const std::string uid = std::to_string(me);
    const std::string at = topdir == "/" ? std::string() : topdir;
    Fd shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (shared && ::fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX) &&
        (st.st_uid == 0 || st.st_uid == me)) {
        Fd mine;
        if (openIn(shared.get(), uid.c_str(), true, mine) == 0 &&
            openTrash(mine.get(), true, trash) == 0) {
            trash.path = at + "/.Trash/" + uid;
            return 0;
        }
    }
    Fd mine;
    const std::string name = ".Trash-" + uid;
    if (const int error = openIn(top.get(), name.c_str(), true, mine)) return error;
    trash.path = at + "/" + name;
    return openTrash(mine.get(), true, trash);
}

// The top folder of the file system `dev` that holds `folder` (resolved).
std::string topFolder(const std::string& folder, dev_t dev) {
    std::string at = folder;
    while (at != "/") {
        const std::string up = splitPath(at).first;
        struct stat st;
        if (up.empty() || ::stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
        at = up;
    }
    return at;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

Result writeInfo(int dir, const std::string& name, const std::string& text) {
    const int fd =
        ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return lastError();
    int error = 0;
    for (size_t done = 0; done < text.size() && !error;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && !error) error = errno;
    if (!error) return {};
    ::unlinkat(dir, name.c_str(), 0);
    return failure(error);
}

} // namespace
} // namespace detail

using namespace detail;

Result moveToTrash(const TrashRequest& request, Trashed& trashed, const Options& options) {
    const std::string& path = request.path;
    if (Result r = checkPath(path); !r) return r;
    Tracker t(options);
    const auto [parent, name] = splitPath(path);
    if (name.empty() || name == "." || name == "..") return failure(EINVAL);
    const std::string folder = resolved(parent);
    if (folder.empty()) return lastError();
    Fd from(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!from) return lastError();
    if (::fstatat(from.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    const std::string real = joined(folder, name);

    // The home Trash serves its own file system (judged by the nearest folder
    // of its path that exists); anything else goes to its top folder's Trash.
    TrashFolders trash;
    std::string topdir;
    bool homeDisk = false;
    if (!request.homeTrash.empty() && request.homeTrash.front() == '/') {
        std::string probe = request.homeTrash;
        struct stat home {};
        while (::stat(probe.c_str(), &home) != 0 && probe != "/")
            probe = splitPath(probe).first;
        homeDisk = home.st_dev == st.st_dev;
    }
    if (homeDisk) {
        trash.path = request.homeTrash;
        Fd home;
        int error = makeFolders(trash.path);
        if (!error && !(home = Fd(::open(trash.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))))
            error = errno;
        if (!error) error = openTrash(home.get(), false, trash);
        if (error) return failure(error);
    } else {
        topdir = topFolder(folder, st.st_dev);
        if (const int error = topdirTrash(topdir, st, trash))
            return failure(error == EROFS ? EROFS : error == EACCES ? ForeignTrash : NoTrash);
    }
    if (S_ISDIR(st.st_mode) && inside(trash.files.get(), st)) return failure(IntoItself);

    // A top folder's Trash records the path below that folder.
    std::string recorded = real;
    if (!topdir.empty()) recorded = topdir == "/" ? real.substr(1) : real.substr(topdir.size() + 1);
    const std::string info = request.info(recorded);

    t.start(0, 1);
    for (int n = 1;; ++n) {
        const std::string candidate = request.name(n);
        if (candidate.empty()) return failure(EEXIST);
        const std::string infoName = candidate + ".trashinfo";
        // The info file is made first and exclusively: it reserves the name.
        if (Result r = writeInfo(trash.info.get(), infoName, info); !r) {
            if (r.error == EEXIST) continue;
            return r;
        }
        const std::string target = trash.path + "/files/" + candidate;
        if (t.seam().beforeCommit) t.seam().beforeCommit(target);
        int error = t.cancelled() ? ECANCELED : 0;
        if (!error)
            error = renameNoReplace(from.get(), name.c_str(), trash.files.get(), candidate.c_str(),
                                    t.seam());
        if (error == 0) {
            trashed = {target, trash.path + "/info/" + infoName};
            t.addItem();
            t.finish();
            return {};
        }
        ::unlinkat(trash.info.get(), infoName.c_str(), 0);
        if (error != EEXIST) return failure(error); // else a stray item without its entry
    }
}

} // namespace fileops
