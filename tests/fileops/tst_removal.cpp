// Removing for good: a whole folder goes, links go themselves and what they
// point to stays, and nothing of another file system mounted inside is
// touched.
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disktree.h"
#include "fileops/fileops.h"

using namespace disktree;

// Each slot builds a tree named "t" in the temporary folder, runs fileops::removeAll on it and
// compares the returned error and path with what is left on the disk. QtTest calls cleanup after
// every slot, so the slots can reuse "t" and "outside".
class TestRemoval : public QObject {
    Q_OBJECT
    QTemporaryDir tmp{QDir::tempPath() + "/tv-removal-XXXXXX"};
    std::string root() const { return tmp.path().toStdString(); }

private slots:
    void cleanup() {
        removeTree(root() + "/t");
        removeTree(root() + "/outside");
    }

    void aWholeFolderGoes() {
        const std::string t = root() + "/t";
        makeFolder(t);
        makeFile(t + "/a.txt", "a");
        makeFile(t + "/.hidden", "h");
        // These bytes are not valid UTF-8, so the removal has to carry names as raw bytes.
        makeFile(t + "/\xcf\xe0\xef\xea\xe0.txt", "cp1251");
        makeFolder(t + "/sub");
        makeFolder(t + "/sub/deeper");
        // Unlinking needs write permission on the folder, not on the file, so mode 0400 must not
        // stop it.
        makeFile(t + "/sub/deeper/b", "b", 0400);
        makeFolder(t + "/locked");
        makeFile(t + "/locked/c", "c");
        ::chmod((t + "/locked").c_str(), 0555);
        makeFifo(t + "/pipe");
        makeFolder(root() + "/outside");
        makeFile(root() + "/outside/kept", "kept");
        makeLink(t + "/to-folder", root() + "/outside");
        makeLink(t + "/to-file", root() + "/outside/kept");
        makeLink(t + "/dangling", root() + "/nowhere");

        // Root passes permission checks, so the refusal can only be seen as an ordinary user. The
        // path in `where` is relative to the folder being removed.
        if (::geteuid() != 0) {
            // A folder the user may not write keeps what is in it: it stops there.
            const fileops::Result r = fileops::removeAll(t);
            QCOMPARE(r.error, EACCES);
            QCOMPARE(QString::fromStdString(r.where), QStringLiteral("locked/c"));
            ::chmod((t + "/locked").c_str(), 0755);
        }
        // Counted before anything goes, for the figures of a long removal.
        std::vector<fileops::Progress> seen;
        fileops::Options options;
        options.progress = [&](const fileops::Progress& p) { seen.push_back(p); };
        // snapshot leaves out the folder itself, hence the one added. It is taken after the
        // refused attempt, which may already have removed part of the tree.
        const std::uint64_t items = snapshot(t).size() + 1;
        const fileops::Result r = fileops::removeAll(t, options);
        QVERIFY2(r, r.where.c_str());
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.front().itemsTotal, items);
        QCOMPARE(seen.front().itemsDone, 0u);
        QCOMPARE(seen.back().itemsDone, items);
        struct stat st;
        QVERIFY(::lstat(t.c_str(), &st) != 0 && errno == ENOENT);
        // Had a link been followed, "kept" would be gone or changed.
        QCOMPARE(diff({{"kept", read(root() + "/outside/kept")}}, snapshot(root() + "/outside")),
                 std::string());
    }

    // Deeper than any path can name, with far fewer descriptors than levels.
    void aDeepFolderGoes() {
        const std::string t = root() + "/t";
        makeFolder(t);
        makeChain(t, 3000, "at the bottom\n");
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        // Only the soft limit drops to 128. The hard limit stays, so the old value can be set
        // again without privileges.
        const rlimit few{128, files.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &few) == 0);
        // The result is kept and checked later, because a failing QVERIFY2 returns at once and
        // would leave the whole process at 128 descriptors.
        const fileops::Result r = fileops::removeAll(t);
        ::setrlimit(RLIMIT_NOFILE, &files);
        QVERIFY2(r, r.where.substr(0, 80).c_str());
        struct stat st;
        QVERIFY(::lstat(t.c_str(), &st) != 0 && errno == ENOENT);
    }

    void singleItems() {
        const std::string t = root() + "/t";
        makeFolder(t);
        makeFile(t + "/file", "f");
        makeLink(t + "/link", t + "/file");
        makeLink(t + "/dangling", t + "/none");
        QVERIFY(fileops::removeAll(t + "/link"));
        QVERIFY(fileops::removeAll(t + "/dangling"));
        QCOMPARE(snapshot(t).size(), size_t(1)); // the link's file stays
        QVERIFY(fileops::removeAll(t + "/file"));
        QVERIFY(snapshot(t).empty());
        QCOMPARE(fileops::removeAll(t + "/file").error, ENOENT);
        QCOMPARE(fileops::removeAll("relative/path").error, EINVAL);
    }

    void anotherFileSystemInsideIsLeftAlone() {
        if (::geteuid() != 0) QSKIP("mounting needs root");
        const std::string t = root() + "/t";
        makeFolder(t);
        makeFile(t + "/before", "x");
        makeFolder(t + "/mnt");
        if (::mount("tv-removal", (t + "/mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("no tmpfs mount here");
        makeFile(t + "/mnt/theirs", "theirs");
        const fileops::Result r = fileops::removeAll(t);
        // Taken before the unmount, which makes the tmpfs content vanish. The checks wait until
        // after it, so a failure leaves no mount behind.
        const Tree left = snapshot(t + "/mnt");
        ::umount((t + "/mnt").c_str());
        QCOMPARE(r.error, EXDEV);
        QCOMPARE(QString::fromStdString(r.where), QStringLiteral("mnt"));
        QCOMPARE(left.size(), size_t(1));
        QVERIFY(left.count("theirs"));
    }
};

DISKTREE_TEST_MAIN(TestRemoval)
#include "tst_removal.moc"
