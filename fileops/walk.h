#pragma once
// The core's walk of a folder tree of any depth with a few descriptors.
#include "fileops/common.h"

#include <string>
#include <vector>

#include <sys/stat.h>

namespace fileops::detail {

// A sub-folder opened without following a link.
Fd openSubfolder(int dir, const char* name);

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

// The names in an open folder, read whole before anything in it changes.
bool readNames(int dir, std::vector<std::string>& names);

} // namespace fileops::detail
