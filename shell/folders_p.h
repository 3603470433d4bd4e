#pragma once
// Internal to the shell layer: reading with a way to give up early.
#include "shell/folders.h"
#include <functional>
#include <vector>

namespace shell::detail {

struct BatchedRead {
    std::vector<Entries> batches; // in name order, each of the asked size but the last
    bool ok = true;               // false: the folder could not be read (no batches then)
    int error = 0;                // errno when !ok
};

// readFolder that stops (returning an empty, ok result) once `cancelled` says
// so; `cancelled` is only called on the calling thread.
ReadResult readFolder(const QByteArray& path, Listing what, bool hidden,
                      const std::function<bool()>& cancelled);

// The same, handing the entries over in batches of `batchSize` (all in one
// when it is 0), made while the entries are put in order.
BatchedRead readFolderBatches(const QByteArray& path, Listing what, bool hidden,
                              const std::function<bool()>& cancelled, qsizetype batchSize);

// Name of the collation locale for `locale`: the C locale has no natural order
// of its own, so it borrows one.
QByteArray collationLocale(const QLocale& locale);

} // namespace shell::detail
