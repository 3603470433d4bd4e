// New folders and the way back out of a Trash, on real folders: what stands
// on the disk afterwards, name by name and byte by byte.
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "disktree.h"
#include "fileops/fileops.h"

using namespace disktree;

namespace {

struct Fixture {
    QTemporaryDir diskDir{QDir::tempPath() + "/tv-restore-XXXXXX"};
    QTemporaryDir memDir{"/dev/shm/tv-restore-XXXXXX"};
    std::string disk = diskDir.path().toStdString();
    std::string mem = memDir.path().toStdString();
    // A Trash on the disk with one entry, "report.txt" from `from`.
    std::string trash = disk + "/Trash";
    std::string trashed = trash + "/files/report.txt";
    std::string info = trash + "/info/report.txt.trashinfo";

    Fixture() {
        makeFolder(trash);
        makeFolder(trash + "/files");
        makeFolder(trash + "/info");
    }
    ~Fixture() {
        removeTree(disk);
        removeTree(mem);
    }
    void trashFile(const std::string& bytes = "figures\n") {
        makeFile(trashed, bytes);
        makeFile(info, "[Trash Info]\nPath=x\nDeletionDate=2024-01-02T03:04:05\n");
    }
    bool crossFs() const {
        struct stat a, b;
        return ::stat(disk.c_str(), &a) == 0 && ::stat(mem.c_str(), &b) == 0 &&
               a.st_dev != b.st_dev;
    }
};

} // namespace

class TestRestore : public QObject {
    Q_OBJECT
private slots:
    // A new folder takes a free name only: a file, a folder or a dangling
    // link under the name stays as it was.
    void makeFolderNeverReplaces_data() {
        QTest::addColumn<QString>("there");
        QTest::newRow("nothing") << "";
        QTest::newRow("a file") << "f";
        QTest::newRow("a folder") << "d";
        QTest::newRow("a dangling link") << "l";
    }
    void makeFolderNeverReplaces() {
        QFETCH(QString, there);
        Fixture f;
        const std::string path = f.disk + "/Новая папка";
        if (there == "f") makeFile(path, "kept");
        if (there == "d") {
            makeFolder(path);
            makeFile(path + "/inside", "kept");
        }
        if (there == "l") makeLink(path, f.disk + "/nowhere");
        const Tree before = snapshot(f.disk);
        const fileops::Result r = fileops::makeFolder(path);
        if (there.isEmpty()) {
            QVERIFY(r);
            QCOMPARE(read(path).kind, 'd');
            QCOMPARE(snapshot(path).size(), size_t(0));
            return;
        }
        QCOMPARE(r.error, EEXIST);
        const std::string unexpected = diff(before, snapshot(f.disk));
        QVERIFY2(unexpected.empty(), unexpected.c_str());
    }

    void makeFolderRefusedWhereItCannotBe() {
        Fixture f;
        QCOMPARE(fileops::makeFolder(f.disk + "/gone/new").error, ENOENT);
        QCOMPARE(fileops::makeFolder("relative/new").error, EINVAL);
        if (::geteuid() == 0) return; // root writes anywhere
        makeFolder(f.disk + "/locked", 0555);
        QCOMPARE(fileops::makeFolder(f.disk + "/locked/new").error, EACCES);
        QVERIFY(snapshot(f.disk + "/locked").empty());
    }

    // Back to its path whole, its entry gone; the folders it lay in, gone
    // meanwhile, are made again.
    void restoresWhole_data() {
        QTest::addColumn<bool>("across");
        QTest::addColumn<QString>("below");
        QTest::newRow("same disk") << false << "/docs";
        QTest::newRow("same disk, folders made again") << false << "/gone/deeper";
        QTest::newRow("other disk, folders made again") << true << "/gone/deeper";
    }
    void restoresWhole() {
        QFETCH(bool, across);
        QFETCH(QString, below);
        Fixture f;
        if (across && !f.crossFs()) QSKIP("/dev/shm is on the same file system here");
        const std::string root = across ? f.mem : f.disk;
        if (below == "/docs") makeFolder(root + "/docs");
        const std::string dest = root + below.toStdString() + "/report.txt";
        const std::string bytes(70000, 'q');
        f.trashFile(bytes);
        const fileops::Result r = fileops::restore(f.trashed, f.info, dest);
        QVERIFY2(r, std::strerror(r.error));
        QCOMPARE(read(dest).bytes, bytes);
        QVERIFY(snapshot(f.trash + "/files").empty());
        QVERIFY(snapshot(f.trash + "/info").empty());
    }

    // A taken name or a path that cannot be made: nothing moves, nothing is
    // left made, the entry stays.
    void refusedRestoreChangesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("name taken") << "taken";
        QTest::newRow("a file where a folder must be") << "file on the way";
    }
    void refusedRestoreChangesNothing() {
        QFETCH(QString, kind);
        Fixture f;
        f.trashFile();
        std::string dest;
        int error = 0;
        if (kind == "taken") {
            makeFolder(f.disk + "/docs");
            makeFile(f.disk + "/docs/report.txt", "newer");
            dest = f.disk + "/docs/report.txt";
            error = EEXIST;
        } else {
            makeFolder(f.disk + "/docs");
            makeFile(f.disk + "/docs/plain", "file");
            dest = f.disk + "/docs/plain/deeper/report.txt";
            error = ENOTDIR;
        }
        const Tree before = snapshot(f.disk);
        QCOMPARE(fileops::restore(f.trashed, f.info, dest).error, error);
        const std::string unexpected = diff(before, snapshot(f.disk));
        QVERIFY2(unexpected.empty(), unexpected.c_str());
    }

    // Folders made for an item that then cannot follow go again.
    void madeFoldersGoWhenTheItemCannotFollow() {
        Fixture f;
        const Tree before = snapshot(f.disk);
        QCOMPARE(fileops::restore(f.trashed, f.info, f.disk + "/new/deeper/report.txt").error,
                 ENOENT);
        const std::string unexpected = diff(before, snapshot(f.disk));
        QVERIFY2(unexpected.empty(), unexpected.c_str());
    }

    void removesForGoodWithItsEntry() {
        Fixture f;
        makeFolder(f.trashed);
        makeFile(f.trashed + "/inner.txt", "x");
        makeFile(f.info, "[Trash Info]\n");
        QVERIFY(fileops::removeFromTrash(f.trashed, f.info));
        QVERIFY(snapshot(f.trash + "/files").empty());
        QVERIFY(snapshot(f.trash + "/info").empty());
        // An item another program removed meanwhile: its entry goes too.
        makeFile(f.info, "[Trash Info]\n");
        QVERIFY(fileops::removeFromTrash(f.trashed, f.info));
        QVERIFY(snapshot(f.trash + "/info").empty());
    }
};

DISKTREE_TEST_MAIN(TestRestore)
#include "tst_restore.moc"
