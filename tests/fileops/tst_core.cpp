// The file operation core on real folders: each case sets up a small tree on
// the disk (D/) and on /dev/shm (M/), runs one operation and compares every
// name, byte and attribute afterwards with what the operation should have done.
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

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

// Options that take a test seam.
fileops::Options seamed(const fileops::Seam& seam) {
    fileops::Options o;
    // Only the address is kept, so the seam must outlive every operation run with these options.
    o.seam = &seam;
    return o;
}

// Both times have odd nanoseconds, so a copy that keeps whole seconds or swaps the two is noticed.
// The access time is the older one: on a relatime mount the first ordinary read then updates it,
// which makes a stray read visible in diff.
constexpr timespec OldAtime{981158400, 123456789};  // 2001-02-03
constexpr timespec OldMtime{1117584000, 987654321}; // 2005-06-01

// The two roots of one test, on the disk and on /dev/shm, with whatever was mounted below them.
// Paths in the cases are written against these roots and resolved by path(); tree() reads both
// back under the same "D/" and "M/" names.
struct Fixture {
    QTemporaryDir diskDir{QDir::tempPath() + "/tv-fileops-XXXXXX"};
    QTemporaryDir memDir{"/dev/shm/tv-fileops-XXXXXX"};
    std::string disk = diskDir.path().toStdString();
    std::string mem = memDir.path().toStdString();
    std::vector<std::string> mounts;

    // Mounts go in reverse order and before the trees, since a mount point cannot be removed while
    // something is mounted on it. Detaching works even if a file there is still open.
    ~Fixture() {
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
        removeTree(disk);
        removeTree(mem);
    }
    // A failed stat counts as "not across", so the cases that need two file systems are skipped
    // and not run on a wrong assumption.
    bool crossFs() const {
        struct stat a, b;
        return ::stat(disk.c_str(), &a) == 0 && ::stat(mem.c_str(), &b) == 0 &&
               a.st_dev != b.st_dev;
    }
    // "D/x" is x on the disk, "M/x" on the other file system, anything else is used as is.
    std::string path(const std::string& p) const {
        // Dropping one character keeps the slash: "D/a" becomes the disk root followed by "/a".
        if (p.rfind("D/", 0) == 0) return disk + p.substr(1);
        if (p.rfind("M/", 0) == 0) return mem + p.substr(1);
        return p;
    }
    Tree tree() const {
        Tree t = snapshot(disk, "D/");
        // merge leaves out keys that already exist; the different prefixes rule that out.
        t.merge(snapshot(mem, "M/"));
        return t;
    }
};

// A file with everything a copy has to carry: bytes, mode, times, user attributes.
void report(Fixture& f, const std::string& at, mode_t mode = 0640,
            const std::string& bytes = std::string("quarterly figures\n\0tail\n", 24)) {
    const std::string p = f.path(at);
    // The default contents are given with an explicit length of 24, since the NUL in the middle
    // would otherwise end the string after 18 bytes. Code that treats contents as C strings then
    // shows up as a short copy.
    makeFile(p, bytes, mode, {{"user.tag", "отчёт"}, {"user.big", std::string(3000, 'x')}});
    // Comes last because writing the contents sets a new modification time.
    setTimes(p, OldAtime, OldMtime);
}

// Gives the same bytes for the same size on each call, starting 0x00, 0xbb. They vary along the
// file, so a chunk lost, repeated or written at the wrong offset is likely to change the
// comparison.
std::string bigBytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 2654435761u) >> 13);
    return s;
}

enum class Op { Copy, Move, Delete };
// Where the operation runs: in the test process, in a child with a file-size limit, or in a child
// that has become an unprivileged user.
enum class Run { Here, FileLimit, AsNobody };

// One operation with its starting files and expected errno. Only setup, check and the paths differ
// between cases; the expected tree is worked out in operations() from op, error and run.
struct Case {
    const char* tag;
    Op op;
    // In the D/ or M/ notation of Fixture::path. A path without either prefix is handed over
    // unchanged, which is how the relative-path cases get theirs.
    std::string source;
    std::string folder; // destination folder exactly as given to destinationPath
    int error;          // expected errno, 0 for success
    // Builds the case's files; returns a reason to skip when the system cannot.
    std::function<std::string(Fixture&)> setup;
    // Limits and user changes cannot be undone in the test process, so cases that need them name
    // another value here.
    Run run = Run::Here;
    std::function<void(Fixture&)> check = {}; // more to look at afterwards
};

const std::string Cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2.txt"; // "Привет.txt" in Windows-1251
// 251 + 4 = 255 bytes, the longest name Linux file systems commonly take. A temporary name made by
// adding anything to it would be refused.
const std::string Long255 = std::string(251, 'n') + ".txt";

// The setup most cases share. The empty string it returns means "go ahead"; any text would skip
// the case.
std::string plain(Fixture& f) {
    report(f, "D/a/report.txt");
    return {};
}
// The lambda captures by value because it is called long after these arguments are gone.
std::function<std::string(Fixture&)> named(std::string name, std::string where = "D/a/") {
    return [=](Fixture& f) {
        report(f, where + name);
        return std::string();
    };
}

// The sources hold two or three 4 KiB blocks of data in 64 MiB, so 1 MiB allocated leaves ample
// room for file system overhead, while a copy that writes its holes out as zeros goes far over it.
void sparseStaysSparse(Fixture& f, const std::string& at) {
    struct stat st;
    QVERIFY(::stat(f.path(at).c_str(), &st) == 0);
    QCOMPARE(st.st_size, 64ll << 20);
    QVERIFY2(st.st_blocks * 512 <= (1 << 20),
             qPrintable(QString("%1 bytes allocated").arg(st.st_blocks * 512)));
}

// Needs the right to mount; otherwise the reason goes back as the text to skip with. The mount is
// recorded only once it exists, so the destructor has nothing false to detach.
std::string mountSmallTmpfs(Fixture& f, const std::string& at) {
    makeFolder(f.path(at));
    if (::mount("tv-full", f.path(at).c_str(), "tmpfs", 0, "size=64k") != 0)
        return std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
    f.mounts.push_back(f.path(at));
    return {};
}

// Returns the list in a fixed order on each call. The rows of operations_data() carry only an
// index into it, and operations() builds the list again to look the case up.
std::vector<Case> cases() {
    std::vector<Case> c;
    // Copy.
    c.push_back({"copy into another folder", Op::Copy, "D/a/report.txt", "D/b", 0, plain});
    // The folder reaches destinationPath with its slashes, while the expected tree uses the key
    // keyOf makes from it, so both spellings have to end up at D/b/report.txt.
    c.push_back({"copy into a folder ending in /", Op::Copy, "D/a/report.txt", "D/b/", 0, plain});
    c.push_back({"copy into a folder ending in //", Op::Copy, "D/a/report.txt", "D/b//", 0, plain});
    // With an error expected, the whole tree has to stay as it was: the older file must keep its
    // own contents, mode 0600 and times.
    c.push_back(
        {"copy onto an existing name", Op::Copy, "D/a/report.txt", "D/b", EEXIST, [](Fixture& f) {
             report(f, "D/a/report.txt");
             report(f, "D/b/report.txt", 0600, "older file\n");
             return std::string();
         }});
    // The destination is the source itself, so anything that truncated it first would destroy the
    // file.
    c.push_back({"copy into its own folder", Op::Copy, "D/a/report.txt", "D/a", EEXIST, plain});
    c.push_back(
        {"copy onto a dangling link", Op::Copy, "D/a/report.txt", "D/b", EEXIST, [](Fixture& f) {
             report(f, "D/a/report.txt");
             // An open that followed this link would create D/c/planted, which the comparison
             // would list as extra.
             makeLink(f.path("D/b/report.txt"), "../c/planted");
             return std::string();
         }});
    c.push_back(
        {"copy onto a link to a file", Op::Copy, "D/a/report.txt", "D/b", EEXIST, [](Fixture& f) {
             report(f, "D/a/report.txt");
             makeFile(f.path("D/c/victim"), "keep me\n");
             // Writing through the link would change the victim, which the comparison covers
             // although the case never names it.
             makeLink(f.path("D/b/report.txt"), f.path("D/c/victim"));
             return std::string();
         }});
    c.push_back({"copy onto a folder of that name", Op::Copy, "D/a/report.txt", "D/b", EEXIST,
                 [](Fixture& f) {
                     report(f, "D/a/report.txt");
                     makeFolder(f.path("D/b/report.txt"));
                     return std::string();
                 }});
    c.push_back({"copy to another file system", Op::Copy, "D/a/report.txt", "M/b", 0, plain});
    c.push_back({"copy from another file system", Op::Copy, "M/b/report.txt", "D/b", 0,
                 named("report.txt", "M/b/")});
    c.push_back({"copy of a read-only file", Op::Copy, "D/a/report.txt", "D/b", 0, [](Fixture& f) {
                     // The copy must end up as 0444 too, yet its data and attributes have to be
                     // written before that mode forbids it.
                     report(f, "D/a/report.txt", 0444);
                     return std::string();
                 }});
    c.push_back({"copy of an empty file", Op::Copy, "D/a/empty", "D/b", 0, [](Fixture& f) {
                     report(f, "D/a/empty", 0755, "");
                     return std::string();
                 }});
    c.push_back({"copy of a 5 MiB file", Op::Copy, "D/a/big.bin", "M/b", 0, [](Fixture& f) {
                     report(f, "D/a/big.bin", 0644, bigBytes(5 << 20));
                     return std::string();
                 }});
    // Run once within the disk and once across; the first letter of the destination picks the tag,
    // so the rows have different names.
    for (const char* to : {"D/b", "M/b"})
        c.push_back(
            {to[0] == 'D' ? "copy of a sparse file" : "copy of a sparse file to shm", Op::Copy,
             "D/a/sparse.img", to, 0,
             [](Fixture& f) {
                 // Data at the very start, in the middle and in the last 4 KiB, with holes
                 // between. The last block ends exactly at the file's end.
                 makeSparse(f.path("D/a/sparse.img"), 64 << 20, {0, 20 << 20, (64 << 20) - 4096});
                 return std::string();
             },
             Run::Here,
             [to](Fixture& f) { sparseStaysSparse(f, std::string(to) + "/sparse.img"); }});
    c.push_back(
        {"copy of a link copies its target", Op::Copy, "D/a/link.txt", "D/b", 0, [](Fixture& f) {
             report(f, "D/c/target.txt");
             // The target is relative to D/a. What should arrive as D/b/link.txt is a regular file
             // with the target's contents and attributes, not a link.
             makeLink(f.path("D/a/link.txt"), "../c/target.txt");
             return std::string();
         }});
    c.push_back(
        {"copy of a Windows-1251 name", Op::Copy, "D/a/" + Cp1251, "D/b", 0, named(Cp1251)});
    c.push_back({"copy of a name with a newline", Op::Copy, "D/a/two\nlines", "D/b", 0,
                 named("two\nlines")});
    c.push_back(
        {"copy of a name with a leading dash", Op::Copy, "D/a/-rf", "D/b", 0, named("-rf")});
    c.push_back({"copy of a name with \\ and :", Op::Copy, "D/a/a\\b:c.txt", "D/b", 0,
                 named("a\\b:c.txt")});
    c.push_back({"copy of a 255-byte name", Op::Copy, "D/a/" + Long255, "M/b", 0, named(Long255)});
    // The setup makes report.txt, so the folder is there and only the named file is missing.
    c.push_back({"copy of a missing source", Op::Copy, "D/a/gone.txt", "D/b", ENOENT, plain});
    c.push_back(
        {"copy of a pipe", Op::Copy, "D/a/pipe", "D/b", fileops::SpecialFile, [](Fixture& f) {
             makeFifo(f.path("D/a/pipe"));
             return std::string();
         }});
    // Reading the target never reaches an end, so it has to be refused by its type before any
    // contents are copied.
    c.push_back({"copy of a link to /dev/zero", Op::Copy, "D/a/zero", "D/b", fileops::SpecialFile,
                 [](Fixture& f) {
                     makeLink(f.path("D/a/zero"), "/dev/zero");
                     return std::string();
                 }});
    c.push_back(
        {"copy into a missing folder", Op::Copy, "D/a/report.txt", "D/nowhere", ENOENT, plain});
    c.push_back({"copy of a relative path", Op::Copy, "a/report.txt", "D/b", EINVAL, plain});
    c.push_back({"copy onto a full disk", Op::Copy, "D/a/big.bin", "D/full", ENOSPC,
                 [](Fixture& f) {
                     // 1 MiB can never fit into the 64 KiB mounted over D/full, so the copy fails
                     // partway through, after some data may have been written.
                     report(f, "D/a/big.bin", 0644, bigBytes(1 << 20));
                     return mountSmallTmpfs(f, "D/full");
                 },
                 Run::Here,
                 [](Fixture& f) {
                     // Nothing hidden either: the space of the partial copy is free again.
                     struct statvfs vfs;
                     QVERIFY(::statvfs(f.path("D/full").c_str(), &vfs) == 0);
                     QCOMPARE(vfs.f_bfree, vfs.f_blocks);
                 }});
    // The child may write files of up to 64 KiB, so the 1 MiB copy runs into the limit partway.
    c.push_back({"copy over the file-size limit", Op::Copy, "D/a/big.bin", "D/b", EFBIG,
                 [](Fixture& f) {
                     report(f, "D/a/big.bin", 0644, bigBytes(1 << 20));
                     return std::string();
                 },
                 Run::FileLimit});
    c.push_back({"copy into a folder without write permission", Op::Copy, "D/a/report.txt", "D/b",
                 EACCES,
                 [](Fixture& f) {
                     // The temporary root is opened to 0755 below, since QTemporaryDir makes it
                     // for its owner alone and the child could not even reach the source. As root,
                     // D/b at 0755 already shuts out the other user; as an ordinary user the test
                     // owns D/b, so it takes 0555.
                     report(f, "D/a/report.txt", 0644);
                     ::chmod(f.disk.c_str(), 0755);
                     ::chmod(f.path("D/b").c_str(), ::geteuid() == 0 ? 0755 : 0555);
                     return std::string();
                 },
                 Run::AsNobody});
    c.push_back({"copy into a read-only file system", Op::Copy, "D/a/report.txt", "D/ro", EROFS,
                 [](Fixture& f) {
                     report(f, "D/a/report.txt");
                     const std::string ro = f.path("D/ro");
                     makeFolder(ro);
                     // A bind mount takes on the read-only flag only in a second, remounting call,
                     // hence the two steps.
                     if (::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0)
                         return std::string("cannot bind-mount: ") + std::strerror(errno);
                     // Recorded before the remount, so that it is detached even if that second
                     // step fails.
                     f.mounts.push_back(ro);
                     if (::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                 nullptr) != 0)
                         return std::string("cannot remount read-only: ") + std::strerror(errno);
                     return std::string();
                 }});

    // Move.
    c.push_back({"move within the file system", Op::Move, "D/a/report.txt", "D/b", 0, plain});
    c.push_back(
        {"move onto an existing name", Op::Move, "D/a/report.txt", "D/b", EEXIST, [](Fixture& f) {
             report(f, "D/a/report.txt");
             report(f, "D/b/report.txt", 0600, "older file\n");
             return std::string();
         }});
    c.push_back({"move into its own folder", Op::Move, "D/a/report.txt", "D/a/", EEXIST, plain});
    c.push_back(
        {"move onto a dangling link", Op::Move, "D/a/report.txt", "D/b", EEXIST, [](Fixture& f) {
             report(f, "D/a/report.txt");
             makeLink(f.path("D/b/report.txt"), "../c/planted");
             return std::string();
         }});
    // rename cannot cross file systems, so this needs a copy followed by removal of the source.
    // Bytes, mode, both times and attributes must still match what the source had.
    c.push_back({"move across file systems", Op::Move, "D/a/report.txt", "M/b", 0, plain});
    c.push_back({"move across file systems back", Op::Move, "M/b/report.txt", "D/a", 0,
                 named("report.txt", "M/b/")});
    c.push_back({"move across onto an existing name", Op::Move, "D/a/report.txt", "M/b", EEXIST,
                 [](Fixture& f) {
                     report(f, "D/a/report.txt");
                     report(f, "M/b/report.txt", 0600, "older file\n");
                     return std::string();
                 }});
    c.push_back({"move across onto a dangling link", Op::Move, "D/a/report.txt", "M/b", EEXIST,
                 [](Fixture& f) {
                     report(f, "D/a/report.txt");
                     makeLink(f.path("M/b/report.txt"), "planted");
                     return std::string();
                 }});
    c.push_back({"move of a sparse file across", Op::Move, "D/a/sparse.img", "M/b", 0,
                 [](Fixture& f) {
                     // Starts and ends with a hole, unlike the copied file: copying the data
                     // blocks alone would leave the size at 30 MiB + 4 KiB, not 64 MiB.
                     makeSparse(f.path("D/a/sparse.img"), 64 << 20, {4096, 30 << 20});
                     return std::string();
                 },
                 Run::Here, [](Fixture& f) { sparseStaysSparse(f, "M/b/sparse.img"); }});
    // The link's own text and modification time are compared, so the move across has to recreate
    // both. Its target must stay where it is, unchanged.
    for (const char* to : {"D/b", "M/b"})
        c.push_back({to[0] == 'D' ? "move of a link moves the link"
                                  : "move of a link across moves the link",
                     Op::Move, "D/a/link.txt", to, 0, [](Fixture& f) {
                         report(f, "D/c/target.txt");
                         makeLink(f.path("D/a/link.txt"), f.path("D/c/target.txt"));
                         return std::string();
                     }});
    c.push_back(
        {"move of a dangling link across", Op::Move, "D/a/dangling", "M/b", 0, [](Fixture& f) {
             makeLink(f.path("D/a/dangling"), "nowhere");
             return std::string();
         }});
    c.push_back(
        {"move of a Windows-1251 name across", Op::Move, "D/a/" + Cp1251, "M/b", 0, named(Cp1251)});
    c.push_back({"move of a name with a newline", Op::Move, "D/a/two\nlines", "D/b", 0,
                 named("two\nlines")});
    c.push_back(
        {"move of a name with a leading dash", Op::Move, "D/a/-rf", "M/b", 0, named("-rf")});
    c.push_back({"move of a name with \\ and :", Op::Move, "D/a/a\\b:c.txt", "D/b", 0,
                 named("a\\b:c.txt")});
    c.push_back(
        {"move of a 255-byte name across", Op::Move, "D/a/" + Long255, "M/b", 0, named(Long255)});
    c.push_back({"move of a missing source", Op::Move, "D/a/gone.txt", "D/b", ENOENT, plain});
    c.push_back({"move of a pipe across", Op::Move, "D/a/pipe", "M/b", fileops::SpecialFile,
                 [](Fixture& f) {
                     makeFifo(f.path("D/a/pipe"));
                     return std::string();
                 }});
    // The source must survive in full: it may be removed only after the whole copy has succeeded.
    c.push_back(
        {"move across onto a full disk", Op::Move, "D/a/big.bin", "D/full", ENOSPC, [](Fixture& f) {
             report(f, "D/a/big.bin", 0644, bigBytes(1 << 20));
             return mountSmallTmpfs(f, "D/full");
         }});
    c.push_back({"move out of a folder without write permission", Op::Move, "D/b/report.txt", "M/b",
                 EACCES,
                 [](Fixture& f) {
                     // The source can be read and M/b written by the child, so the copy itself can
                     // succeed; it is the removal from D/b that is refused. Nothing may remain in
                     // M/b then.
                     report(f, "D/b/report.txt", 0644);
                     ::chmod(f.disk.c_str(), 0755);
                     ::chmod(f.mem.c_str(), 0777);
                     ::chmod(f.path("M/b").c_str(), 0777);
                     ::chmod(f.path("D/b").c_str(), ::geteuid() == 0 ? 0755 : 0555);
                     return std::string();
                 },
                 Run::AsNobody});

    c.push_back({"move of another's file out of a sticky folder", Op::Move, "D/s/report.txt", "M/b",
                 EPERM,
                 [](Fixture& f) {
                     // Write access to the folder, yet the kernel refuses the removal:
                     // the published copy has to be taken back.
                     if (::geteuid() != 0) return std::string("needs a second user");
                     // In a sticky folder only the owner of the file or folder, or a privileged
                     // process, may remove a file. Both belong to root here, so the child is
                     // refused despite mode 01777.
                     makeFolder(f.path("D/s"), 01777);
                     report(f, "D/s/report.txt", 0644);
                     ::chmod(f.disk.c_str(), 0755);
                     ::chmod(f.mem.c_str(), 0777);
                     ::chmod(f.path("M/b").c_str(), 0777);
                     return std::string();
                 },
                 Run::AsNobody});

    // Delete.
    c.push_back({"delete a file", Op::Delete, "D/a/report.txt", "", 0, plain});
    c.push_back(
        {"delete a link, not its target", Op::Delete, "D/a/link.txt", "", 0, [](Fixture& f) {
             report(f, "D/c/target.txt");
             makeLink(f.path("D/a/link.txt"), "../c/target.txt");
             return std::string();
         }});
    c.push_back({"delete a dangling link", Op::Delete, "D/a/dangling", "", 0, [](Fixture& f) {
                     makeLink(f.path("D/a/dangling"), "nowhere");
                     return std::string();
                 }});
    c.push_back({"delete a Windows-1251 name", Op::Delete, "D/a/" + Cp1251, "", 0, named(Cp1251)});
    c.push_back(
        {"delete a name with a newline", Op::Delete, "D/a/two\nlines", "", 0, named("two\nlines")});
    c.push_back({"delete a name with a leading dash", Op::Delete, "D/a/-rf", "", 0, named("-rf")});
    c.push_back({"delete a 255-byte name", Op::Delete, "D/a/" + Long255, "", 0, named(Long255)});
    // Refused although D/b is empty: this call removes single files and links.
    c.push_back({"delete a folder", Op::Delete, "D/b", "", EISDIR, plain});
    // Decided by the link itself, not by the folder it leads to; D/b has to stay.
    c.push_back({"delete a link to a folder", Op::Delete, "D/a/folder", "", 0, [](Fixture& f) {
                     makeLink(f.path("D/a/folder"), "../b");
                     return std::string();
                 }});
    // The link goes although a device stands behind it, whereas the pipe in the next case is
    // itself the special file and is refused.
    c.push_back({"delete a link to a device", Op::Delete, "D/a/null", "", 0, [](Fixture& f) {
                     makeLink(f.path("D/a/null"), "/dev/null");
                     return std::string();
                 }});
    c.push_back({"delete a pipe", Op::Delete, "D/a/pipe", "", fileops::SpecialFile, [](Fixture& f) {
                     makeFifo(f.path("D/a/pipe"));
                     return std::string();
                 }});
    c.push_back({"delete a missing file", Op::Delete, "D/a/gone.txt", "", ENOENT, plain});
    c.push_back({"delete a relative path", Op::Delete, "a/report.txt", "", EINVAL, plain});
    return c;
}

// A set of seam switches under which all cases are repeated, so the less usual ways through the
// file operations must give the same results as the default one.
struct Route {
    const char* tag;
    fileops::Seam seam;
};

std::vector<Route> routes() {
    fileops::Seam plainCopy;
    plainCopy.plainCopy = true;
    fileops::Seam named;
    named.namedTemporary = true;
    // Starts from the previous seam, so the last route runs with both switches set.
    fileops::Seam linked = named;
    linked.noRenameNoReplace = true;
    return {{"fast", {}},
            {"plain copy", plainCopy},
            {"named temporary", named},
            {"link instead of rename", linked}};
}

// Runs the operation, in a child when it needs a limit or another user;
// the child reports the errno as its exit status.
int runOp(Run run, const std::function<fileops::Result()>& op) {
    // An ordinary user already lacks the rights such a case wants missing, so the operation can
    // run in this process.
    if (run == Run::Here || (run == Run::AsNobody && ::geteuid() != 0)) return op().error;
    // A child, because a process that has given up root cannot get it back and a lowered hard
    // limit would hold for later cases. It leaves through _exit, so it runs none of the parent's
    // exit handlers and flushes none of the output it inherited.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // By default SIGXFSZ kills a process that writes past the limit. Ignored, it lets the
        // write fail with EFBIG, which the operation can then report.
        if (run == Run::FileLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 << 10, 64 << 10};
            // 250 and 251 lie above the errno values Linux uses, so the caller can tell a failed
            // preparation from a failed operation and skip.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(250);
        } else if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                   ::setresuid(65534, 65534, 65534) != 0) {
            ::_exit(251);
        }
        ::_exit(op().error);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit status keeps only eight bits, enough for these errno values. A child killed by a
    // signal gives -1, which matches no expected error.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Brings a folder from a case into the form snapshot uses for its names: "D/b//" becomes "D/b".
// The bound of 2 keeps the "D/" prefix from being shortened.
std::string keyOf(const std::string& folder) {
    std::string k = folder;
    while (k.size() > 2 && k.back() == '/')
        k.pop_back();
    return k;
}

} // namespace

class TestCore : public QObject {
    Q_OBJECT

private slots:
    // A new mount namespace alone is not enough where "/" is shared, as mounts would still spread
    // to the rest of the system; marking everything private stops that. Without the privilege
    // nothing is changed here, and the cases that mount skip themselves.
    void initTestCase() {
        // Mounts made by the cases stay private to this process and vanish with it.
        if (::unshare(CLONE_NEWNS) == 0)
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }

    // Works on strings only, no files needed. The columns are QByteArray and not QString so that a
    // name in invalid UTF-8 passes through unaltered.
    void names_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("dest");
        QTest::newRow("plain") << QByteArray("/home/u/report.txt") << QByteArray("/backup")
                               << QByteArray("report.txt") << QByteArray("/backup/report.txt");
        // The root already ends in a slash, so none may be added: the result is "/report.txt", not
        // "//report.txt".
        QTest::newRow("root folder") << QByteArray("/home/u/report.txt") << QByteArray("/")
                                     << QByteArray("report.txt") << QByteArray("/report.txt");
        QTest::newRow("folder ending in /") << QByteArray("/a/b.txt") << QByteArray("/backup/")
                                            << QByteArray("b.txt") << QByteArray("/backup/b.txt");
        QTest::newRow("colon is part of the name")
            << QByteArray("/a/b:c.txt") << QByteArray("/d") << QByteArray("b:c.txt")
            << QByteArray("/d/b:c.txt");
        QTest::newRow("backslash is part of the name")
            << QByteArray("/a/C:\\x\\y.txt") << QByteArray("/d") << QByteArray("C:\\x\\y.txt")
            << QByteArray("/d/C:\\x\\y.txt");
        QTest::newRow("no slash") << QByteArray("report.txt") << QByteArray("/d")
                                  << QByteArray("report.txt") << QByteArray("/d/report.txt");
        QTest::newRow("invalid UTF-8")
            << QByteArray("/a/\xcf\xf0\xe8.txt") << QByteArray("/d")
            << QByteArray("\xcf\xf0\xe8.txt") << QByteArray("/d/\xcf\xf0\xe8.txt");
        // Without a last component there is no name, and an empty name must give an empty
        // destination, not the folder itself.
        QTest::newRow("path ending in /")
            << QByteArray("/a/") << QByteArray("/d") << QByteArray() << QByteArray();
        QTest::newRow("no folder")
            << QByteArray("/a/b") << QByteArray() << QByteArray("b") << QByteArray();
    }
    void names() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, dest);
        const std::string n = fileops::fileName(path.toStdString());
        QCOMPARE(QByteArray::fromStdString(n), name);
        // Uses the name just computed, as operations() does, so the two functions are tested
        // together.
        QCOMPARE(QByteArray::fromStdString(fileops::destinationPath(folder.toStdString(), n)),
                 dest);
    }

    // Crosses every case with every route and gives each pair its own row, so a failure names
    // both.
    void operations_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("route");
        const auto all = cases();
        const auto ways = routes();
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t r = 0; r < ways.size(); ++r)
                QTest::addRow("%s [%s]", all[i].tag, ways[r].tag) << int(i) << int(r);
    }
    // Builds the case's files, takes a snapshot, derives the tree the operation should leave, runs
    // it and compares. The order matters: the snapshot must come after the setup, and the expected
    // entries must be read before the operation touches anything.
    void operations() {
        QFETCH(int, index);
        QFETCH(int, route);
        const Case c = cases()[size_t(index)];
        const fileops::Seam seam = routes()[size_t(route)].seam;

        Fixture f;
        QVERIFY(f.diskDir.isValid() && f.memDir.isValid());
        const bool touchesMem = c.source.rfind("M/", 0) == 0 || c.folder.rfind("M/", 0) == 0;
        // On a single file system the case would pass without testing the crossing at all.
        if (touchesMem && !f.crossFs()) QSKIP("/dev/shm is on the same file system here");
        // Present in every case, so setups need to create only what is special to them.
        for (const char* d : {"D/a", "D/b", "D/c", "M/b"})
            makeFolder(f.path(d));
        if (const std::string skip = c.setup(f); !skip.empty()) QSKIP(skip.c_str());

        const std::string source = f.path(c.source);
        const std::string name = fileops::fileName(source);
        // Takes the folder exactly as the case wrote it, trailing slashes included, so
        // destinationPath is part of what is tested.
        const std::string dest = fileops::destinationPath(f.path(c.folder), name);
        const std::string sourceKey = c.source, destKey = keyOf(c.folder) + "/" + name;
        const Tree before = f.tree();

        // Begins as an unchanged tree. A failing case adds nothing to it, and so demands that the
        // failure left no trace.
        Tree expected = before;
        std::set<std::string> mayBeRead;
        if (c.op == Op::Copy && c.error == 0) {
            // Follows a link, so for a copied link the entry describes the target, read before the
            // operation can move its access time.
            Entry e = read(source, true);
            expected[destKey] = e;
            // Excuses only the source's access time. The copy must still carry the original one,
            // as its own name is not in the set.
            mayBeRead = {sourceKey};
            // For a link, the file actually read is its target; the name added below is the one
            // the link case's setup uses.
            struct stat st;
            if (::lstat(source.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                mayBeRead.insert("D/c/target.txt");
        } else if (c.op == Op::Copy) {
            mayBeRead = {sourceKey};
        } else if (c.op == Op::Move && c.run == Run::AsNobody && c.error != 0) {
            mayBeRead = {sourceKey}; // only the owner may read without touching the access time
        } else if (c.op == Op::Move && c.error == 0) {
            // The whole entry moves to the new name, access time included, so even a move that has
            // to read the source must hand over the time from before that read.
            expected[destKey] = before.at(sourceKey);
            expected.erase(sourceKey);
        } else if (c.op == Op::Delete && c.error == 0) {
            expected.erase(sourceKey);
        }

        // Captures by reference work in a forked child too, as it runs on its own copy of this
        // memory.
        const int error = runOp(c.run, [&] {
            switch (c.op) {
            case Op::Copy:
                return fileops::copy(source, dest, seamed(seam), fileops::Link::Target);
            case Op::Move:
                return fileops::move(source, dest, seamed(seam));
            case Op::Delete:
                return fileops::remove(source, seamed(seam));
            }
            // Not reached with the three operations there are; it gives the lambda a value on the
            // path after the switch.
            return fileops::Result{};
        });
        if (error == 250 || error == 251) QSKIP("cannot limit the child process");
        QCOMPARE(error, c.error);

        // Reading a source may update its access time; nothing else may differ.
        const std::string unexpected = diff(expected, f.tree(), mayBeRead);
        QVERIFY2(unexpected.empty(), ("\n" + unexpected).c_str());
        // Runs after the comparison, since a failed QVERIFY2 has already returned and the extra
        // look would add nothing.
        if (c.check) c.check(f);
    }

    // A file that reports no size but has contents (as /proc's do) is copied
    // to its end, not to the size it reported.
    void copiesToTheEnd() {
        Fixture f;
        makeFolder(f.path("D/b"));
        struct stat st;
        QVERIFY(::stat("/proc/version", &st) == 0);
        // Confirms the premise: if the file reported its size, the test would show nothing.
        QCOMPARE(st.st_size, 0);
        const auto r = fileops::copy("/proc/version", f.path("D/b/version"));
        QCOMPARE(r.error, 0);
        const std::string copied = read(f.path("D/b/version")).bytes;
        // Without this, two empty readings would compare equal and the test would pass.
        QVERIFY(!copied.empty());
        QCOMPARE(copied, read("/proc/version").bytes);
    }

    // Progress of a folder: the totals counted before anything is copied, the
    // figures never going back, no more than a few reports a second, and a
    // last one with everything done. The cancel flag set from a report stops
    // the copy with nothing left behind.
    void progress() {
        Fixture f;
        makeFolder(f.path("D/a"));
        makeFolder(f.path("D/a/box"));
        makeFolder(f.path("D/a/box/sub"));
        makeFolder(f.path("D/b"));
        const int files = 40;
        // Odd numbers go into sub, even ones into box itself, so both levels hold 20 files.
        for (int i = 0; i < files; ++i)
            makeFile(f.path("D/a/box/" + std::string(i % 2 ? "sub/" : "") + std::to_string(i)),
                     bigBytes(1000 + size_t(i)));
        // File i has 1000 + i bytes; over i = 0 to 39 that is 40000 + 780 = 40780.
        const std::uint64_t bytes = 40 * 1000 + 39 * 40 / 2;
        const std::uint64_t items = files + 2; // and the two folders, box itself included
        std::vector<fileops::Progress> seen;
        fileops::Seam slow; // a slow disk: 20 ms a file
        slow.chunk = [](const std::string&, std::uint64_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        fileops::Options options = seamed(slow);
        // Keeps a copy of each report, in order, so the whole sequence can be examined once the
        // copy is over.
        options.progress = [&](const fileops::Progress& p) { seen.push_back(p); };
        const auto started = std::chrono::steady_clock::now();
        QCOMPARE(fileops::copy(f.path("D/a/box"), f.path("D/b/box"), options).error, 0);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.front().bytesDone, 0u);
        QCOMPARE(seen.front().bytesTotal, bytes);
        QCOMPARE(seen.front().itemsTotal, items);
        for (size_t i = 1; i < seen.size(); ++i) {
            QVERIFY(seen[i].bytesDone >= seen[i - 1].bytesDone);
            QVERIFY(seen[i].itemsDone >= seen[i - 1].itemsDone);
        }
        QCOMPARE(seen.back().bytesDone, bytes);
        QCOMPARE(seen.back().itemsDone, items);
        QCOMPARE(seen.back().bytesTotal, bytes);
        // Allows five reports a second and three more for the first, the last and rounding: a copy
        // of 0.8 s may send 4 + 3 = 7.
        QVERIFY2(seen.size() <= size_t(took * 5) + 3, qPrintable(QString::number(seen.size())));

        std::atomic<bool> cancel{false};
        options.cancel = &cancel;
        // Half of 42 items is 21, so the first report with 22 or more done raises the flag. By
        // then part of the tree has been copied and has to be cleared away again.
        options.progress = [&](const fileops::Progress& p) { cancel = p.itemsDone > items / 2; };
        QCOMPARE(fileops::copy(f.path("D/a/box"), f.path("D/b/again"), options).error, ECANCELED);
        QCOMPARE(snapshot(f.path("D/b")).count("again"), size_t(0));
        // The finished copy from the first half is still there. Any other name, such as a
        // temporary one, is a leftover of the cancelled copy.
        for (const auto& [name, e] : snapshot(f.path("D/b")))
            QVERIFY2(name.rfind("box", 0) == 0, name.c_str());
    }

    // A file system without user attributes (ramfs) takes the copy and the
    // move without them; everything else arrives.
    void withoutUserAttributes_data() {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void withoutUserAttributes() {
        QFETCH(bool, move);
        Fixture f;
        makeFolder(f.path("D/a"));
        makeFolder(f.path("D/ram"));
        if (::mount("tv-ram", f.path("D/ram").c_str(), "ramfs", 0, nullptr) != 0)
            QSKIP("cannot mount a ramfs");
        f.mounts.push_back(f.path("D/ram"));
        report(f, "D/a/report.txt");
        // Read before the operation, while the access time is still the original.
        Entry want = read(f.path("D/a/report.txt"));
        const auto r = move ? fileops::move(f.path("D/a/report.txt"), f.path("D/ram/report.txt"))
                            : fileops::copy(f.path("D/a/report.txt"), f.path("D/ram/report.txt"));
        QCOMPARE(r.error, 0);
        // The folders are read after the operation, so their entries only fill the map. What is
        // tested is the file: after a move, one left behind in a/ would be listed as extra.
        Tree expected{{"a", read(f.path("D/a"))}, {"ram", read(f.path("D/ram"))}};
        if (!move) expected["a/report.txt"] = want;
        // Cleared only after the source's entry was stored above: the original keeps its
        // attributes, just the copy on the ramfs goes without.
        want.xattrs.clear();
        expected["ram/report.txt"] = want;
        const std::string d = diff(expected, snapshot(f.disk), {"a/report.txt"});
        QVERIFY2(d.empty(), ("\n" + d).c_str());
    }

    // A copy or move into the root of the file system tree, seen from a
    // process whose root is a temporary folder.
    void intoRoot_data() {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("copy into /") << false << QByteArray("/");
        QTest::newRow("copy into //") << false << QByteArray("//");
        QTest::newRow("move into /") << true << QByteArray("/");
    }
    void intoRoot() {
        QFETCH(bool, move);
        QFETCH(QByteArray, folder);
        Fixture f;
        makeFolder(f.path("D/a"));
        report(f, "D/a/report.txt");
        const Entry original = read(f.path("D/a/report.txt"));
        // chroot cannot be undone and would cut the test off from its own files, so it happens in
        // a child and the parent compares the result through the real path.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // chroot does not change the working directory, so chdir brings it inside the new
            // root. 251 means not permitted, and the parent skips.
            if (::chroot(f.disk.c_str()) != 0 || ::chdir("/") != 0) ::_exit(251);
            const std::string dest = fileops::destinationPath(folder.toStdString(), "report.txt");
            // Both "/" and "//" already end in a slash, so only the name may be added:
            // "/report.txt" and "//report.txt". A different result ends the child with 252, which
            // fails the comparison with 0 in the parent.
            if (dest != folder.toStdString() + (folder.endsWith('/') ? "" : "/") + "report.txt")
                ::_exit(252);
            const auto r =
                move ? fileops::move("/a/report.txt", dest) : fileops::copy("/a/report.txt", dest);
            ::_exit(r.error);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 251) QSKIP("chroot is not permitted");
        QCOMPARE(WEXITSTATUS(status), 0);
        // The child's /report.txt lies directly in the disk folder when seen from here, so its key
        // has no folder in front.
        Tree want{{"a", read(f.path("D/a"))}, {"report.txt", original}};
        if (!move) want["a/report.txt"] = original;
        const std::string d = diff(want, snapshot(f.disk), {"a/report.txt"});
        QVERIFY2(d.empty(), ("\n" + d).c_str());
    }
};

// The change to the test user happens before any Fixture exists, so the temporary folders belong
// to that user.
DISKTREE_TEST_MAIN(TestCore)
#include "tst_core.moc"
