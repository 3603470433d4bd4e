#pragma once
#include "shell/rows.h"
#include <QList>
#include <QLocale>
#include <sys/stat.h>
#include <vector>

namespace shell {

enum class Listing {
    Folders,   // sub-folders (and links to folders)
    NonFolders // everything else: files, links to files, broken links, devices, pipes
};

struct ReadResult {
    Rows rows;      // in name order, as the views hold them
    bool ok = true; // false: the folder could not be read (rows is then empty)
    int error = 0;  // errno when !ok
};

// Reads a folder with readdir on its bytes, sorted in name order; hidden
// items are left out unless `hidden`. Synchronous: call it off the UI thread
// for big folders (FolderReader does).
ReadResult readFolder(const QByteArray& path, Listing what, bool hidden);

// The name order of `names`, as the indexes of the names from first to last:
// natural, case-insensitive for the user's locale, ties broken on the raw bytes.
std::vector<qsizetype> nameOrder(const QList<QByteArray>& names);
// The same for a given locale (the C locale borrows a natural order).
std::vector<qsizetype> nameOrder(const QList<QByteArray>& names, const QLocale& locale);

// What a stat of one name in a folder gave: `ok` false when it is gone.
struct Looked {
    QByteArray name;
    bool ok = false;
    struct stat st {};
};

// Stats each of `names` in `folder`, following links as the rows do.
// Off the UI thread: a job's work.
std::vector<Looked> lookAtNames(const QByteArray& folder, const QList<QByteArray>& names);

} // namespace shell
