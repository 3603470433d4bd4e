#pragma once
// Every change the program makes to the user's files and folders: copy and
// move of a file or a whole folder tree, delete, rename and the move into the
// Trash, on the file system's own path bytes. Plain C++ and POSIX; any thread
// may run an operation (nothing is shared between calls).
//
// The promise, for every operation: nothing that stands under a destination
// name is ever replaced or removed, at any depth; a copy appears under its
// final name complete or not at all; a move removes from the source only what
// arrived whole and has not changed since it was read. A failed or cancelled
// operation leaves nothing behind.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fileops {

// The UI thread never waits on a file system. The program names that thread;
// in a build with thread checks (TV_THREAD_CHECKS, the tests' build) every
// operation here and every file-system wrapper of the shell then ends the
// program with a message when called on it, so that a new call there fails
// the tests. Without the checks it costs nothing.
void guardThisThread();
bool onGuardedThread();
// `what` names the call in the message.
void checkOffGuardedThread(const char* what);

// Reasons of the core's own, beside the system's errno values (ECANCELED is
// the answer to the cancel flag).
enum Error : int {
    SpecialFile = 0x10000, // a pipe, socket or device: refused, never opened
    IntoItself,            // a folder into itself or below itself (also a Trash inside the item)
    Changed,               // the source changed during a move: it stays where it was
    NoTrash,               // no Trash on the item's disk can take it
    SourceGone,            // the source of a move went meanwhile: its copy is kept
    ForeignTrash,          // the disk's own Trash folder is another user's, or open to others
};

struct Result {
    int error = 0; // errno or an Error above; 0 on success
    // What failed, as a path below the item ("sub/a.txt"); empty for the item itself.
    std::string where;
    // A move that arrived whole but left part of the source where it was
    // (changed or added meanwhile, or not removable): those paths below the
    // item, "" standing for the item's own folder.
    std::vector<std::string> kept;
    explicit operator bool() const { return error == 0; }
    bool incomplete() const { return !kept.empty(); }
};

struct Progress {
    std::uint64_t bytesDone = 0, bytesTotal = 0; // contents of regular files
    std::uint64_t itemsDone = 0, itemsTotal = 0; // files, links and folders, the item included
};

// Hooks for tests only; the program passes none.
struct Seam {
    // Take the routes that file systems lacking the fast ones get.
    bool plainCopy = false;         // no reflink, copy_file_range or sendfile
    bool namedTemporary = false;    // no O_TMPFILE: a hidden staging name
    bool noRenameNoReplace = false; // no RENAME_NOREPLACE: link, or claim the name
    // Just before the one step that makes the result visible: a copy gets its
    // final name, a name changes, a file is removed. Given that path.
    std::function<void(const std::string& path)> beforeCommit;
    // After each chunk of a file's contents: the source file and its bytes done.
    std::function<void(const std::string& source, std::uint64_t done)> chunk;
};

// How one operation (a batch included) as a whole is run; what belongs to
// each item of a batch is in its Item.
struct Options {
    // Called on the operation's thread: once the totals are counted, then at
    // most about five times a second, and once at the end with all of it done.
    std::function<void(const Progress&)> progress;
    // Checked between chunks and items; once it is set the operation stops with
    // ECANCELED, leaving nothing behind.
    const std::atomic<bool>* cancel = nullptr;
    const Seam* seam = nullptr;
};

// What copy() makes of a link given as its source: a link (Itself) or a copy
// of the file it points to (Target). A batch says it per item.
enum class Link { Itself, Target };

// The part after the last "/"; the whole path when it has none. "\" and ":"
// are ordinary bytes of a name.
std::string fileName(std::string_view path);

// folder + "/" + name; a folder that already ends with "/" (such as "/")
// gets no second one. Empty when either part is empty, since that names no
// file (the operations then fail with ENOENT).
std::string destinationPath(std::string_view folder, std::string_view name);

// Copies `source` (absolute: a regular file, a link, or a folder with all it
// holds: files, links and sub-folders) to `dest`, which must not exist.
// Contents, permission bits, times and user.* attributes go along; files are
// read to their end, whatever size they reported. A folder is built in a
// hidden owner-only staging folder inside the destination folder and given
// its name when complete. Pipes, sockets and devices are refused
// (SpecialFile), also inside a folder; so is a folder into itself (IntoItself).
Result copy(const std::string& source, const std::string& dest, const Options& options = {},
            Link link = Link::Itself);

// Renames `source` (a file, a link, which is moved itself, or a folder) to
// `dest` without replacing anything there. Across file systems it copies as
// above, makes the copy durable, publishes it, and then removes from the
// source what is unchanged since it was copied: a single file that changed is
// kept and its copy taken back (Changed); inside a folder, what changed or
// was added stays and is listed in `kept`, the copy staying complete at the
// destination. A single file that changed or went meanwhile keeps its
// complete copy too (Changed, with "" in `kept`, or SourceGone): the copy
// may be the only one there is.
Result move(const std::string& source, const std::string& dest, const Options& options = {});

// Several items copied or moved into one folder as one operation: all of
// them counted first (one set of progress figures for the whole), one stop,
// and a taken name giving way to the next that `rename` offers, also when it
// is taken just before the item would get it. Anything found in the count
// that could never be done (a missing item, a special file inside a folder,
// a folder into itself) stops the batch before anything is done. Otherwise
// items go one after the other as copy() and move() do them; the first that
// fails stops the batch, what arrived before it staying whole and nothing of
// it or after it touched. The cancel flag stops it the same way.
struct Item {
    std::string source;      // absolute
    std::string name;        // the name it is given in the folder; empty: its own
    bool followLink = false; // a copied link stands for what it points to
};
struct Batch {
    std::vector<Item> items;
    std::string folder; // absolute
    bool move = false;
    // The n-th name to try (n >= 2) for an item called `name`, or empty when
    // there is none; without it a taken name fails the item (EEXIST).
    std::function<std::string(const std::string& name, bool folder, int n)> rename;
};
struct BatchResult {
    // Where each item that arrived now lies, in the order of the items; an
    // incomplete move (result.incomplete()) arrived too.
    std::vector<std::string> placed;
    Result result;    // the first item's that did not go cleanly; success when all did
    size_t index = 0; // that item's index
    explicit operator bool() const { return bool(result); }
};
BatchResult transfer(const Batch& batch, const Options& options = {});

// Removes a file or a link at once (the link itself, also one to a folder or
// a device, or a dangling one). Folders (EISDIR) and special files are refused.
Result remove(const std::string& path, const Options& options = {});

// Removes an item for good: a file, a link (itself, never what it points
// to), a special file, or a folder with all it holds. Nothing below another
// file system mounted inside the folder is touched (EXDEV there). The first
// item that cannot be removed stops it (`where` names it); what went before
// it is gone.
Result removeAll(const std::string& path, const Options& options = {});

// Gives `path` the name `newPath` on the same file system, never replacing
// anything there (EEXIST); EXDEV when it would have to be copied.
Result rename(const std::string& path, const std::string& newPath, const Options& options = {});

// The move into a freedesktop Trash. The entry's text and the names belong to
// the caller; the core finds the Trash, reserves the name and moves the item.
struct TrashRequest {
    std::string path;      // absolute: the item that goes (a file, link or folder)
    std::string homeTrash; // the home Trash folder ($XDG_DATA_HOME/Trash)
    // The .trashinfo text, given the path to record: absolute for the home
    // Trash, relative to the top folder for a top-folder Trash.
    std::function<std::string(const std::string& recorded)> info;
    // The name for the n-th try (n = 1, 2, ...) short enough for NAME.trashinfo;
    // empty when there are no more to try.
    std::function<std::string(int n)> name;
};
struct Trashed {
    std::string file; // …/Trash/files/NAME, where the item now lies
    std::string info; // …/Trash/info/NAME.trashinfo
};

// The home Trash for an item on its file system; otherwise the top folder's
// $topdir/.Trash/$uid (where .Trash is a real folder with the sticky bit) or
// $topdir/.Trash-$uid, made owner-only as needed. The item is only renamed,
// never copied; where no Trash can take it (NoTrash, ForeignTrash, EROFS)
// nothing changes.
Result moveToTrash(const TrashRequest& request, Trashed& trashed, const Options& options = {});

// Makes the folder `path` (absolute; its parent must be there) with the
// user's usual permissions, never replacing anything that stands under its
// name (EEXIST).
Result makeFolder(const std::string& path, const Options& options = {});

// Puts an item of a Trash back where it came from: `trashed` (…/files/NAME)
// goes to `dest` as move() takes it, never replacing anything there
// (EEXIST); the folders missing on the way to `dest` are made again first
// (and taken away again when the item cannot follow). Its entry `info` goes
// once the item is back.
Result restore(const std::string& trashed, const std::string& info, const std::string& dest,
               const Options& options = {});

// Removes an item of a Trash for good, as removeAll() does, and its entry
// `info` once the item is gone (an item removed part-way keeps its entry).
Result removeFromTrash(const std::string& trashed, const std::string& info,
                       const Options& options = {});

// Writes one file of the program's own cache (a shared thumbnail, never a
// user's file): its missing folders are made owner-only, the bytes go to an
// owner-only temporary name beside it, which then replaces what stands under
// `path`. Unlike everything else here it replaces: a stale entry is meant to
// go, and a reader sees the old file or the new one, never a part.
Result writeCacheFile(const std::string& path, std::string_view bytes);

} // namespace fileops
