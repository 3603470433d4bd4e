// The core's promise, row by row: a file and a folder tree (links, a link to a
// folder, a read-only sub-folder, an empty file) copied and moved on every
// route, with one fault at a time. Each row compares every name, byte, mode
// and time on both file systems afterwards with what must be there: nothing
// replaced, nothing half-visible, nothing lost.
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <set>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "disktree.h"
#include "fileops/fileops.h"

using namespace disktree;

namespace {

// The two times differ and both carry odd nanoseconds, so a copy that swaps them, or cuts them to
// whole seconds, shows up as a difference.
constexpr timespec OldAtime{981158400, 123456789};  // 2001-02-03
constexpr timespec OldMtime{1117584000, 987654321}; // 2005-06-01
// Used as both user and group for the rows that need a user without rights, because root is not
// stopped by permission bits.
constexpr uid_t Nobody = 65534;
// Names in the destination folder that begin with this are what a killed run may leave; the check
// after the kill ignores them and nothing else.
const std::string Staging = ".tarvidon-staging-";

enum class Item { File, Tree };
enum class Route { Same, Across, SameFallback, AcrossFallback };
enum class Fault {
    None,
    Taken,         // the name is taken at the destination before
    AppearsFile,   // ... or just before publication
    AppearsLink,   //     by a dangling link
    AppearsFolder, //     by a folder
    DiskFull,      // a small file system at the destination
    Pipe,          // a pipe inside the tree
    NoPermission,  // a destination folder the user may not write
    Unreadable,    // a sub-folder the user may not read
    Cancel,        // the cancel flag, at half
    Grows,         // a source file grows during a move
    Added,         // a file is added to the source folder during a move
    Deleted,       // a source file is deleted while a move copies it
    StagingNames,  // the destination holds the user's items named like staging
    HardLinks,     // a file of two names inside the tree
    Deep,          // a tree 2,000 folders deep, with few descriptors to spare
    WriteOnly,     // a destination folder the user may write and search, not read
    Killed,        // kill -9 in the middle
};

const char* name(Fault f) {
    static const char* const names[] = {
        "no fault",          "name taken",         "a file appears",
        "a link appears",    "a folder appears",   "disk full",
        "a pipe inside",     "no permission",      "unreadable sub-folder",
        "cancel at half",    "the source grows",   "a file added",
        "a source deleted",  "staging-like names", "hard links",
        "2,000 levels deep", "write-only folder",  "killed"};
    return names[int(f)];
}

bool across(Route r) {
    return r == Route::Across || r == Route::AcrossFallback;
}

// Gives the same bytes on every run for the same arguments, and its content does not repeat a
// single value. A seed only shifts the sequence: byte 0 for seed 2 equals byte 1 for seed 1, so
// files built with different seeds still differ at the same offset.
std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(((i + seed) * 2654435761u) >> 13);
    return s;
}

// The base seam has no hooks, only switches. table() copies it, hangs the faults on the copy, and
// comes back to the base for the run after a kill.
fileops::Seam seamOf(Route r) {
    fileops::Seam s;
    if (r == Route::SameFallback || r == Route::AcrossFallback) {
        s.plainCopy = true;
        s.namedTemporary = true;
        s.noRenameNoReplace = true;
    }
    return s;
}

// Entries of `tree` at `key` and below it, keyed below it ("" = itself).
Tree part(const Tree& tree, const std::string& key) {
    // The slash in the prefix test keeps siblings out: for "D/src/item", the key
    // "D/src/item/sub/b.bin" comes out as "sub/b.bin", while "D/src/item2" would not match. An
    // absent key gives an empty tree.
    Tree out;
    for (const auto& [k, e] : tree)
        if (k == key)
            out[""] = e;
        else if (k.rfind(key + "/", 0) == 0)
            out[k.substr(key.size() + 1)] = e;
    return out;
}
// The reverse of part(): the entry "" lands on `key` itself and the others below it. An entry
// already there is overwritten.
void put(Tree& tree, const std::string& key, const Tree& items) {
    for (const auto& [k, e] : items)
        tree[k.empty() ? key : key + "/" + k] = e;
}
// part() returns a copy, so erasing from `tree` does not disturb the loop.
void drop(Tree& tree, const std::string& key) {
    for (const auto& [k, e] : part(tree, key))
        tree.erase(k.empty() ? key : key + "/" + k);
}

// An error of -1 means that no result came back. `where` and the names in `kept` are relative to
// the item, and an empty `where` stands for the item itself or for no place at all.
struct Outcome {
    int error = -1;
    std::string where;
    std::vector<std::string> kept;
};

// Runs `op` in a child as another user; the outcome comes back through a pipe.
Outcome runAs(uid_t uid, const std::function<fileops::Result()>& op) {
    // A failed pipe gives the default outcome, whose -1 then fails the comparison in table().
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Groups go first and the user last: once the user id is given up, the process no longer
        // has the right to change its groups. If a step fails the child leaves without a message,
        // and the operation is never run with root's rights.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(1);
        // The child ends with _exit, so the destructors of its copy of the Fixture do not run and
        // cannot remove folders the parent still checks.
        const fileops::Result r = op();
        const std::string msg = std::to_string(r.error) + "\n" + r.where;
        (void)!::write(fds[1], msg.data(), msg.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // Reads until end of file, which comes only because the parent has closed its own writing end
    // just before; with that end open the loop would wait for ever.
    std::string msg;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        msg.append(buf, size_t(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    // The message "13\nsub" gives error 13 and where "sub". The `kept` list is not sent, which is
    // why table() does not compare it for these rows.
    Outcome out;
    const size_t nl = msg.find('\n');
    // No line break means the child ended before it wrote a result, so the error stays -1.
    if (nl == std::string::npos) return out;
    out.error = std::stoi(msg.substr(0, nl));
    out.where = msg.substr(nl + 1);
    return out;
}

// Uses lchown because the tree holds links, one of them dangling, and it is the links that must
// change owner. The call stands before `&& ok`, so one failure does not stop the rest from being
// tried.
bool chownTree(const std::string& path, uid_t uid) {
    bool ok = ::lchown(path.c_str(), uid, uid) == 0;
    for (const auto& [k, e] : snapshot(path))
        ok = ::lchown((path + "/" + k).c_str(), uid, uid) == 0 && ok;
    return ok;
}

// Holds one row's folders, with keys that begin "D/" for the disk and "M/" for memory. `disk` and
// `mem` are read from the two temporary folders, so they must be declared after them.
struct Fixture {
    QTemporaryDir diskDir{QDir::tempPath() + "/tv-guarantees-XXXXXX"};
    QTemporaryDir memDir{"/dev/shm/tv-guarantees-XXXXXX"};
    std::string disk = diskDir.path().toStdString();
    std::string mem = memDir.path().toStdString();
    std::string mounted;
    std::function<void()> undo;

    // The order matters: `undo` gives back the permissions that removal needs, then the small file
    // system is detached, and only then are the folders removed. This also runs when a check fails
    // or the row is skipped half-way.
    ~Fixture() {
        if (undo) undo();
        if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
        removeTree(disk);
        removeTree(mem);
    }
    // The first letter picks the root and the rest is appended, so "D/src/item" becomes the disk
    // folder plus "/src/item". The key must not be empty, and anything not starting with D goes to
    // memory.
    std::string path(const std::string& key) const {
        return (key[0] == 'D' ? disk : mem) + key.substr(1);
    }
    // The prefixes keep the two snapshots apart. Without them merge() would silently leave out an
    // entry of the second whose key the first already has.
    Tree tree() const {
        Tree t = snapshot(disk, "D/");
        t.merge(snapshot(mem, "M/"));
        return t;
    }
};

// The item at D/src/item, built for the row.
void buildItem(Fixture& f, Item item, bool move, Fault fault) {
    const size_t big = fault == Fault::DiskFull                           ? (1 << 20)
                       : fault == Fault::Cancel || fault == Fault::Killed ? (24 << 20)
                                                                          : (40 << 10);
    const std::string at = f.path("D/src/item");
    if (item == Item::File) {
        makeFile(at, pattern(big, 1), 0640, {{"user.tag", "отчёт"}});
        setTimes(at, OldAtime, OldMtime);
        return;
    }
    makeFolder(at, 0755);
    makeFile(at + "/a.txt", pattern(big, 2), 0640, {{"user.tag", "a"}});
    makeFile(at + "/empty", "", 0600);
    makeLink(at + "/link", "a.txt");
    makeLink(at + "/dangling", "nowhere");
    makeLink(at + "/to-sub", "sub");
    makeFolder(at + "/sub", 0750);
    makeFile(at + "/sub/b.bin", pattern(8 << 10, 3), 0444);
    makeFolder(at + "/sub/deeper", 0755);
    makeFile(at + "/sub/deeper/c.txt", "the deepest file\n", 0644);
    if (fault == Fault::Pipe) makeFifo(at + "/sub/pipe");
    if (fault == Fault::HardLinks) {
        if (::link((at + "/a.txt").c_str(), (at + "/sub/hard").c_str()) != 0 ||
            ::link((at + "/sub/deeper/c.txt").c_str(), (at + "/c-again").c_str()) != 0)
            std::abort();
    }
    if (fault == Fault::Deep) makeChain(at + "/sub", 2000, "at the bottom\n");
    for (const char* file : {"/a.txt", "/empty", "/sub/b.bin", "/sub/deeper/c.txt"})
        setTimes(at + file, OldAtime, OldMtime);
    setTimes(at + "/link", OldAtime, OldMtime, true);
    // Folders get their times and modes after their content; a read-only one
    // (which a move could never empty) only where it is copied.
    if (!move) ::chmod((at + "/sub/deeper").c_str(), 0555);
    for (const char* folder : {"/sub/deeper", "/sub", ""})
        setTimes(at + folder, OldAtime, OldMtime);
}

struct Row {
    Item item;
    bool move;
    Route route;
    Fault fault;
};

} // namespace

class TestGuarantees : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Mounts made by the rows stay private to this process and vanish with it.
        if (::unshare(CLONE_NEWNS) == 0)
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }

    void table_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("route");
        QTest::addColumn<int>("fault");
        const char* routes[] = {"same disk", "across", "same disk, fallbacks", "across, fallbacks"};
        for (Item item : {Item::File, Item::Tree})
            for (bool move : {false, true})
                for (int r = 0; r < 4; ++r)
                    for (int f = 0; f <= int(Fault::Killed); ++f) {
                        const Fault fault = Fault(f);
                        const Route route = Route(r);
                        const bool tree = item == Item::Tree;
                        if (fault == Fault::DiskFull && !across(route)) continue;
                        if ((fault == Fault::Pipe || fault == Fault::Unreadable) && !tree) continue;
                        if ((fault == Fault::Grows || fault == Fault::Added) && !move) continue;
                        if (fault == Fault::Added && !tree) continue;
                        if (fault == Fault::Deleted && !(move && across(route))) continue;
                        if ((fault == Fault::HardLinks || fault == Fault::Deep) && !tree) continue;
                        // Depth is the walk's, whichever way the result is published.
                        if (fault == Fault::Deep &&
                            (route == Route::SameFallback || route == Route::AcrossFallback))
                            continue;
                        // A rename within one disk has no middle to stop in.
                        if ((fault == Fault::Killed || fault == Fault::Cancel) && move &&
                            !across(route))
                            continue;
                        QTest::addRow("%s a %s, %s [%s]", move ? "move" : "copy",
                                      tree ? "folder" : "file", name(fault), routes[r])
                            << int(item) << move << r << f;
                    }
    }

    void table() {
        QFETCH(int, item);
        QFETCH(bool, move);
        QFETCH(int, route);
        QFETCH(int, fault);
        const Row row{Item(item), move, Route(route), Fault(fault)};
        const bool root = ::geteuid() == 0;

        Fixture f;
        QVERIFY(f.diskDir.isValid() && f.memDir.isValid());
        struct stat ds, ms;
        QVERIFY(::stat(f.disk.c_str(), &ds) == 0 && ::stat(f.mem.c_str(), &ms) == 0);
        if (across(row.route) && ds.st_dev == ms.st_dev)
            QSKIP("/dev/shm is on the same file system here");
        ::chmod(f.disk.c_str(), 0755);
        ::chmod(f.mem.c_str(), 0755);
        makeFolder(f.path("D/src"));
        makeFolder(f.path("D/dst"));
        makeFolder(f.path("M/dst"));
        std::string folderKey = across(row.route) ? "M/dst" : "D/dst";
        if (row.fault == Fault::DiskFull) {
            folderKey = "D/full";
            makeFolder(f.path(folderKey));
            if (::mount("tv-full", f.path(folderKey).c_str(), "tmpfs", 0, "size=64k") != 0)
                QSKIP("cannot mount a small tmpfs");
            f.mounted = f.path(folderKey);
        }
        buildItem(f, row.item, row.move, row.fault);
        const std::string sourceKey = "D/src/item", destKey = folderKey + "/item";
        const std::string source = f.path(sourceKey), dest = f.path(destKey);
        const bool asNobody = row.fault == Fault::NoPermission || row.fault == Fault::Unreadable ||
                              row.fault == Fault::WriteOnly;
        if (asNobody && root) {
            QVERIFY(chownTree(f.path("D/src"), Nobody));
            QVERIFY(chownTree(f.path(folderKey), Nobody));
        }
        if (row.fault == Fault::NoPermission) ::chmod(f.path(folderKey).c_str(), 0555);
        // Folders shut to the user only while the operation runs: the
        // snapshots before and after read them.
        std::function<void(bool)> shut = [](bool) {};
        if (row.fault == Fault::Unreadable) {
            const std::string sub = source + "/sub";
            if (root) QVERIFY(::lchown(sub.c_str(), 0, 0) == 0);
            if (root) ::chmod(sub.c_str(), 0700);
            // A move within the disk takes it along.
            const std::string moved = dest + "/sub";
            if (!root)
                shut = [sub, moved](bool on) {
                    ::chmod(sub.c_str(), on ? 0 : 0750);
                    if (!on) ::chmod(moved.c_str(), 0750);
                };
            f.undo = [sub] { ::chmod(sub.c_str(), 0750); };
        }
        if (row.fault == Fault::WriteOnly) {
            const std::string to = f.path(folderKey);
            shut = [to](bool on) { ::chmod(to.c_str(), on ? 0333 : 0755); };
        }
        if (row.fault == Fault::Taken) makeFile(dest, "older\n", 0600);
        if (row.fault == Fault::StagingNames) {
            // Named as the core names its staging, owner-only, even with a
            // forged mark: the user's all the same.
            const std::string in = f.path(folderKey);
            makeFile(in + "/" + Staging + "notes.txt", "my notes\n", 0600);
            makeFolder(in + "/" + Staging + "0123456789abcdef", 0700);
            makeFolder(in + "/" + Staging + "0123456789abcdef/thesis", 0700);
            makeFile(in + "/" + Staging + "0123456789abcdef/thesis/ch1.tex", "\\chapter{}\n");
            const std::string forged = in + "/" + Staging + "fedcba9876543210";
            makeFolder(forged, 0700);
            makeFile(forged + "/.tarvidon-mark", "tarvidon staging 1 2\n", 0600);
            makeFolder(forged + "/item", 0700);
            makeFile(forged + "/item/keep.txt", "keep\n");
        }

        const Tree before = f.tree();
        const Tree item0 = part(before, sourceKey);
        std::set<std::string> mayBeRead;
        for (const auto& [k, e] : item0)
            mayBeRead.insert(k.empty() ? sourceKey : sourceKey + "/" + k);
        std::map<std::string, timespec> folderTimes; // kept from before: times of folders
        for (const auto& [k, e] : item0)
            if (e.kind == 'd') {
                struct stat st;
                ::lstat((k.empty() ? source : source + "/" + k).c_str(), &st);
                folderTimes[k] = st.st_mtim;
            }

        // The faults that strike during the operation.
        const fileops::Seam base = seamOf(row.route);
        fileops::Seam seam = base;
        std::atomic<bool> cancel{false};
        std::set<std::string> seen;
        bool grown = false;
        int killPipe[2] = {-1, -1};
        const std::string grower = row.item == Item::File ? source : source + "/a.txt";
        const std::string appended = "appended meanwhile\n";
        seam.chunk = [&](const std::string& from, std::uint64_t done) {
            seen.insert(from);
            const bool half = row.item == Item::File ? done >= (12u << 20) : seen.size() >= 2;
            if (row.fault == Fault::Cancel && half) cancel = true;
            if (row.fault == Fault::Killed && half) {
                (void)!::write(killPipe[1], "k", 1);
                ::pause();
            }
            if (row.fault == Fault::Deleted && from == grower && !grown) {
                grown = true;
                ::unlink(grower.c_str());
            }
            if (row.fault == Fault::Grows && from == grower && !grown) {
                grown = true;
                const int fd = ::open(grower.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                (void)!::write(fd, appended.data(), appended.size());
                ::close(fd);
            }
        };
        seam.beforeCommit = [&](const std::string& path) {
            if (path != dest) return;
            if (row.fault == Fault::AppearsFile) makeFile(dest, "someone else's\n", 0600);
            if (row.fault == Fault::AppearsLink) makeLink(dest, "planted");
            if (row.fault == Fault::AppearsFolder) makeFolder(dest);
            if (row.fault == Fault::Added) makeFile(source + "/sub/new.txt", "new\n");
        };
        fileops::Options options;
        options.seam = &seam;
        options.cancel = &cancel;
        auto op = [&] {
            return row.move ? fileops::move(source, dest, options)
                            : fileops::copy(source, dest, options);
        };

        // Far fewer descriptors than the tree has levels.
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        if (row.fault == Fault::Deep) {
            const rlimit few{128, files.rlim_max};
            QVERIFY(::setrlimit(RLIMIT_NOFILE, &few) == 0);
        }
        shut(true);
        Outcome out;
        if (asNobody && root) {
            out = runAs(Nobody, op);
        } else if (row.fault == Fault::Killed) {
            QVERIFY(::pipe(killPipe) == 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                op();
                ::_exit(0);
            }
            ::close(killPipe[1]);
            char c;
            const bool reached = ::read(killPipe[0], &c, 1) == 1;
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ::close(killPipe[0]);
            QVERIFY2(reached, "the child never got into the middle");
            QVERIFY(WIFSIGNALED(status));
            // At most a staging item in the destination folder; the source whole.
            Tree left = f.tree();
            for (auto it = left.begin(); it != left.end();)
                it = it->first.rfind(folderKey + "/" + Staging, 0) == 0 ? left.erase(it)
                                                                        : std::next(it);
            const std::string d = diff(before, left, mayBeRead);
            QVERIFY2(d.empty(), ("\nafter the kill:\n" + d).c_str());
            // The next operation into that folder clears what the killed one left.
            seam = base;
            out.error = op().error;
        } else {
            const fileops::Result r = op();
            out = {r.error, r.where, r.kept};
        }
        ::setrlimit(RLIMIT_NOFILE, &files);
        shut(false);

        // What must be on disk now.
        Tree expected = before;
        Tree actual = f.tree();
        int error = 0;
        std::string where;
        std::vector<std::string> kept;
        Tree arrived = item0; // what the destination gets when the item arrives
        bool arrives = true, leaves = row.move;
        switch (row.fault) {
        case Fault::None:
        case Fault::Killed:
        case Fault::StagingNames:
        case Fault::HardLinks:
        case Fault::Deep:
        case Fault::WriteOnly:
            break;
        case Fault::Deleted:
            // Read whole before it went: the copy is all there is, and it stays.
            if (row.item == Item::File) error = fileops::SourceGone;
            break;
        case Fault::Taken:
            error = EEXIST;
            break;
        case Fault::AppearsFile:
        case Fault::AppearsLink:
        case Fault::AppearsFolder: {
            error = EEXIST;
            const char kind = row.fault == Fault::AppearsFile   ? 'f'
                              : row.fault == Fault::AppearsLink ? 'l'
                                                                : 'd';
            QVERIFY(actual.count(destKey));
            QCOMPARE(actual.at(destKey).kind, kind);
            if (kind == 'f') QCOMPARE(actual.at(destKey).bytes, std::string("someone else's\n"));
            if (kind == 'l') QCOMPARE(actual.at(destKey).bytes, std::string("planted"));
            expected[destKey] = actual.at(destKey);
            break;
        }
        case Fault::DiskFull:
            error = ENOSPC;
            if (row.item == Item::Tree) where = "a.txt"; // the one file too large for it
            break;
        case Fault::Pipe:
            if (!row.move || across(row.route)) {
                error = fileops::SpecialFile;
                where = "sub/pipe";
            }
            break;
        case Fault::NoPermission:
            error = EACCES;
            break;
        case Fault::Unreadable:
            if (!row.move || across(row.route)) {
                error = EACCES;
                where = "sub";
            }
            break;
        case Fault::Cancel:
            error = ECANCELED;
            break;
        case Fault::Grows: {
            if (!across(row.route)) break;
            // The file that grew stays at the source, as it is now.
            const std::string key = row.item == Item::File ? sourceKey : sourceKey + "/a.txt";
            QVERIFY(actual.count(key));
            QCOMPARE(actual.at(key).bytes, before.at(key).bytes + appended);
            error = fileops::Changed;
            if (row.item == Item::File) { // its copy is kept all the same, read to its end
                kept = {""};
                arrived[""].bytes += appended;
                expected[key] = actual.at(key);
                leaves = false;
                break;
            }
            kept = {"a.txt"};
            arrived["a.txt"].bytes += appended; // read to its end
            drop(expected, sourceKey);
            expected[sourceKey] = before.at(sourceKey);
            expected[key] = actual.at(key);
            leaves = false;
            break;
        }
        case Fault::Added: {
            const std::string at =
                across(row.route) ? sourceKey + "/sub/new.txt" : destKey + "/sub/new.txt";
            QVERIFY(actual.count(at));
            QCOMPARE(actual.at(at).bytes, std::string("new\n"));
            if (!across(row.route)) {
                arrived["sub/new.txt"] = actual.at(at);
                break;
            }
            error = fileops::Changed;
            kept = {"sub/new.txt"};
            drop(expected, sourceKey);
            for (const char* k : {"", "/sub"})
                expected[sourceKey + k] = before.at(sourceKey + k);
            expected[at] = actual.at(at);
            leaves = false;
            break;
        }
        }
        if (error != 0 && error != fileops::Changed && error != fileops::SourceGone)
            arrives = leaves = false;
        // A copy takes the access times its sources had when it read them, and
        // the killed run may have read them already.
        if (row.fault == Fault::Killed && !row.move)
            for (const auto& [k, e] : arrived)
                mayBeRead.insert(k.empty() ? destKey : destKey + "/" + k);
        if (leaves) drop(expected, sourceKey);
        if (arrives) put(expected, destKey, arrived);

        QCOMPARE(out.error, error);
        if (row.fault != Fault::Cancel) QCOMPARE(out.where, where);
        if (row.fault != Fault::Killed && !(asNobody && root)) QCOMPARE(out.kept, kept);
        const std::string d =
            diff(expected, actual, row.move ? std::set<std::string>{} : mayBeRead);
        QVERIFY2(d.empty(), ("\n" + d).c_str());
        if (arrives && row.fault != Fault::Added) {
            // Folders keep their times too, set after their content.
            for (const auto& [k, t] : folderTimes) {
                struct stat st;
                QVERIFY(::lstat((k.empty() ? dest : dest + "/" + k).c_str(), &st) == 0);
                QCOMPARE(st.st_mtim.tv_sec, t.tv_sec);
                QCOMPARE(st.st_mtim.tv_nsec, t.tv_nsec);
            }
        }
        if (row.fault == Fault::HardLinks && arrives) {
            // Still one file under two names each, as in the source.
            for (const auto& [a, b] :
                 {std::pair{"/a.txt", "/sub/hard"}, std::pair{"/c-again", "/sub/deeper/c.txt"}}) {
                struct stat x, y;
                QVERIFY(::lstat((dest + a).c_str(), &x) == 0 &&
                        ::lstat((dest + b).c_str(), &y) == 0);
                QCOMPARE(x.st_ino, y.st_ino);
                QCOMPARE(x.st_nlink, nlink_t(2));
            }
        }
        if (row.fault == Fault::DiskFull) {
            struct statvfs vfs; // the space of the partial copy is free again
            QVERIFY(::statvfs(f.path(folderKey).c_str(), &vfs) == 0);
            QCOMPARE(vfs.f_bfree, vfs.f_blocks);
        }
    }
};

DISKTREE_TEST_MAIN(TestGuarantees)
#include "tst_guarantees.moc"
