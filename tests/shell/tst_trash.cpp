// Moving to the Trash: where it lands, the info entry, restoring, refusals.
#include "shell/clipboard.h"
#include "shell/paths.h"
#include "shell/trash.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

#include <sys/stat.h>

class TestTrash : public QObject {
    Q_OBJECT
private slots:
    void homeTrashFromEnvironment() { QCOMPARE(shell::homeTrashPath(), fx::trash()); }

    void fileLandsWithItsEntry() {
        const QByteArray dir = fx::freshFolder("t1");
        const QByteArray name = "a b%\xcf\xf0\xe8.txt";
        fx::makeFile(dir + "/" + name, "hello");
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
        QCOMPARE(lines.value(1), "Path=" + shell::escapePath(dir) + "/a%20b%25%CF%F0%E8.txt");
        QVERIFY(lines.value(2).startsWith("DeletionDate="));
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(lines.value(2).mid(13)),
                                                     QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        QVERIFY(when.isValid());
        QVERIFY(when >= before && when <= QDateTime::currentDateTime().addSecs(1));

        // Restorable: the entry names the original place exactly.
        const auto entry = shell::readTrashInfo(r.infoPath);
        QVERIFY(entry);
        QCOMPARE(entry->originalPath, dir + "/" + name);
        QCOMPARE(::rename(r.trashedPath.constData(), entry->originalPath.constData()), 0);
        QCOMPARE(fx::content(dir + "/" + name), QByteArray("hello"));
    }

    void sameNameTwiceGetsTwoEntries() {
        const QByteArray dir = fx::freshFolder("t2");
        fx::makeFile(dir + "/same.txt", "1");
        const shell::TrashOutcome first = shell::moveToTrash(dir + "/same.txt");
        QVERIFY(first);
        fx::makeFile(dir + "/same.txt", "2");
        const shell::TrashOutcome second = shell::moveToTrash(dir + "/same.txt");
        QVERIFY(second);
        QVERIFY(first.trashedPath != second.trashedPath);
        QCOMPARE(fx::content(first.trashedPath), QByteArray("1"));
        QCOMPARE(fx::content(second.trashedPath), QByteArray("2"));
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
        const shell::TrashOutcome r = shell::moveToTrash(dir + "/link");
        QVERIFY(r);
        QCOMPARE(fx::content(dir + "/target"), QByteArray("keep"));
        struct stat st;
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
        fx::makeFile(data + "/Trash", "not a folder");
        qputenv("XDG_DATA_HOME", data);
        const shell::TrashOutcome r = shell::moveToTrash(dir + "/keep.txt");
        qputenv("XDG_DATA_HOME", fx::home() + "/.local/share");
        QVERIFY(!r);
        QCOMPARE(fx::content(dir + "/keep.txt"), QByteArray("k"));
        QVERIFY(r.message.contains(QStringLiteral("«keep.txt»")));
        QVERIFY(r.message.contains(QStringLiteral("Ничего не удалено")));
        QVERIFY(!fx::exists("/.Trash-" + QByteArray::number(::getuid()) + "/files/keep.txt"));
    }

    // Another file system: its own top-folder Trash, Path= relative to it.
    void otherFileSystem() {
        struct stat shm, here;
        if (::stat("/dev/shm", &shm) != 0 || ::stat(fx::home().constData(), &here) != 0 ||
            shm.st_dev == here.st_dev || ::access("/dev/shm", W_OK) != 0)
            QSKIP("no second writable file system at /dev/shm");
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray own = "/dev/shm/.Trash-" + uid;
        const bool hadTrash = fx::exists(own);
        QTemporaryDir tmp(QStringLiteral("/dev/shm/tv-trash-XXXXXX"));
        const QByteArray dir = QFile::encodeName(tmp.path());
        fx::makeFile(dir + "/far.txt", "far");
        const shell::TrashOutcome r = shell::moveToTrash(dir + "/far.txt");
        QVERIFY2(r, qPrintable(r.message));
        QVERIFY(r.trashedPath.startsWith("/dev/shm/.Trash"));
        QCOMPARE(fx::content(r.trashedPath), QByteArray("far"));
        const QByteArray info = fx::content(r.infoPath);
        QVERIFY(info.contains("\nPath=" + dir.mid(QByteArray("/dev/shm/").size()) + "/far.txt\n"));
        QCOMPARE(shell::readTrashInfo(r.infoPath)->originalPath, dir + "/far.txt");
        ::unlink(r.trashedPath.constData());
        ::unlink(r.infoPath.constData());
        if (!hadTrash) fx::removeTree(own);
    }
};

FX_TEST_MAIN(TestTrash, QCoreApplication)
#include "tst_trash.moc"
