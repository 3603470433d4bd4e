#pragma once
// Internal to the shell layer: reading with a way to give up early.
#include "shell/folders.h"
#include <functional>

namespace shell::detail {

// readFolder that stops (returning an empty, ok result) once `cancelled` says so.
ReadResult readFolder(const QByteArray& path, Listing what, bool hidden,
                      const std::function<bool()>& cancelled);

// Name of the collation locale for `locale`: the C locale has no natural order
// of its own, so it borrows one.
QByteArray collationLocale(const QLocale& locale);

} // namespace shell::detail
