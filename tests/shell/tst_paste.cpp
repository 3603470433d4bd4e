// Paste into a folder through the file operation core: names, folders,
// cut, failures part-way and what the user is told.
#include "fileops/fileops.h"
#include "shell/paste.h"
#include "shell/paths.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>

#include <sys/stat.h>

namespace {

// Tells whether /dev/shm can serve as the far side of a move between file systems. Different
// device numbers mean that rename() cannot do the move, so the content has to be copied and the
// source removed. The structures are compared only after both stat calls have filled them.
bool secondFileSystem() {
    struct stat shm, here;
    return ::stat("/dev/shm", &shm) == 0 && ::stat(fx::home().constData(), &here) == 0 &&
           shm.st_dev != here.st_dev && ::access("/dev/shm", W_OK) == 0;
}

} // namespace

class TestPaste : public QObject {
    Q_OBJECT
private slots:
    void copiesWithFreeNames() {
        const QByteArray src = fx::freshFolder("p1-src");
        const QByteArray dst = fx::freshFolder("p1-dst");
        fx::makeFile(src + "/a.txt", "new");
        fx::makeFile(dst + "/a.txt", "old");
        fx::makeFile(dst + "/a (2).txt", "old2");
        const shell::PasteOutcome r = shell::paste({{src + "/a.txt"}, false}, dst);
        QVERIFY2(r.ok(), qPrintable(r.message));
        // "a.txt" and "a (2).txt" are taken in the destination, so the copy becomes "a (3).txt",
        // and pasted reports the path really used.
        QCOMPARE(r.pasted, QList<QByteArray>{dst + "/a (3).txt"});
        QCOMPARE(fx::content(dst + "/a.txt"), QByteArray("old"));
        QCOMPARE(fx::content(dst + "/a (2).txt"), QByteArray("old2"));
        QCOMPARE(fx::content(dst + "/a (3).txt"), QByteArray("new"));
        QCOMPARE(fx::content(src + "/a.txt"), QByteArray("new"));
    }

    // Source and destination are the same folder, so the item's own name is already taken. A copy
    // then makes a numbered neighbour; a cut in the same place does nothing, as
    // cutMovesAndSkipsItsOwnFolder shows.
    void copyIntoItsOwnFolder() {
        const QByteArray dir = fx::freshFolder("p2");
        fx::makeFile(dir + "/.bashrc", "rc");
        const shell::PasteOutcome r = shell::paste({{dir + "/.bashrc"}, false}, dir);
        QVERIFY(r.ok());
        QCOMPARE(fx::content(dir + "/.bashrc (2)"), QByteArray("rc"));
    }

    void folderWithEverything() {
        const QByteArray src = fx::freshFolder("p3-src");
        const QByteArray dst = fx::freshFolder("p3-dst");
        const QByteArray odd = "\xcf\xf0\xe8";
        fx::makeFolder(src + "/box");
        fx::makeFile(src + "/box/one", "1");
        fx::makeFolder(src + "/box/" + odd);
        // The mode is unlike the usual default, so the check below shows that it was carried over.
        fx::makeFile(src + "/box/" + odd + "/two", "2", 0600);
        fx::makeFolder(src + "/box/empty");
        // The target is relative, so inside the copy the link points to the copy's own "one".
        QVERIFY(fx::makeLink("one", src + "/box/link"));
        ::chmod((src + "/box/empty").constData(), 0750);
        // The name is taken by an empty folder. The paste must go to "box (2)" beside it and not
        // merge into it.
        fx::makeFolder(dst + "/box");
        const shell::PasteOutcome r = shell::paste({{src + "/box"}, false}, dst);
        QVERIFY2(r.ok(), qPrintable(r.message));
        const QByteArray out = dst + "/box (2)";
        QCOMPARE(r.pasted, QList<QByteArray>{out});
        QCOMPARE(fx::content(out + "/one"), QByteArray("1"));
        QCOMPARE(fx::content(out + "/" + odd + "/two"), QByteArray("2"));
        QVERIFY(fx::isFolder(out + "/empty"));
        struct stat st;
        QVERIFY(::stat((out + "/empty").constData(), &st) == 0);
        // The mask 07777 takes in the setuid, setgid and sticky bits as well, so none of them may
        // appear on the copy.
        QCOMPARE(st.st_mode & 07777, 0750u);
        // lstat looks at the link itself. stat would follow it to the file "one", and S_ISLNK
        // would be false even for a proper link.
        QVERIFY(::lstat((out + "/link").constData(), &st) == 0 && S_ISLNK(st.st_mode));
        QVERIFY(::stat((out + "/" + odd + "/two").constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QVERIFY(fx::isFolder(dst + "/box")); // the one there before is untouched
        QVERIFY(!fx::exists(dst + "/box/one"));
    }

    void folderIntoItself() {
        const QByteArray dir = fx::freshFolder("p4");
        fx::makeFolder(dir + "/me");
        fx::makeFolder(dir + "/me/sub");
        // A folder can go neither into itself nor into anything below it: a copy would keep
        // meeting its own output, and a move would cut the folder off from the tree. Both modes
        // are tried on both targets.
        for (const QByteArray& into : {dir + "/me", dir + "/me/sub"}) {
            for (bool cut : {false, true}) {
                const shell::PasteOutcome r = shell::paste({{dir + "/me"}, cut}, into);
                QVERIFY(!r.ok());
                QVERIFY(r.message.contains(QStringLiteral("в неё саму")));
            }
        }
        // Refusal alone is not enough; no started copy may be left inside the folder.
        QVERIFY(!fx::exists(dir + "/me/me"));
        QVERIFY(!fx::exists(dir + "/me/sub/me"));
    }

    // The paste stops at the first item that fails: what came before is whole,
    // the folder that failed is not there at all, nothing after it is tried.
    void stopsAtFirstFailure() {
        const QByteArray src = fx::freshFolder("p5-src");
        const QByteArray dst = fx::freshFolder("p5-dst");
        fx::makeFile(src + "/first.txt", "f");
        fx::makeFolder(src + "/box");
        fx::makeFile(src + "/box/good", "g");
        // A FIFO is no regular file and cannot be copied as one, so the second of the three items
        // fails from within.
        QCOMPARE(::mkfifo((src + "/box/pipe").constData(), 0644), 0);
        fx::makeFile(src + "/last.txt", "l");
        const shell::PasteOutcome r =
            shell::paste({{src + "/first.txt", src + "/box", src + "/last.txt"}, false}, dst);
        QVERIFY(!r.ok());
        // The message names the entry that failed by its path from the pasted item, "box/pipe".
        // Its last sentence is there because first.txt has already arrived.
        QCOMPARE(r.message, QStringLiteral("Не удалось скопировать «box/pipe» в папку «%1»: это "
                                           "не обычный файл. Уже вставленное осталось на месте")
                                .arg(QString::fromUtf8(dst)));
        // Only finished items are listed, so the failed folder is missing here.
        QCOMPARE(r.pasted, QList<QByteArray>{dst + "/first.txt"});
        QCOMPARE(fx::content(dst + "/first.txt"), QByteArray("f"));
        // The full listing shows three things at once: no half-made "box", no temporary file, and
        // no "last.txt" after the failure.
        QCOMPARE(fx::entries(dst), QList<QByteArray>{"first.txt"});
    }

    void cutMovesAndSkipsItsOwnFolder() {
        const QByteArray src = fx::freshFolder("p6-src");
        const QByteArray dst = fx::freshFolder("p6-dst");
        fx::makeFile(src + "/m.txt", "m");
        fx::makeFolder(src + "/mf");
        fx::makeFile(src + "/mf/in", "i");
        fx::makeFile(dst + "/m.txt", "there");
        shell::PasteOutcome r = shell::paste({{src + "/m.txt", src + "/mf"}, true}, dst);
        QVERIFY2(r.ok(), qPrintable(r.message));
        // Each item gets its name separately: "m.txt" is taken and becomes "m (2).txt", while "mf"
        // is free and keeps its name.
        QCOMPARE(r.pasted, (QList<QByteArray>{dst + "/m (2).txt", dst + "/mf"}));
        QCOMPARE(fx::content(dst + "/m.txt"), QByteArray("there"));
        QCOMPARE(fx::content(dst + "/m (2).txt"), QByteArray("m"));
        QCOMPARE(fx::content(dst + "/mf/in"), QByteArray("i"));
        QVERIFY(!fx::exists(src + "/m.txt"));
        QVERIFY(!fx::exists(src + "/mf"));
        // A cut pasted where it already is stays as it is, without a copy.
        r = shell::paste({{dst + "/mf"}, true}, dst);
        QVERIFY(r.ok());
        // The folder's own name counts as taken, so an ordinary paste would have moved it to "mf
        // (2)".
        QVERIFY(!fx::exists(dst + "/mf (2)"));
        QCOMPARE(fx::content(dst + "/mf/in"), QByteArray("i"));
    }

    // A cut folder across file systems: copied whole, then the source goes; a
    // refusal keeps the source whole and leaves nothing at the destination.
    void cutFolderAcrossFileSystems() {
        if (!secondFileSystem()) QSKIP("no second writable file system at /dev/shm");
        fx::Scratch far("/dev/shm/tv-paste-XXXXXX");
        const QByteArray src = fx::freshFolder("p7-src");
        fx::makeFolder(src + "/tree");
        fx::makeFile(src + "/tree/a", "a");
        fx::makeFolder(src + "/tree/sub");
        fx::makeFile(src + "/tree/sub/b", "b");
        // The FIFO lies deep in the tree, so the failure comes from inside the folder and not from
        // the pasted item itself.
        QCOMPARE(::mkfifo((src + "/tree/sub/pipe").constData(), 0644), 0);

        shell::PasteOutcome r = shell::paste({{src + "/tree"}, true}, far.path());
        QVERIFY(!r.ok());
        // The text speaks of moving, not copying, though the data has to be copied to the other
        // file system.
        QVERIFY(r.message.startsWith(QStringLiteral("Не удалось переместить «tree/sub/pipe»")));
        // Nothing of the source may go before the whole tree has arrived, so after the failure
        // both files are still in place.
        QCOMPARE(fx::content(src + "/tree/a"), QByteArray("a"));
        QCOMPARE(fx::content(src + "/tree/sub/b"), QByteArray("b"));
        QCOMPARE(fx::entries(far.path()), QList<QByteArray>{});

        ::unlink((src + "/tree/sub/pipe").constData());
        // The same folder moves once the FIFO is gone, so the refused attempt left nothing in the
        // way, and the name "tree" is still free.
        r = shell::paste({{src + "/tree"}, true}, far.path());
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(fx::content(far.path() + "/tree/a"), QByteArray("a"));
        QCOMPARE(fx::content(far.path() + "/tree/sub/b"), QByteArray("b"));
        QVERIFY(!fx::exists(src + "/tree"));
    }

    // A file saved into a cut folder while it is moved across file systems:
    // the folder arrives whole, the new file stays behind, and the user is told.
    void cutFolderChangedMeanwhile() {
        if (!secondFileSystem()) QSKIP("no second writable file system at /dev/shm");
        fx::Scratch far("/dev/shm/tv-paste-XXXXXX");
        const QByteArray src = fx::freshFolder("p9-src");
        fx::makeFolder(src + "/tree");
        fx::makeFile(src + "/tree/a", "a");
        fileops::Seam seam;
        // The hook runs inside the paste and adds a file to the source that the copy has not taken
        // along. Removing the source tree blindly afterwards would destroy it.
        seam.beforeCommit = [&](const std::string&) {
            fx::makeFile(src + "/tree/saved meanwhile.txt", "new");
        };
        fileops::Options options;
        // Options hold a pointer, so the seam must live until paste returns. It also captures src
        // by reference.
        options.seam = &seam;
        const shell::PasteOutcome r = shell::paste({{src + "/tree"}, true}, far.path(), options);
        QCOMPARE(r.message,
                 QStringLiteral("Папка «tree» перемещена в папку «%1» не вся: на старом месте "
                                "остались «tree/saved meanwhile.txt» (файл изменился во время "
                                "перемещения)")
                     .arg(QString::fromUtf8(far.path())));
        // The folder counts as pasted although the message is not empty: it arrived, only its old
        // place was not cleared.
        QCOMPARE(r.pasted, QList<QByteArray>{far.path() + "/tree"});
        QCOMPARE(fx::content(far.path() + "/tree/a"), QByteArray("a"));
        // "a" was copied and is gone from the source. What stays is just the file that has no copy
        // elsewhere.
        QCOMPARE(fx::entries(src + "/tree"), QList<QByteArray>{"saved meanwhile.txt"});
        QCOMPARE(fx::content(src + "/tree/saved meanwhile.txt"), QByteArray("new"));
    }

    // Stopped by the cancel flag during the second item: the first stays
    // whole, nothing of the second is there, and there is nothing to tell.
    void stoppedPartWay() {
        const QByteArray src = fx::freshFolder("p10-src");
        const QByteArray dst = fx::freshFolder("p10-dst");
        fx::makeFile(src + "/a", "first");
        // 3 << 20 is 3 MiB, three chunks of 1 MiB, so data is still left to copy when the flag
        // goes up.
        fx::makeFile(src + "/b", QByteArray(3 << 20, 'b'));
        std::atomic<bool> cancel{false};
        fileops::Seam seam;
        seam.plainCopy = true; // by chunks of 1 MiB
        seam.chunk = [&](const std::string& from, std::uint64_t) {
            // The flag is raised only for a chunk of "b". "a" is therefore finished by then, and
            // the stop falls inside the second item.
            if (from == (src + "/b").toStdString()) cancel = true;
        };
        fileops::Options options;
        options.seam = &seam;
        // Passed by pointer, so that the running copy sees the change the hook makes.
        options.cancel = &cancel;
        const shell::PasteOutcome r = shell::paste({{src + "/a", src + "/b"}, false}, dst, options);
        QVERIFY(r.stopped);
        QVERIFY(!r.ok());
        // A stop is not ok but has no text, so a caller must look at stopped before it shows an
        // error.
        QCOMPARE(r.message, QString());
        QCOMPARE(r.pasted, QList<QByteArray>{dst + "/a"});
        // The part of "b" already written must not stay, under its own name or a temporary one.
        QCOMPARE(fx::entries(dst), QList<QByteArray>{"a"});
        QCOMPARE(fx::content(dst + "/a"), QByteArray("first"));
        QCOMPARE(fx::content(src + "/b"), QByteArray(3 << 20, 'b'));
    }

    void missingSource() {
        const QByteArray dst = fx::freshFolder("p8");
        // The destination exists and only the source is missing, so the reason must concern the
        // source.
        const shell::PasteOutcome r = shell::paste({{dst + "/nothing"}, false}, dst);
        QVERIFY(!r.ok());
        QVERIFY(r.message.contains(QStringLiteral("«nothing»")));
        QVERIFY(r.message.contains(QStringLiteral("файл не найден")));
    }
};

FX_TEST_MAIN(TestPaste, QCoreApplication)
#include "tst_paste.moc"
