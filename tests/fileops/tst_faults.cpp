// Faults in the middle of an operation: the copying process killed, and a file
// appearing under the destination name between the check and the publication.
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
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
    // Only the address of the seam is stored, so the seam must outlive each call that gets these
    // options. The tests keep it in a local variable of the scope that makes the call.
    fileops::Options o;
    o.seam = &seam;
    return o;
}

// 512 MiB, or 536870912 bytes: exactly 512 of the 1 MiB blocks that writeLarge writes, and small
// enough for one full copy to fit in the 1 GiB tmpfs.
constexpr long long LargeBytes = 512ll << 20;

// A 64-bit digest of a file's bytes, to see a large source is still whole.
std::uint64_t digest(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    // 131072 words of 8 bytes, so each read asks for up to 1 MiB. The loop below hashes whole
    // 64-bit words, which suits the large source, whose length is a multiple of 8.
    std::vector<std::uint64_t> buf(1 << 17);
    std::uint64_t h = 1469598103934665603ull;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size() * 8);
        if (n <= 0) break;
        for (size_t i = 0; i < size_t(n) / 8; ++i)
            h = (h ^ buf[i]) * 1099511628211ull;
        h ^= std::uint64_t(n);
    }
    ::close(fd);
    return h;
}

// Returns void because QVERIFY and QCOMPARE leave the function with a plain return. A failure here
// therefore ends only this helper, not the caller.
void writeLarge(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    std::vector<std::uint64_t> buf(1 << 17);
    // Start of a xorshift sequence. It must not be zero, since shifts and xors of zero give zero
    // for ever. The fixed start gives the same bytes in each run, and words that are never zero
    // leave no empty blocks in the file.
    std::uint64_t x = 88172645463325252ull;
    for (long long done = 0; done < LargeBytes; done += static_cast<long long>(buf.size() * 8)) {
        for (auto& w : buf) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            w = x;
        }
        QCOMPARE(::write(fd, buf.data(), buf.size() * 8), ssize_t(buf.size() * 8));
    }
    ::close(fd);
}

// Counts in blocks of the file system, not bytes, and gives -1 on failure. It covers the whole
// file system, so other users of it change the number too.
long long freeBlocks(const std::string& path) {
    struct statvfs v;
    return ::statvfs(path.c_str(), &v) == 0 ? (long long)v.f_bfree : -1;
}

// Where the child is when SIGKILL comes. Midway and BeforePublish halt the child at a known point;
// Running lets it go on after its first chunk, so the kill may land anywhere, even after the end.
// The values travel through the test table as int.
enum class Kill { Midway, Running, BeforePublish };

} // namespace

// The rows of killed share one large source, made once in initTestCase, and each row must leave it
// as it was. The other tests build small trees of their own in temporary folders.
class TestFaults : public QObject {
    Q_OBJECT

    QTemporaryDir disk_{QDir::tempPath() + "/tv-faults-XXXXXX"};
    std::string source_;
    std::uint64_t sourceDigest_ = 0;
    struct stat sourceStat_ {};
    std::string tmpfs_; // a private tmpfs for exact space accounting, if mountable

private slots:
    void initTestCase() {
        QVERIFY(disk_.isValid());
        // With its own mount namespace, and propagation turned off from the root down, the tmpfs
        // mounted below is not seen by the rest of the system. Both steps need privileges; if the
        // tmpfs cannot be mounted, tmpfs_ stays empty and its rows are skipped.
        if (::unshare(CLONE_NEWNS) == 0)
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        const std::string root = disk_.path().toStdString();
        makeFolder(root + "/src");
        source_ = root + "/src/large.bin";
        writeLarge(source_);
        sourceDigest_ = digest(source_);
        QVERIFY(::stat(source_.c_str(), &sourceStat_) == 0);
        const std::string t = root + "/tmpfs";
        makeFolder(t);
        if (::mount("tv-faults", t.c_str(), "tmpfs", 0, "size=1g") == 0) tmpfs_ = t;
    }
    void cleanupTestCase() {
        // The unmount comes before removeTree, as the mount point lies inside the tree to be
        // removed. MNT_DETACH lets it succeed even if something still uses the mount.
        if (!tmpfs_.empty()) ::umount2(tmpfs_.c_str(), MNT_DETACH);
        removeTree(disk_.path().toStdString());
    }

    void killed_data() {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("when");
        for (const char* where : {"disk", "tmpfs", "shm"}) {
            QTest::addRow("copy to %s, stopped midway", where)
                << false << where << int(Kill::Midway);
            QTest::addRow("copy to %s, while running", where)
                << false << where << int(Kill::Running);
            QTest::addRow("copy to %s, before publishing", where)
                << false << where << int(Kill::BeforePublish);
        }
        // No "disk" here, as the source already lives on that disk. No Running either: a move that
        // finished before the kill would take away the source that later rows need.
        for (const char* where : {"tmpfs", "shm"}) {
            QTest::addRow("move to %s, stopped midway", where)
                << true << where << int(Kill::Midway);
            QTest::addRow("move to %s, before publishing", where)
                << true << where << int(Kill::BeforePublish);
        }
    }
    // SIGKILL in the middle of a large copy: nothing under the destination
    // name, no space held, the source whole.
    void killed() {
        QFETCH(bool, move);
        QFETCH(QString, where);
        QFETCH(int, when);
        std::string base;
        QTemporaryDir shm("/dev/shm/tv-faults-XXXXXX");
        if (where == "disk")
            base = disk_.path().toStdString();
        else if (where == "tmpfs")
            base = tmpfs_;
        else
            base = shm.path().toStdString();
        if (base.empty()) QSKIP("cannot mount a tmpfs");
        const std::string folder = base + "/dest-" + std::to_string(::getpid());
        makeFolder(folder);
        // Measured once the folder exists, and compared before it is removed, so the folder's own
        // blocks cancel out.
        const long long freeBefore = freeBlocks(folder);
        const std::string dest = fileops::destinationPath(folder, "large.bin");

        // The child sends "x" when it reaches the wanted point and, in the Running case, "p" when
        // it is about to publish. The parent must close its own write end after the fork, or its
        // reads would never see end of file once the child is dead.
        int pipeFd[2];
        QVERIFY(::pipe(pipeFd) == 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFd[0]);
            bool told = false;
            auto tell = [&](bool stop) {
                // The chunk callback can run many times, but "x" must go out once: the parent
                // takes a second byte to mean that publication had begun.
                if (!told && ::write(pipeFd[1], "x", 1) == 1) told = true;
                if (stop) ::pause();
            };
            fileops::Seam seam;
            if (Kill(when) == Kill::BeforePublish)
                seam.beforeCommit = [&](const std::string&) { tell(true); };
            if (Kill(when) == Kill::Running)
                seam.beforeCommit = [&](const std::string&) { (void)!::write(pipeFd[1], "p", 1); };
            // For Midway the threshold is 268435456 bytes, half of the file. Earlier calls return
            // at once and the copy goes on; the first call at or past it reports and then pauses
            // until the kill.
            if (Kill(when) != Kill::BeforePublish)
                seam.chunk = [&](const std::string&, std::uint64_t done) {
                    if (Kill(when) == Kill::Running)
                        tell(false);
                    else if (done >= std::uint64_t(LargeBytes / 2))
                        tell(true);
                };
            // The child leaves through _exit, so the destructors of its copies of the
            // QTemporaryDir objects don't run and delete folders the parent still uses.
            const auto r = move ? fileops::move(source_, dest, seamed(seam))
                                : fileops::copy(source_, dest, seamed(seam));
            ::_exit(r.error ? 2 : 3);
        }
        ::close(pipeFd[1]);
        char c;
        // Blocks until the child reports. If the child ends without a report, the read returns 0
        // at end of file and reached is false.
        const bool reached = ::read(pipeFd[0], &c, 1) == 1;
        ::kill(pid, SIGKILL);
        // Waiting reaps the child, so nothing can still be writing when the folder is examined.
        int status = 0;
        ::waitpid(pid, &status, 0);
        const bool published = ::read(pipeFd[0], &c, 1) == 1; // the child is gone: no blocking
        ::close(pipeFd[0]);
        QVERIFY2(reached, "the child never got into the copy");
        if (WIFEXITED(status) || published) QSKIP("the copy was complete before the kill arrived");
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // At most a staging item that the next operation into the folder removes.
        for (const auto& [name, entry] : snapshot(folder))
            QVERIFY2(name.rfind(".tarvidon-staging-", 0) == 0,
                     ("left in the destination folder: " + name).c_str());
        // The small copy should clear the leftover: one staging item plus "small" would make two
        // entries, and exactly one is expected. Its source lies beside the folder, not in it, so
        // it isn't counted. Both small files go before the free blocks are compared.
        if (!snapshot(folder).empty()) {
            const std::string other = base + "/other-" + std::to_string(::getpid());
            makeFile(other, "small\n");
            QCOMPARE(fileops::copy(other, folder + "/small").error, 0);
            ::unlink(other.c_str());
            QCOMPARE(snapshot(folder).size(), size_t(1));
            ::unlink((folder + "/small").c_str());
        }
        // Only the private tmpfs has no other users whose files come and go.
        if (where == "tmpfs") QCOMPARE(freeBlocks(folder), freeBefore);
        struct stat now;
        QVERIFY(::stat(source_.c_str(), &now) == 0);
        // The same inode shows that the name still leads to the same file; the digest shows that
        // its contents are intact.
        QCOMPARE(now.st_ino, sourceStat_.st_ino);
        QCOMPARE(now.st_size, sourceStat_.st_size);
        QCOMPARE(now.st_mtim.tv_nsec, sourceStat_.st_mtim.tv_nsec);
        QCOMPARE(digest(source_), sourceDigest_);
        // The parent's pid doesn't change between rows, so the next row with the same base uses
        // this folder name again.
        removeTree(folder);
    }

    void intruder_data() {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("across");
        QTest::addColumn<int>("route");
        QTest::addColumn<char>("kind");
        // The letters are the same ones that snapshot puts in an entry's kind, which lets the test
        // compare them directly. Three kinds, three routes and three operations give 27 rows.
        for (char kind : {'f', 'l', 'd'})
            for (int route : {0, 1, 2}) {
                const char* k = kind == 'f'   ? "a file"
                                : kind == 'l' ? "a dangling link"
                                              : "a folder";
                const char* r = route == 0   ? "fast"
                                : route == 1 ? "named temporary"
                                             : "link fallback";
                QTest::addRow("copy, %s appears [%s]", k, r) << false << false << route << kind;
                QTest::addRow("copy across, %s appears [%s]", k, r)
                    << false << true << route << kind;
                QTest::addRow("move across, %s appears [%s]", k, r)
                    << true << true << route << kind;
            }
    }
    // Something appears under the destination name after the check: it is
    // neither replaced nor removed, the operation reports EEXIST and leaves nothing else.
    void intruder() {
        QFETCH(bool, move);
        QFETCH(bool, across);
        QFETCH(int, route);
        QFETCH(char, kind);
        QTemporaryDir diskDir(QDir::tempPath() + "/tv-faults-XXXXXX");
        QTemporaryDir shmDir("/dev/shm/tv-faults-XXXXXX");
        const std::string disk = diskDir.path().toStdString();
        const std::string shm = shmDir.path().toStdString();
        struct stat a, b;
        QVERIFY(::stat(disk.c_str(), &a) == 0 && ::stat(shm.c_str(), &b) == 0);
        if (across && a.st_dev == b.st_dev) QSKIP("/dev/shm is on the same file system here");

        makeFolder(disk + "/a");
        makeFolder(disk + "/c");
        const std::string source = disk + "/a/report.txt";
        makeFile(source, "the source\n", 0644, {{"user.tag", "src"}});
        const std::string folder = (across ? shm : disk) + "/b";
        makeFolder(folder);
        const std::string dest = fileops::destinationPath(folder, "report.txt");
        // Only a path: nothing is created there, so the link is dangling. A write that followed
        // the link would show up as a file in the otherwise empty folder c.
        const std::string planted = disk + "/c/planted";
        // Proves that the newcomer really was planted by the callback, so that EEXIST is the
        // answer to it.
        bool called = false;
        fileops::Seam seam;
        // The routes build on each other: 0 sets neither flag, 1 sets only namedTemporary, 2 sets
        // both.
        seam.namedTemporary = route >= 1;
        seam.noRenameNoReplace = route == 2;
        seam.beforeCommit = [&](const std::string&) {
            called = true;
            if (kind == 'f')
                makeFile(dest, "someone else's\n", 0600);
            else if (kind == 'l')
                makeLink(dest, planted);
            else
                makeFolder(dest);
        };
        const Tree sourceBefore = snapshot(disk + "/a");
        const auto r = move ? fileops::move(source, dest, seamed(seam))
                            : fileops::copy(source, dest, seamed(seam));
        QVERIFY(called);
        QCOMPARE(r.error, EEXIST);

        const Tree after = snapshot(folder);
        QCOMPARE(after.size(), size_t(1)); // the newcomer and nothing else
        const Entry& e = after.begin()->second;
        QCOMPARE(after.begin()->first, std::string("report.txt"));
        QCOMPARE(e.kind, kind);
        if (kind == 'f') QCOMPARE(e.bytes, std::string("someone else's\n"));
        // For a link, bytes holds the target path, so this shows that the link still points where
        // it did.
        if (kind == 'l') QCOMPARE(e.bytes, planted);
        const std::string d = diff(sourceBefore, snapshot(disk + "/a"), {"report.txt"});
        QVERIFY2(d.empty(), ("\n" + d).c_str()); // the source whole
        QVERIFY(snapshot(disk + "/c").empty());  // nothing written through the link
    }

    // The source's name comes to hold another file while a move across file
    // systems copies it: that file is not removed, and the copy of the one
    // that was read is kept, as it may be the only one left.
    void sourceReplacedDuringMove() {
        QTemporaryDir diskDir(QDir::tempPath() + "/tv-faults-XXXXXX");
        QTemporaryDir shmDir("/dev/shm/tv-faults-XXXXXX");
        const std::string disk = diskDir.path().toStdString();
        const std::string shm = shmDir.path().toStdString();
        struct stat a, b;
        QVERIFY(::stat(disk.c_str(), &a) == 0 && ::stat(shm.c_str(), &b) == 0);
        if (a.st_dev == b.st_dev) QSKIP("/dev/shm is on the same file system here");
        const std::string source = disk + "/report.txt";
        makeFile(source, "the source\n");
        makeFile(disk + "/newer", "a newer file\n");
        fileops::Seam seam;
        // The rename puts the newer file under the source's name in one step, with a different
        // inode. It runs in beforeCommit, so the name changes hands while the move is under way.
        seam.beforeCommit = [&](const std::string&) {
            QVERIFY(::rename((disk + "/newer").c_str(), source.c_str()) == 0);
        };
        const auto r = fileops::move(source, shm + "/report.txt", seamed(seam));
        QCOMPARE(r.error, int(fileops::Changed));
        QCOMPARE(r.kept, std::vector<std::string>{""});
        const Tree copied = snapshot(shm);
        // One entry means that the copy was published under its final name with no staging item
        // beside it.
        QCOMPARE(copied.size(), size_t(1));
        QCOMPARE(copied.at("report.txt").bytes, std::string("the source\n"));
        const Tree after = snapshot(disk);
        // "newer" was renamed, not copied, so one name is left on the disk and it must hold the
        // newer bytes. A move that removed its source by name alone would leave none.
        QCOMPARE(after.size(), size_t(1));
        QCOMPARE(after.at("report.txt").bytes, std::string("a newer file\n"));
    }
};

DISKTREE_TEST_MAIN(TestFaults)
#include "tst_faults.moc"
