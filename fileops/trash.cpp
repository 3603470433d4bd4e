// The move into a freedesktop Trash: which Trash, its folders, the name
// reserved by the info file, then one rename that replaces nothing.
#include "fileops/internal.h"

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

int makeTrashFolders(const std::string& trash) {
    if (const int error = makeFolders(trash + "/files")) return error;
    return makeFolders(trash + "/info");
}

// A per-user Trash under a top folder: ours, a real folder, not a link.
int ownFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return EACCES;
    return 0;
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

// $topdir/.Trash/$uid where an administrator made .Trash (sticky, not a
// link), else $topdir/.Trash-$uid. 0, or why neither can be had.
int topdirTrash(const std::string& topdir, std::string& trash) {
    const std::string uid = std::to_string(::geteuid());
    const std::string shared = joined(topdir, ".Trash");
    struct stat st;
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        trash = shared + "/" + uid;
        if (ownFolder(trash) == 0 && makeTrashFolders(trash) == 0) return 0;
    }
    trash = joined(topdir, ".Trash-" + uid);
    if (const int error = ownFolder(trash)) return error;
    return makeTrashFolders(trash);
}

std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

Result writeInfo(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    ::unlink(path.c_str());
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
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return lastError();
    const std::string folder = resolved(parent);
    if (folder.empty()) return lastError();
    const std::string real = joined(folder, name);

    // The home Trash serves its own file system (judged by the nearest folder
    // of its path that exists); anything else goes to its top folder's Trash.
    std::string trash, topdir;
    bool homeDisk = false;
    if (!request.homeTrash.empty() && request.homeTrash.front() == '/') {
        std::string probe = request.homeTrash;
        struct stat home {};
        while (::stat(probe.c_str(), &home) != 0 && probe != "/")
            probe = splitPath(probe).first;
        homeDisk = home.st_dev == st.st_dev;
    }
    if (homeDisk) {
        trash = request.homeTrash;
        if (const int error = makeTrashFolders(trash)) return failure(error);
    } else {
        topdir = topFolder(folder, st.st_dev);
        if (const int error = topdirTrash(topdir, trash))
            return failure(error == EROFS ? EROFS : NoTrash);
    }
    if (S_ISDIR(st.st_mode)) {
        Fd at(::open(trash.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (at && inside(at.get(), st)) return failure(IntoItself);
    }

    // A top folder's Trash records the path below that folder.
    std::string recorded = real;
    if (!topdir.empty()) recorded = topdir == "/" ? real.substr(1) : real.substr(topdir.size() + 1);
    const std::string info = request.info(recorded);

    t.start(0, 1);
    for (int n = 1;; ++n) {
        const std::string candidate = request.name(n);
        if (candidate.empty()) return failure(EEXIST);
        const std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
        const std::string target = trash + "/files/" + candidate;
        // The info file is made first and exclusively: it reserves the name.
        if (Result r = writeInfo(infoPath, info); !r) {
            if (r.error == EEXIST) continue;
            return r;
        }
        if (t.seam().beforeCommit) t.seam().beforeCommit(target);
        const int error =
            renameNoReplace(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), t.seam());
        if (error == 0) {
            trashed = {target, infoPath};
            t.addItem();
            t.finish();
            return {};
        }
        ::unlink(infoPath.c_str());
        if (error != EEXIST) return failure(error); // else a stray item without its entry
    }
}

} // namespace fileops
