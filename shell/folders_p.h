#pragma once
// Internal to the shell layer: reading with a way to give up early.
#include "shell/folders.h"
#include "shell/rows.h"
#include <functional>
#include <vector>

namespace shell::detail {

struct BatchedRead {
    std::vector<RowBlockPtr> blocks; // in name order, Rows::BlockRows rows each but the last
    bool ok = true;                  // false: the folder could not be read (no batches then)
    int error = 0;                   // errno when !ok
};

// readFolder as compact rows, in blocks for a Rows store; stops (returning
// an empty, ok result) once `cancelled` says so, which is only called on the
// calling thread.
BatchedRead readFolderBatches(const QByteArray& path, Listing what, bool hidden,
                              const std::function<bool()>& cancelled);

// Network and FUSE file systems, by statfs's magic numbers: each call is a
// round trip, and inotify hears nothing of other machines' changes there.
bool isRemoteType(unsigned long type);

// Name of the collation locale for `locale`: the C locale has no natural order
// of its own, so it borrows one.
QByteArray collationLocale(const QLocale& locale);

} // namespace shell::detail
