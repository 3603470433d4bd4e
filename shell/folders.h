#pragma once
#include "shell/entry.h"
#include <QLocale>

namespace shell {

enum class Listing {
    Folders,   // sub-folders (and links to folders)
    NonFolders // everything else: files, links to files, broken links, devices, pipes
};

struct ReadResult {
    Entries entries; // in name order
    bool ok = true;  // false: the folder could not be read (entries is then empty)
    int error = 0;   // errno when !ok
};

// Reads a folder with readdir on its bytes, sorted in name order; hidden
// items are left out unless `hidden`. Synchronous: call it off the UI thread
// for big folders (FolderReader does).
ReadResult readFolder(const QByteArray& path, Listing what, bool hidden);

// Sorts entries in name order: natural, case-insensitive for the user's locale,
// ties broken on the raw bytes.
void sortEntries(Entries& entries);
// The same for a given locale (the C locale borrows a natural order).
void sortEntries(Entries& entries, const QLocale& locale);

} // namespace shell
