#pragma once
// The core's staging of a copy before it is published.
#include "fileops/common.h"

#include <string>

namespace fileops::detail {

// Staging: where a copy is built before it gets its name in the destination
// folder. A file is an unnamed one where the disk has them; anything else is
// built under the name "item" in a staging folder: hidden, owner-only, named
// ".tarvidon-staging-" and 16 hex digits, and holding before anything else
// its mark, a file naming that very folder's device and inode, locked while
// the operation runs. Only such a folder is ever taken for one a killed run
// left. Whatever is not published goes with the Staging.
class Staging {
public:
    explicit Staging(int dir) : dir_(dir) {}
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging();
    static constexpr const char* Item = "item";
    // A file to write the copy into, open as fileFd().
    Result file(const Seam& seam);
    int fileFd() const { return file_.get(); }
    // A folder to build the copy in, owner-only until it is complete; `item` is it, open.
    Result folder(Fd& item);
    // Gives the copy its final name in the destination folder, never
    // replacing anything, going on to the next name while one is taken.
    Result publish(Naming& naming, const Seam& seam);

private:
    Result makeFolder();

    int dir_;
    Fd file_, folder_, mark_;
    std::string name_; // of the staging folder, once made
};
// Removes what killed runs left in `dir`: marked staging folders no one holds.
void tidy(int dir);

} // namespace fileops::detail
