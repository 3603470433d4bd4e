// The program's own cache files (the thumbnails every file manager shares).
#include "fileops/common.h"

#include <cstdlib>

#include <fcntl.h>

namespace fileops {

namespace {

// Each missing folder of `folder`, owner-only; an existing one is left as it is.
int makeOwnFolders(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (const int error = makeOwnFolders(folder.substr(0, slash))) return error;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

} // namespace

Result writeCacheFile(const std::string& path, std::string_view bytes) {
    if (Result checked = detail::checkPath(path); !checked) return checked;
    const auto [folder, name] = detail::splitPath(path);
    if (name.empty()) return detail::failure(EINVAL);
    if (const int error = makeOwnFolders(folder)) return detail::failure(error);
    // mkstemp makes the name owner-only and never takes one that exists.
    std::string temporary = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return detail::lastError();
    // Not made durable: a cache entry lost with a crash is only made again.
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, 0600) == 0;
    const int closed = ::close(fd);
    if (!written || closed != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno ? errno : EIO;
        ::unlink(temporary.c_str());
        return detail::failure(error);
    }
    return {};
}

} // namespace fileops
