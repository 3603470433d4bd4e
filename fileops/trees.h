#pragma once
// The core's counting, copying and removal of folder trees.
#include "fileops/common.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace fileops::detail {

// What a move copied, by identity, for the removal afterwards.
class TreeRecord {
public:
    void note(const struct stat& st) { copied_[keyOf(st)] = AsRead::of(st); }
    // Whether what stands there now is what was copied, unchanged since.
    bool unchanged(const struct stat& now) const {
        const auto it = copied_.find(keyOf(now));
        return it != copied_.end() && it->second.matches(now);
    }

private:
    std::unordered_map<InodeKey, AsRead, InodeHash> copied_;
};

struct Totals {
    std::uint64_t bytes = 0, items = 0;
};
// Counts what is below the open folder `dir`. For a copy it refuses at once
// what could never be copied (a special file), for a move also a folder
// whose entries cannot be removed; for a removal it refuses nothing.
enum class CountFor { Copy, Move, Removal };
Result countTree(int dir, CountFor purpose, Totals& totals, Tracker& t);
// The folder tree open as `sourceFd` into `dir`, built in a staging folder
// and published when complete under the name `naming` gives. With `record`
// (a move) owners are kept, access times left alone, everything copied is
// noted, and the copy is made durable before it is published. `made` is the
// published folder.
Result copyTree(int sourceFd, const std::string& source, int dir, Naming& naming,
                const std::string& folder, Tracker& t, TreeRecord* record, struct stat& made);
// Removes from the folder `name` in `parent` what `record` holds unchanged,
// the folders once empty. What stays (changed, added, not removable) is
// appended to `kept`; returns the first error of a removal, 0 if none failed,
// SourceGone when the folder itself is no longer there.
int removeCopied(int parent, const std::string& name, TreeRecord& record,
                 std::vector<std::string>& kept);

} // namespace fileops::detail
