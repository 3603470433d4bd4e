#pragma once
// The entries of one folder as the system lists them, "." and ".." left out:
// the one way the program reads a folder's names, for the core's walks and
// for the shell's listings alike. Plain POSIX; not on the UI thread.
#include <dirent.h>
#include <fcntl.h>

namespace fileops {

class FolderEntries {
public:
    // Opens the folder `name` in `dir` (AT_FDCWD and a path, or an open
    // folder and "." for that folder) with a descriptor of its own.
    // `follow`: a link as `name` is followed to its folder.
    explicit FolderEntries(int dir, const char* name = ".", bool follow = true);
    FolderEntries(FolderEntries&& other) noexcept;
    FolderEntries& operator=(FolderEntries&& other) noexcept;
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;
    ~FolderEntries();

    explicit operator bool() const { return d_ != nullptr; }
    // The folder, for looks at its entries (fstatat); -1 when it did not open.
    int fd() const { return d_ ? ::dirfd(d_) : -1; }
    // Why it did not open, or why the last next() ended early; 0 if neither.
    int error() const { return error_; }
    // The next entry, or null at the end or on a failure (error() says which).
    const dirent* next();

private:
    DIR* d_ = nullptr;
    int error_ = 0;
};

} // namespace fileops
