// The Trash as a place, against GLib's own Trash: what `gio trash` puts
// there is listed under its original name and path, restored whole to that
// path (numbered where the name is taken, its folder made again where it is
// gone), and then `gio trash --list` no longer lists it; a disk's own Trash
// is read too; the reader hears of what others trash.
#include "shell/trash.h"
#include "shell/trashcan.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// `gio` with the arguments, on a session bus of its own (its Trash listing
// is GVfs's, which the bus starts); its output, or null when it failed.
QByteArray gio(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("dbus-run-session"),
            QStringList{QStringLiteral("--"), QStringLiteral("gio")} + args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QByteArray("").append(p.readAllStandardOutput()); // empty, not null
}

// The original paths `gio trash --list` gives, in its order; it writes
// the bytes outside ASCII as \xHH.
QList<QByteArray> gioListed() {
    QList<QByteArray> out;
    for (const QByteArray& line : gio({"trash", "--list"}).split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0) continue;
        QByteArray path;
        for (qsizetype i = tab + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && line.mid(i + 1, 1) == "x" && i + 3 < line.size()) {
                path.append(char(line.mid(i + 2, 2).toInt(nullptr, 16)));
                i += 3;
            } else {
                path.append(line[i]);
            }
        }
        out.append(path);
    }
    return out;
}

const shell::TrashItem* itemFrom(const shell::TrashItems& items, const QByteArray& original) {
    for (const shell::TrashItem& i : items)
        if (i.originalPath == original) return &i;
    return nullptr;
}

} // namespace

class TestTrashcan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (gio({"trash", "--list"}).isNull())
            QFAIL("gio trash --list does not work here: GVfs and D-Bus are needed "
                  "(scripts/setup.sh)");
    }

    void homeFirstThenEachDisk() {
        const QList<QByteArray> folders = shell::trashFolders();
        QCOMPARE(folders.value(0), fx::trash());
        const QByteArray uid = QByteArray::number(::geteuid());
        QVERIFY(folders.contains("/.Trash-" + uid));
        QVERIFY(folders.contains("/dev/shm/.Trash-" + uid));
        QVERIFY(!folders.contains("/proc/.Trash-" + uid));
    }

    // Trashed by gio, listed by us, restored by us, no longer listed by gio.
    void whatGioTrashesComesBack() {
        const QByteArray dir = fx::freshFolder("tc-gio");
        const QByteArray file = dir + "/отчёт за май.txt";
        QVERIFY(fx::makeFile(file, "figures\n"));
        QVERIFY(!gio({"trash", QString::fromUtf8(file)}).isNull());
        QVERIFY(!fx::exists(file));
        QVERIFY(gioListed().contains(file));

        const shell::TrashItems items = shell::readTrash(fx::trash());
        const shell::TrashItem* item = itemFrom(items, file);
        QVERIFY(item);
        QCOMPARE(item->name(), QByteArray("отчёт за май.txt"));
        QCOMPARE(item->size, qint64(8));
        QVERIFY(
            item->deletionDate.startsWith(QDate::currentDate().toString(Qt::ISODate).toLatin1()));

        const shell::RestoreOutcome r = shell::restoreItem(*item);
        QVERIFY2(r, qPrintable(r.message));
        QCOMPARE(r.restoredPath, file);
        QCOMPARE(fx::content(file), QByteArray("figures\n"));
        QVERIFY(!gioListed().contains(file));
        QVERIFY(!itemFrom(shell::readTrash(fx::trash()), file));
    }

    // A taken name: the item comes back beside it, numbered; a folder that
    // went meanwhile is made again; neither replaces anything.
    void restoredBesideWhatTookItsPlace() {
        const QByteArray dir = fx::freshFolder("tc-taken");
        QVERIFY(fx::makeFile(dir + "/a.txt", "old"));
        QVERIFY(fx::makeFolder(dir + "/sub"));
        QVERIFY(fx::makeFile(dir + "/sub/b.txt", "deep"));
        QVERIFY(shell::moveToTrash(dir + "/a.txt"));
        QVERIFY(shell::moveToTrash(dir + "/sub/b.txt"));
        QVERIFY(fx::makeFile(dir + "/a.txt", "new"));
        fx::removeTree(dir + "/sub");

        const shell::TrashItems items = shell::readTrash(fx::trash());
        shell::RestoreOutcome r = shell::restoreItem(*itemFrom(items, dir + "/a.txt"));
        QVERIFY2(r, qPrintable(r.message));
        QCOMPARE(r.restoredPath, dir + "/a (2).txt");
        QCOMPARE(fx::content(dir + "/a.txt"), QByteArray("new"));
        QCOMPARE(fx::content(dir + "/a (2).txt"), QByteArray("old"));
        r = shell::restoreItem(*itemFrom(items, dir + "/sub/b.txt"));
        QVERIFY2(r, qPrintable(r.message));
        QCOMPARE(fx::content(dir + "/sub/b.txt"), QByteArray("deep"));
    }

    // A disk's own Trash ($topdir/.Trash-$uid), its entries relative to the disk.
    void aDisksOwnTrash() {
        fx::Scratch far("/dev/shm/tv-trashcan-XXXXXX");
        const QByteArray file = far.path() + "/far.txt";
        QVERIFY(fx::makeFile(file, "far"));
        const shell::TrashOutcome t = shell::moveToTrash(file);
        QVERIFY2(t, qPrintable(t.message));
        const QByteArray folder = "/dev/shm/.Trash-" + QByteArray::number(::geteuid());
        QVERIFY(t.trashedPath.startsWith(folder));
        const shell::TrashItems items = shell::readTrash(folder);
        const shell::TrashItem* item = itemFrom(items, file);
        QVERIFY(item);
        QVERIFY(shell::restoreItem(*item));
        QCOMPARE(fx::content(file), QByteArray("far"));
    }

    // Removed for good with its entry: nothing left for anyone to list.
    void removedForGood() {
        const QByteArray dir = fx::freshFolder("tc-gone");
        QVERIFY(fx::makeFolder(dir + "/box"));
        QVERIFY(fx::makeFile(dir + "/box/in.txt", "x"));
        QVERIFY(!gio({"trash", QString::fromUtf8(dir + "/box")}).isNull());
        const shell::TrashItems items = shell::readTrash(fx::trash());
        QVERIFY(itemFrom(items, dir + "/box"));
        const shell::TrashItem copy = *itemFrom(items, dir + "/box");
        QCOMPARE(shell::removeItem(copy), QString());
        QVERIFY(!fx::exists(copy.file));
        QVERIFY(!fx::exists(copy.info));
        QVERIFY(!gioListed().contains(dir + "/box"));
    }

    // The reader, watching: what another program trashes comes in.
    void theReaderHearsOfOthers() {
        shell::TrashReader reader;
        QSignalSpy changed(&reader, &shell::TrashReader::changed);
        reader.start(true);
        // Another disk of the machine may not answer at all: the home Trash does.
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 10000);
        const QByteArray dir = fx::freshFolder("tc-live");
        const QByteArray file = dir + "/late.txt";
        QVERIFY(fx::makeFile(file, "late"));
        QVERIFY(!itemFrom(reader.items(), file));
        QVERIFY(!gio({"trash", QString::fromUtf8(file)}).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(itemFrom(reader.items(), file), 10000);
        const shell::TrashItems now = reader.items();
        QCOMPARE(now.count(*itemFrom(now, file)), 1);
    }
};

FX_TEST_MAIN(TestTrashcan, QCoreApplication)
#include "tst_trashcan.moc"
