// Moving to the Trash: where it lands, the info entry, restoring, refusals.
#include "shell/clipboard.h"
#include "shell/paths.h"
#include "shell/trash.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {
// Stands for the other user: chown gives him folders, so that ownership alone tells them from the
// test's own.
constexpr uid_t Nobody = 65534;
} // namespace

// Moves real files and folders to the Trash and then looks at the disk itself, besides what the
// returned outcome says. QTest runs initTestCase() before the tests wherever it is declared, and
// cleanup() after each test and each data row, also a failed or skipped one. everyDisk() depends
// on both: the first tells it whether it may mount, the second takes its small disk away.
class TestTrash : public QObject {
    Q_OBJECT
private slots:
    // The tests below look for their items under fx::trash(), so the program has to arrive at the
    // same folder.
    void homeTrashFromEnvironment() { QCOMPARE(shell::homeTrashPath(), fx::trash()); }

    void fileLandsWithItsEntry() {
        const QByteArray dir = fx::freshFolder("t1");
        // A space, a percent sign and three bytes that are no valid UTF-8: the name has to survive
        // as bytes, without passing through a QString.
        const QByteArray name = "a b%\xcf\xf0\xe8.txt";
        fx::makeFile(dir + "/" + name, "hello");
        // The entry holds whole seconds: an item trashed at 12:00:05.8 is written as 12:00:05,
        // which would come before an exact start time. One second of slack allows for that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const shell::TrashOutcome r = shell::moveToTrash(dir + "/" + name);
        QVERIFY2(r, qPrintable(r.message));
        QVERIFY(!fx::exists(dir + "/" + name));
        QCOMPARE(r.trashedPath, fx::trash() + "/files/" + name);
        QCOMPARE(r.infoPath, fx::trash() + "/info/" + name + ".trashinfo");
        QCOMPARE(fx::content(r.trashedPath), QByteArray("hello"));

        const QByteArray info = fx::content(r.infoPath);
        const QList<QByteArray> lines = info.split('\n');
        QCOMPARE(lines.value(0), QByteArray("[Trash Info]"));
        // Slashes stay, while the space becomes %20, the percent sign %25 and the raw bytes
        // %CF%F0%E8. Without %25 a name already holding something like "%20" would be read back as
        // another one.
        QCOMPARE(lines.value(1), "Path=" + shell::escapePath(dir) + "/a%20b%25%CF%F0%E8.txt");
        QVERIFY(lines.value(2).startsWith("DeletionDate="));
        // "DeletionDate=" is 13 characters long. The text has no zone, so it is parsed as local
        // time, which is what the comparison below expects.
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(lines.value(2).mid(13)),
                                                     QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        QVERIFY(when.isValid());
        QVERIFY(when >= before && when <= QDateTime::currentDateTime().addSecs(1));

        // Restorable: the entry names the original place exactly.
        const auto entry = shell::readTrashInfo(r.infoPath);
        QVERIFY(entry);
        QCOMPARE(entry->originalPath, dir + "/" + name);
        // Restored by hand with a plain rename, which works only within one file system. The info
        // entry is not touched by it.
        QCOMPARE(::rename(r.trashedPath.constData(), entry->originalPath.constData()), 0);
        QCOMPARE(fx::content(dir + "/" + name), QByteArray("hello"));
    }

    void sameNameTwiceGetsTwoEntries() {
        const QByteArray dir = fx::freshFolder("t2");
        fx::makeFile(dir + "/same.txt", "1");
        const shell::TrashOutcome first = shell::moveToTrash(dir + "/same.txt");
        QVERIFY(first);
        // The first file has left the folder by now, so the name is free again; the clash arises
        // in the Trash alone.
        fx::makeFile(dir + "/same.txt", "2");
        const shell::TrashOutcome second = shell::moveToTrash(dir + "/same.txt");
        QVERIFY(second);
        QVERIFY(first.trashedPath != second.trashedPath);
        QCOMPARE(fx::content(first.trashedPath), QByteArray("1"));
        QCOMPARE(fx::content(second.trashedPath), QByteArray("2"));
        // The entry keeps the name the file had in its folder, although the Trash holds it under a
        // different one.
        QCOMPARE(shell::readTrashInfo(second.infoPath)->originalPath, dir + "/same.txt");
    }

    void folderWithContent() {
        const QByteArray dir = fx::freshFolder("t3");
        fx::makeFolder(dir + "/box");
        fx::makeFile(dir + "/box/inner", "x");
        const shell::TrashOutcome r = shell::moveToTrash(dir + "/box");
        QVERIFY(r);
        QVERIFY(!fx::exists(dir + "/box"));
        QCOMPARE(fx::content(r.trashedPath + "/inner"), QByteArray("x"));
    }

    void linkItselfGoes() {
        const QByteArray dir = fx::freshFolder("t4");
        fx::makeFile(dir + "/target", "keep");
        QVERIFY(fx::makeLink("target", dir + "/link"));
        // The link's target is relative, so from the Trash it no longer leads to this file.
        const shell::TrashOutcome r = shell::moveToTrash(dir + "/link");
        QVERIFY(r);
        QCOMPARE(fx::content(dir + "/target"), QByteArray("keep"));
        struct stat st;
        // lstat looks at the link itself; stat would try to follow it from its new place.
        QVERIFY(::lstat(r.trashedPath.constData(), &st) == 0 && S_ISLNK(st.st_mode));
    }

    void refusals() {
        const QByteArray dir = fx::freshFolder("t5");
        shell::TrashOutcome r = shell::moveToTrash(dir + "/missing");
        QVERIFY(!r);
        QVERIFY(r.message.contains(QStringLiteral("«missing»")));
        QVERIFY(r.message.contains(QStringLiteral("Ничего не удалено")));
        // The folder holding the Trash cannot go into it.
        r = shell::moveToTrash(fx::home() + "/.local");
        QVERIFY(!r);
        // Had .local been moved, the Trash inside it would have gone from this path as well.
        QVERIFY(fx::isFolder(fx::trash() + "/files"));
    }

    void trashThatCannotBeMade() {
        // A home Trash that is a file, on the same disk: refused, nothing moves
        // (and no other Trash of that disk is used instead).
        const QByteArray dir = fx::freshFolder("t6");
        fx::makeFile(dir + "/keep.txt", "k");
        const QByteArray data = fx::home() + "/brokendata";
        fx::removeTree(data);
        fx::makeFolder(data);
        // With a plain file at this path, no "files" or "info" folder can be made below it.
        fx::makeFile(data + "/Trash", "not a folder");
        qputenv("XDG_DATA_HOME", data);
        const shell::TrashOutcome r = shell::moveToTrash(dir + "/keep.txt");
        // Put back before the first check: a failing QVERIFY leaves the function at once, and the
        // later tests would then run with the broken data folder.
        qputenv("XDG_DATA_HOME", fx::home() + "/.local/share");
        QVERIFY(!r);
        QCOMPARE(fx::content(dir + "/keep.txt"), QByteArray("k"));
        QVERIFY(r.message.contains(QStringLiteral("«keep.txt»")));
        QVERIFY(r.message.contains(QStringLiteral("Ничего не удалено")));
        // This is where a top folder's Trash for the root disk would have taken the file.
        QVERIFY(!fx::exists("/.Trash-" + QByteArray::number(::getuid()) + "/files/keep.txt"));
    }

    // Every disk has a Trash: the home one for the home's disk, a top folder's
    // elsewhere. Each row trashes two items of one name (the second numbered)
    // on a small disk of its own and reads their entries back.
    void everyDisk_data() {
        QTest::addColumn<QString>("disk");    // home, or what the small disk's top holds
        QTest::addColumn<QByteArray>("name"); // of both items
        // "UID" is replaced by the user's number in everyDisk(); an empty value means the move
        // must be refused.
        QTest::addColumn<QString>("trash");   // which Trash takes them
        // 250 bytes, a valid name by itself, but with the 10 of ".trashinfo" it makes 260, over
        // the usual limit of 255. This row therefore forces the name to be shortened.
        const QByteArray longName = QByteArray(246, 'n') + ".txt";
        for (const QByteArray& name : {QByteArray("report.txt"), longName}) {
            const char* n = name == longName ? "long name" : "short name";
            QTest::addRow("home disk, %s", n) << "home" << name << "home";
            QTest::addRow("other disk, %s", n) << "bare" << name << ".Trash-UID";
            QTest::addRow("shared sticky .Trash, %s", n) << "sticky" << name << ".Trash/UID";
            QTest::addRow(".Trash not sticky, %s", n) << "not sticky" << name << ".Trash-UID";
            QTest::addRow(".Trash a link, %s", n) << "link" << name << ".Trash-UID";
            QTest::addRow("sticky .Trash of another user, %s", n)
                << "another's" << name << ".Trash-UID";
            QTest::addRow(".Trash/UID a link, %s", n) << "uid link" << name << ".Trash-UID";
            QTest::addRow(".Trash/UID of another user, %s", n)
                << "uid another's" << name << ".Trash-UID";
            QTest::addRow(".Trash/UID swapped for a link at the move, %s", n)
                << "swapped" << name << ".Trash/UID";
            QTest::addRow("read-only disk, %s", n) << "read-only" << name << "";
            QTest::addRow(".Trash-UID of another user, %s", n) << "foreign" << name << "";
        }
    }
    void everyDisk() {
        QFETCH(QString, disk);
        QFETCH(QByteArray, name);
        QFETCH(QString, trash);
        const QByteArray uid = QByteArray::number(::geteuid());
        fx::Scratch scratch;
        QByteArray top = fx::home(), dir = fx::freshFolder("t-disk");
        if (disk != "home") {
            // Without a mount namespace of its own the test would mount on the system it runs on,
            // so just the home rows run then.
            if (!privateMounts_) QSKIP("no private mounts here");
            top = scratch.path() + "/disk";
            fx::makeFolder(top);
            if (::mount("tv-trash", top.constData(), "tmpfs", 0, "size=1m") != 0)
                QSKIP("cannot mount a small disk");
            // Noted right after the mount, so that cleanup() detaches the disk even if a check
            // below ends the row early.
            mounted_ = top;
            dir = top + "/dir";
            fx::makeFolder(dir);
            // The rows left out have no shared .Trash folder: "link" puts a link there further
            // down, the others go without.
            if (disk != "bare" && disk != "link" && disk != "read-only" && disk != "foreign") {
                fx::makeFolder(top + "/.Trash");
                ::chmod((top + "/.Trash").constData(), disk == "not sticky" ? 0777 : 01777);
                // Another user's folder, open to him alone.
                fx::makeFolder(top + "/his");
                // The links in "uid link" and "swapped" lead to this folder, and it is checked to
                // be still empty after the move.
                QCOMPARE(::chown((top + "/his").constData(), Nobody, Nobody), 0);
                ::chmod((top + "/his").constData(), 0700);
            }
            if (disk == "another's")
                QCOMPARE(::chown((top + "/.Trash").constData(), Nobody, Nobody), 0);
            // The target is resolved from inside .Trash, so "../his" means the folder at the
            // disk's top.
            if (disk == "uid link") QVERIFY(fx::makeLink("../his", top + "/.Trash/" + uid));
            if (disk == "uid another's") {
                fx::makeFolder(top + "/.Trash/" + uid);
                QCOMPARE(::chown((top + "/.Trash/" + uid).constData(), Nobody, Nobody), 0);
            }
            // There is no .Trash here and .Trash-UID belongs to someone else, so neither place can
            // take the item.
            if (disk == "foreign") {
                fx::makeFolder(top + "/.Trash-" + uid);
                QCOMPARE(::chown((top + "/.Trash-" + uid).constData(), Nobody, Nobody), 0);
            }
            if (disk == "link") {
                fx::makeFolder(top + "/elsewhere");
                ::chmod((top + "/elsewhere").constData(), 01777);
                // The folder behind the link is sticky and open to everyone, as a good .Trash
                // would be: being a link is the one thing wrong with it.
                fx::makeLink("elsewhere", top + "/.Trash");
            }
        }
        const QByteArray path = dir + "/" + name;
        QVERIFY(fx::makeFile(path, "first"));
        // Done after the file is written, since nothing can be created on the disk from here on.
        if (disk == "read-only")
            QVERIFY(::mount(nullptr, top.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) ==
                    0);

        // Between the checks and the move he puts a link to his folder in
        // place of ours (as the owner of .Trash may): the item still goes
        // into the folder that was checked.
        fileops::Seam seam;
        const QByteArray mine = top + "/.Trash/" + uid;
        // The rename succeeds only if moveToTrash has made .Trash/UID by then, as this row does
        // not make it. A failed check inside the lambda leaves just the lambda: the move goes on,
        // and the test is still marked as failed.
        if (disk == "swapped")
            seam.beforeCommit = [&](const std::string&) {
                QCOMPARE(::rename(mine.constData(), (top + "/.Trash/old").constData()), 0);
                QVERIFY(fx::makeLink("../his", mine));
            };
        fileops::Options options;
        // Options merely points to the seam, which has to live until the move returns. In the
        // other rows its hook stays empty.
        options.seam = &seam;
        const shell::TrashOutcome first = shell::moveToTrash(path, options);
        if (trash.isEmpty()) {
            QVERIFY(!first);
            const QString reason = disk == "foreign"
                                       ? QStringLiteral("корзина этого диска принадлежит другому "
                                                        "пользователю или открыта для других")
                                       : QStringLiteral("диск доступен только для чтения");
            // Compared as a whole, so the long row also shows that the message gives the item's
            // full name, not a shortened one.
            QCOMPARE(first.message,
                     QStringLiteral("Не удалось переместить «%1» в корзину: %2. Ничего не удалено")
                         .arg(QString::fromUtf8(name), reason));
            QCOMPARE(fx::content(path), QByteArray("first"));
            return;
        }
        QVERIFY2(first, qPrintable(first.message));
        if (QFileInfo::exists(QString::fromUtf8(top + "/his")))
            QCOMPARE(fx::entries(top + "/his"), QList<QByteArray>{}); // nothing lands with him
        // The checked folder is now called "old", so the item is looked for there. The row ends
        // here because .Trash/UID has become a link, and a second item would not take the same
        // way.
        if (disk == "swapped") {
            const QByteArray shortened = name.size() > 245 ? name.left(241) + ".txt" : name;
            QCOMPARE(fx::content(top + "/.Trash/old/files/" + shortened), QByteArray("first"));
            return;
        }
        QVERIFY(fx::makeFile(path, "second"));
        // The original name is free again, and the first item still lies in the Trash, so this one
        // must get a number.
        const shell::TrashOutcome second = shell::moveToTrash(path);
        QVERIFY2(second, qPrintable(second.message));
        QVERIFY(!fx::exists(path));

        // For user 0, ".Trash/UID" becomes ".Trash/0" below the small disk's top.
        const QByteArray where =
            trash == "home" ? fx::trash() : top + "/" + trash.toUtf8().replace("UID", uid);
        // Both under names that fit with ".trashinfo", the second numbered.
        const QByteArray shortened = name.size() > 245 ? name.left(241) + ".txt" : name;
        // The number takes its room from the stem: 237 + 4 for " (2)" + 4 for ".txt" is 245, the
        // same as 241 + 4 for the first item. With ".trashinfo" both make exactly 255.
        const QByteArray numbered =
            name.size() > 245 ? name.left(237) + " (2).txt" : "report (2).txt";
        QCOMPARE(first.trashedPath, where + "/files/" + shortened);
        QCOMPARE(second.trashedPath, where + "/files/" + numbered);
        QCOMPARE(first.infoPath, where + "/info/" + shortened + ".trashinfo");
        QCOMPARE(fx::content(first.trashedPath), QByteArray("first"));
        QCOMPARE(fx::content(second.trashedPath), QByteArray("second"));
        if (trash == ".Trash-UID") {
            struct stat st;
            // lstat, so that a link in this place would show its own mode. The mask keeps the
            // sticky and set-id bits, and the folder must have none of them.
            QVERIFY(::lstat(where.constData(), &st) == 0);
            QCOMPARE(st.st_mode & 07777, 0700u);
        }
        if (disk == "link") QCOMPARE(fx::entries(top + "/elsewhere"), QList<QByteArray>{});

        // A top folder's entry names the item below that folder.
        const QByteArray recorded = trash == "home" ? path : "dir/" + name;
        // The line breaks on both sides pin the whole line, so an absolute path ending in
        // "dir/report.txt" would not pass for the relative one.
        QVERIFY(
            fx::content(second.infoPath).contains("\nPath=" + shell::escapePath(recorded) + "\n"));
        // Reading an entry back gives the full path again, even where a relative one is stored,
        // and both items came from the same path.
        for (const shell::TrashOutcome* r : {&first, &second})
            QCOMPARE(shell::readTrashInfo(r->infoPath)->originalPath, path);
        ::unlink(first.trashedPath.constData());
        ::unlink(second.trashedPath.constData());
        ::unlink(first.infoPath.constData());
        ::unlink(second.infoPath.constData());
    }
    // MNT_DETACH takes the disk out of the tree even if something on it is still open. Clearing
    // the path keeps the next test, which may have mounted nothing, from unmounting it again.
    void cleanup() {
        if (!mounted_.isEmpty()) ::umount2(mounted_.constData(), MNT_DETACH);
        mounted_.clear();
    }
    // The order matters: unshare comes first, so that "/" is made private in the new namespace and
    // not in the one the system uses. A new namespace may still share mount events with the old
    // one, hence the second step. If either fails, the rows that need a small disk are skipped.
    void initTestCase() {
        // Mounts made here stay private to this process and vanish with it.
        privateMounts_ = ::unshare(CLONE_NEWNS) == 0 &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

private:
    bool privateMounts_ = false;
    // Top of the small disk mounted by the current row; empty when there is none to detach.
    QByteArray mounted_;
};

FX_TEST_MAIN(TestTrash, QCoreApplication)
#include "tst_trash.moc"
