/*
 * Lists a folder through a directory stream the object owns: the constructor opens it or keeps the
 * errno, next() steps through it, and a move hands the stream over, leaving the source empty, so
 * it is closed once.
 */
#include "fileops/entries.h"
#include "fileops/fileops.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace fileops {

FolderEntries::FolderEntries(int dir, const char* name, bool follow) {
    checkOffGuardedThread("reading a folder");
    const int fd =
        ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd >= 0 && !(d_ = ::fdopendir(fd))) {
        // Saved before close(), which may itself change errno; a failed fdopendir() leaves the
        // descriptor ours to close.
        error_ = errno;
        ::close(fd);
    } else if (fd < 0) {
        error_ = errno;
    }
}

FolderEntries::FolderEntries(FolderEntries&& other) noexcept
    : d_(std::exchange(other.d_, nullptr)), error_(other.error_) {}

FolderEntries& FolderEntries::operator=(FolderEntries&& other) noexcept {
    if (this != &other) {
        if (d_) ::closedir(d_);
        d_ = std::exchange(other.d_, nullptr);
        error_ = other.error_;
    }
    return *this;
}

FolderEntries::~FolderEntries() {
    if (d_) ::closedir(d_);
}

const dirent* FolderEntries::next() {
    if (!d_) return nullptr;
    for (;;) {
        // readdir() returns null both at the end and on failure, and only an errno cleared
        // beforehand tells them apart.
        errno = 0;
        const dirent* e = ::readdir(d_);
        if (!e) {
            error_ = errno;
            return nullptr;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        return e;
    }
}

} // namespace fileops
