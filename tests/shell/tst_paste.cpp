// Paste into a folder through the file operation core: names, folders,
// cut, failures part-way and what the user is told.
#include "fileops/fileops.h"
#include "shell/paste.h"
#include "shell/paths.h"
#include "shell/trash.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Tells whether a move from the home to /dev/shm has to cross file systems, by comparing the
// device numbers. Both stat calls stand before the comparison, as the structures hold nothing
// until they succeed. The folder must be writable too, since the tests make a scratch folder in
// it.
bool secondFileSystem() {
    struct stat shm, here;
    return ::stat("/dev/shm", &shm) == 0 && ::stat(fx::home().constData(), &here) == 0 &&
           shm.st_dev != here.st_dev && ::access("/dev/shm", W_OK) == 0;
}

} // namespace

// The slots call shell::paste with the paths, a flag that is true for a cut, the destination and
// sometimes options. The outcome is checked from three sides: what it reports, what is at the
// destination, and what is left at the source. Seams in the options let a test act in the middle
// of an operation, where another program might.
class TestPaste : public QObject {
    Q_OBJECT
private slots:
    // The name and its second form are both taken, so the copy gets "(3)"; neither file there is
    // overwritten, and the source stays since this is no cut.
    void copiesWithFreeNames() {
        const QByteArray src = fx::freshFolder("p1-src");
        const QByteArray dst = fx::freshFolder("p1-dst");
        fx::makeFile(src + "/a.txt", "new");
        fx::makeFile(dst + "/a.txt", "old");
        fx::makeFile(dst + "/a (2).txt", "old2");
        const shell::PasteOutcome r = shell::paste({{src + "/a.txt"}, false}, dst);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.pasted, QList<QByteArray>{dst + "/a (3).txt"});
        QCOMPARE(fx::content(dst + "/a.txt"), QByteArray("old"));
        QCOMPARE(fx::content(dst + "/a (2).txt"), QByteArray("old2"));
        QCOMPARE(fx::content(dst + "/a (3).txt"), QByteArray("new"));
        QCOMPARE(fx::content(src + "/a.txt"), QByteArray("new"));
    }

    // The source itself holds the name here, so a copy beside it gets a number. The leading dot
    // starts no extension, hence ".bashrc (2)".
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
        // A name that is not valid UTF-8, here for a folder inside the copied one, so the whole
        // walk has to work on bytes.
        const QByteArray odd = "\xcf\xf0\xe8";
        fx::makeFolder(src + "/box");
        fx::makeFile(src + "/box/one", "1");
        fx::makeFolder(src + "/box/" + odd);
        fx::makeFile(src + "/box/" + odd + "/two", "2", 0600);
        fx::makeFolder(src + "/box/empty");
        // The target is relative, so the copied link leads to the "one" of the new folder.
        QVERIFY(fx::makeLink("one", src + "/box/link"));
        ::chmod((src + "/box/empty").constData(), 0750);
        // A folder of that name at the destination is not merged into: the copy as a whole takes
        // the next name.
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
        // The wider mask also covers the set-id and sticky bits, so none may have appeared on the
        // copy.
        QCOMPARE(st.st_mode & 07777, 0750u);
        // lstat looks at the link itself; stat would follow it to "one" and report an ordinary
        // file even if the link were kept.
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
        // Both the folder itself and one deeper inside it are tried, as a comparison of the
        // destination with the item alone would miss the second. A copy would keep finding its own
        // output, and a move would cut the folder off from its parent.
        for (const QByteArray& into : {dir + "/me", dir + "/me/sub"}) {
            for (bool cut : {false, true}) {
                const shell::PasteOutcome r = shell::paste({{dir + "/me"}, cut}, into);
                QVERIFY(!r.ok());
                QVERIFY(r.message.contains(QStringLiteral("в неё саму")));
            }
        }
        QVERIFY(!fx::exists(dir + "/me/me"));
        QVERIFY(!fx::exists(dir + "/me/sub/me"));
    }

    // What could never be pasted (a pipe inside a folder) is found while the
    // items are counted: nothing at all is pasted, the others neither.
    void refusedBeforeAnything() {
        const QByteArray src = fx::freshFolder("p5-src");
        const QByteArray dst = fx::freshFolder("p5-dst");
        fx::makeFile(src + "/first.txt", "f");
        fx::makeFolder(src + "/box");
        fx::makeFile(src + "/box/good", "g");
        // A pipe has no content to copy, and opening it for reading would wait until some program
        // opens it for writing.
        QCOMPARE(::mkfifo((src + "/box/pipe").constData(), 0644), 0);
        fx::makeFile(src + "/last.txt", "l");
        // The pipe is in the second of three items. Were items checked one at a time, "first.txt"
        // would already be at the destination when the refusal came.
        const shell::PasteOutcome r =
            shell::paste({{src + "/first.txt", src + "/box", src + "/last.txt"}, false}, dst);
        QVERIFY(!r.ok());
        // The culprit is named by its path from the pasted item, "box/pipe", so the user can find
        // it inside the folder.
        QCOMPARE(r.message, QStringLiteral("Не удалось скопировать «box/pipe» в папку «%1»: это "
                                           "не обычный файл")
                                .arg(QString::fromUtf8(dst)));
        QVERIFY(r.pasted.isEmpty());
        QCOMPARE(fx::entries(dst), QList<QByteArray>{});
    }

    // Several items are one operation: everything counted before the first
    // byte, one set of figures that only goes forward to the whole, and a
    // name taken just before an item gets it gives way to the next one.
    void severalItemsAsOne() {
        const QByteArray src = fx::freshFolder("p11-src");
        const QByteArray dst = fx::freshFolder("p11-dst");
        fx::makeFile(src + "/a.bin", QByteArray(300 << 10, 'a'));
        fx::makeFolder(src + "/box");
        fx::makeFile(src + "/box/one", QByteArray(1000, '1'));
        fx::makeFolder(src + "/box/sub");
        fx::makeFile(src + "/box/sub/two", QByteArray(2000, '2'));
        fx::makeFile(src + "/c.txt", "c");
        // 307200 + 1000 + 2000 + 1 = 310201 bytes. Folders count as items as well: "a.bin" is 1,
        // "box" with "one", "sub" and "two" is 4, "c.txt" is 1, 6 in all.
        const std::uint64_t bytes = (300 << 10) + 1000 + 2000 + 1, items = 1 + 4 + 1;
        std::vector<fileops::Progress> seen;
        fileops::Seam seam;
        // Takes the name at the last moment, after it was found free. The second try commits as "c
        // (2).txt", which does not match the condition, so it goes through.
        seam.beforeCommit = [&](const std::string& path) {
            if (path == (dst + "/c.txt").toStdString()) fx::makeFile(dst + "/c.txt", "theirs");
        };
        fileops::Options options;
        // The options hold only a pointer, so the seam has to live until paste returns.
        options.seam = &seam;
        options.progress = [&](const fileops::Progress& p) { seen.push_back(p); };
        const shell::PasteOutcome r =
            shell::paste({{src + "/a.bin", src + "/box", src + "/c.txt"}, false}, dst, options);
        QVERIFY2(r.ok(), qPrintable(r.message));
        // Reported in the order given, with the names finally used and not those first chosen.
        QCOMPARE(r.pasted, (QList<QByteArray>{dst + "/a.bin", dst + "/box", dst + "/c (2).txt"}));
        QCOMPARE(fx::content(dst + "/c.txt"), QByteArray("theirs"));
        QCOMPARE(fx::content(dst + "/c (2).txt"), QByteArray("c"));
        QCOMPARE(fx::content(dst + "/box/sub/two"), QByteArray(2000, '2'));
        QVERIFY(seen.size() >= 2);
        // The first report comes before any byte is copied and already has the full totals, so a
        // progress bar need not change its scale later.
        QCOMPARE(seen.front().bytesDone, 0u);
        QCOMPARE(seen.front().bytesTotal, bytes);
        QCOMPARE(seen.front().itemsTotal, items);
        // Equal neighbours are fine, as a report may advance only one of the two figures; going
        // back is not, even where an item had to be tried again under another name.
        for (size_t i = 1; i < seen.size(); ++i) {
            QVERIFY(seen[i].bytesDone >= seen[i - 1].bytesDone);
            QVERIFY(seen[i].itemsDone >= seen[i - 1].itemsDone);
        }
        // The end must be exactly the totals: the second try for "c.txt" may not be counted twice.
        QCOMPARE(seen.back().bytesDone, bytes);
        QCOMPARE(seen.back().itemsDone, items);
    }

    // A batch of many more items than the process has descriptors to spare.
    void manyItemsFewDescriptors() {
        const QByteArray src = fx::freshFolder("p15-src");
        const QByteArray dst = fx::freshFolder("p15-dst");
        QList<QByteArray> items;
        // 400 items against a limit of 128 descriptors: holding even one open for each item until
        // the end would fail.
        for (int i = 0; i < 400; ++i) {
            items.append(src + "/" + QByteArray::number(i));
            QVERIFY(fx::makeFile(items.last(), QByteArray::number(i)));
        }
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        // Only the soft limit is lowered. The hard one stays, because a process without privileges
        // could not raise it again.
        const rlimit few{128, files.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &few) == 0);
        const shell::PasteOutcome r = shell::paste({items, false}, dst);
        ::setrlimit(RLIMIT_NOFILE, &files);
        // The old limit is back in place before this check, since a failed check leaves the
        // function at once and the later tests would run with 128.
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(fx::entries(dst).size(), 400);
        QCOMPARE(fx::content(dst + "/399"), QByteArray("399"));
    }

    // An item of the user's named as the core names its staging is an item
    // like any other: pasted beside itself, it stays whole.
    void namedLikeStaging() {
        const QByteArray dir = fx::freshFolder("p12");
        // Two likenesses are tried: a file that shares just the prefix, and a folder with
        // hexadecimal digits after it and mode 0700. A cleanup that went by name would remove the
        // user's own data.
        const QByteArray notes = dir + "/.tarvidon-staging-notes.txt";
        const QByteArray thesis = dir + "/.tarvidon-staging-0123456789abcdef";
        fx::makeFile(notes, "notes");
        fx::makeFolder(thesis);
        ::chmod(thesis.constData(), 0700);
        fx::makeFile(thesis + "/ch1.tex", "ch1");
        for (const QByteArray& item : {notes, thesis}) {
            const shell::PasteOutcome r = shell::paste({{item}, false}, dir);
            QVERIFY2(r.ok(), qPrintable(r.message));
        }
        // The originals are checked first, then the copies: neither may be taken for something
        // left over from an earlier operation.
        QCOMPARE(fx::content(notes), QByteArray("notes"));
        QCOMPARE(fx::content(thesis + "/ch1.tex"), QByteArray("ch1"));
        QCOMPARE(fx::content(dir + "/.tarvidon-staging-notes (2).txt"), QByteArray("notes"));
        // This name has no extension, its only dot being the leading one, so the number goes to
        // the very end.
        QCOMPARE(fx::content(thesis + " (2)/ch1.tex"), QByteArray("ch1"));
    }

    // Whatever the way it is named, the home folder, the desktop folder and
    // "/" are never moved; they may be copied.
    void fixedItemsStay_data() {
        // Each row is a spelling and the reason that ends the message. Comparing strings with the
        // home path would miss most of them; the item has to be known by what the path leads to.
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<QString>("reason");
        QTest::newRow("home") << fx::home() << "это домашняя папка";
        QTest::newRow("home/.") << fx::home() + "/."
                                << "это домашняя папка";
        QTest::newRow("home/") << fx::home() + "/"
                               << "это домашняя папка";
        // Leads to the desktop folder only while "p13-sub" exists, which is why the test makes it
        // first.
        QTest::newRow("Desktop/sub/..") << fx::desktop() + "/p13-sub/.."
                                        << "это папка рабочего стола";
        // Moving the parent would carry the home folder along, so it is refused with a reason of
        // its own.
        QTest::newRow("above home") << fx::home() + "/.."
                                    << "в ней лежит домашняя папка";
        QTest::newRow("/") << QByteArray("/") << "это корень файловой системы";
        QTest::newRow("the Trash") << fx::trash() + "/files"
                                   << "это папка корзины";
    }
    void fixedItemsStay() {
        QFETCH(QByteArray, named);
        QFETCH(QString, reason);
        fx::makeFolder(fx::desktop() + "/p13-sub");
        // Listed from the outside in, so that each folder's parent is there before it. They have
        // to exist before the entries of the home are noted below.
        for (const char* folder :
             {"/.local", "/.local/share", "/.local/share/Trash", "/.local/share/Trash/files"})
            fx::makeFolder(fx::home() + folder);
        fx::Scratch far("/dev/shm/tv-paste-XXXXXX");
        const QList<QByteArray> before = fx::entries(fx::home());
        const shell::PasteOutcome r = shell::paste({{named}, true}, far.path());
        QVERIFY(!r.ok());
        // Only the end is compared, as the start of the message depends on the operation; the same
        // reason is expected from the Trash further down.
        QVERIFY2(r.message.endsWith(reason), qPrintable(r.message));
        QCOMPARE(fx::entries(far.path()), QList<QByteArray>{});
        QCOMPARE(fx::entries(fx::home()), before);
        // The same items are refused by the Trash and by deletion for good, not by paste alone.
        const shell::TrashOutcome trashed = shell::moveToTrash(named);
        QVERIFY(!trashed);
        QVERIFY2(trashed.message.endsWith(reason), qPrintable(trashed.message));
        QVERIFY(!shell::deleteForGood(named));
        // Compared once more, since the check above covered only the paste.
        QCOMPARE(fx::entries(fx::home()), before);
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
        // The two items are named independently: "m.txt" meets a file of that name and is
        // numbered, "mf" meets nothing and keeps its name.
        QCOMPARE(r.pasted, (QList<QByteArray>{dst + "/m (2).txt", dst + "/mf"}));
        QCOMPARE(fx::content(dst + "/m.txt"), QByteArray("there"));
        QCOMPARE(fx::content(dst + "/m (2).txt"), QByteArray("m"));
        QCOMPARE(fx::content(dst + "/mf/in"), QByteArray("i"));
        QVERIFY(!fx::exists(src + "/m.txt"));
        QVERIFY(!fx::exists(src + "/mf"));
        // A cut pasted where it already is stays as it is, without a copy.
        r = shell::paste({{dst + "/mf"}, true}, dst);
        QVERIFY(r.ok());
        // The opposite of copyIntoItsOwnFolder: there the taken name leads to a numbered copy,
        // here the item already is where it should go.
        QVERIFY(!fx::exists(dst + "/mf (2)"));
        QCOMPARE(fx::content(dst + "/mf/in"), QByteArray("i"));
    }

    // A cut folder across file systems: copied whole, then the source goes; a
    // refusal keeps the source whole and leaves nothing at the destination.
    void cutFolderAcrossFileSystems() {
        // Within one file system a rename can do the move, and the copy followed by removal would
        // not be put to the test.
        if (!secondFileSystem()) QSKIP("no second writable file system at /dev/shm");
        fx::Scratch far("/dev/shm/tv-paste-XXXXXX");
        const QByteArray src = fx::freshFolder("p7-src");
        fx::makeFolder(src + "/tree");
        fx::makeFile(src + "/tree/a", "a");
        fx::makeFolder(src + "/tree/sub");
        fx::makeFile(src + "/tree/sub/b", "b");
        // Placed below "a" and "sub", so the refusal has to hold for the whole tree and not just
        // for its top level.
        QCOMPARE(::mkfifo((src + "/tree/sub/pipe").constData(), 0644), 0);

        shell::PasteOutcome r = shell::paste({{src + "/tree"}, true}, far.path());
        QVERIFY(!r.ok());
        // The wording is that of a move, although a copy is what happens underneath.
        QVERIFY(r.message.startsWith(QStringLiteral("Не удалось переместить «tree/sub/pipe»")));
        QCOMPARE(fx::content(src + "/tree/a"), QByteArray("a"));
        QCOMPARE(fx::content(src + "/tree/sub/b"), QByteArray("b"));
        // Nothing half-made may remain, and the second try depends on it: with a leftover "tree"
        // the folder would arrive as "tree (2)".
        QCOMPARE(fx::entries(far.path()), QList<QByteArray>{});

        ::unlink((src + "/tree/sub/pipe").constData());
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
        // Called just before the copy gets its final name, when the tree has been read: the new
        // file is too late to be copied. The path is ignored, since any commit will do here.
        seam.beforeCommit = [&](const std::string&) {
            fx::makeFile(src + "/tree/saved meanwhile.txt", "new");
        };
        fileops::Options options;
        options.seam = &seam;
        const shell::PasteOutcome r = shell::paste({{src + "/tree"}, true}, far.path(), options);
        QCOMPARE(r.message,
                 QStringLiteral("Папка «tree» перемещена в папку «%1» не вся: на старом месте "
                                "остались «tree/saved meanwhile.txt» (файл изменился во время "
                                "перемещения)")
                     .arg(QString::fromUtf8(far.path())));
        // The folder counts as pasted although there is a message, so the caller can still show it
        // at its new place.
        QCOMPARE(r.pasted, QList<QByteArray>{far.path() + "/tree"});
        QCOMPARE(fx::content(far.path() + "/tree/a"), QByteArray("a"));
        // What was copied is gone from the source, and only the newcomer stays. Removing the
        // source tree wholesale would have destroyed a file that exists nowhere else.
        QCOMPARE(fx::entries(src + "/tree"), QList<QByteArray>{"saved meanwhile.txt"});
        QCOMPARE(fx::content(src + "/tree/saved meanwhile.txt"), QByteArray("new"));
    }

    // The source of a move across disks deleted by another program while it
    // is copied: the copy, read whole, is all that is left, and it stays.
    void cutSourceDeletedMeanwhile() {
        if (!secondFileSystem()) QSKIP("no second writable file system at /dev/shm");
        fx::Scratch far("/dev/shm/tv-paste-XXXXXX");
        const QByteArray src = fx::freshFolder("p14-src");
        // 3 MiB are three chunks of the plain copy, so the first call of the hook comes while the
        // file is still being copied.
        fx::makeFile(src + "/film.bin", QByteArray(3 << 20, 'f'));
        fileops::Seam seam;
        seam.plainCopy = true;
        // An unlinked file stays readable through a descriptor already open, so the copy can still
        // be read to its end. The hook runs again for later chunks, where unlink finds nothing and
        // its failure does no harm.
        seam.chunk = [&](const std::string&, std::uint64_t) {
            ::unlink((src + "/film.bin").constData());
        };
        fileops::Options options;
        options.seam = &seam;
        const shell::PasteOutcome r =
            shell::paste({{src + "/film.bin"}, true}, far.path(), options);
        // The text says copied and not moved: the source was not removed by this operation, and
        // the user learns that the copy is the one that remains.
        QCOMPARE(r.message, QStringLiteral("Файл «film.bin» скопирован в папку «%1»: исходный "
                                           "файл удалён во время перемещения; копия сохранена")
                                .arg(QString::fromUtf8(far.path())));
        QCOMPARE(r.pasted, QList<QByteArray>{far.path() + "/film.bin"});
        // The full content is compared, as a copy cut short by the deletion would be the only one
        // left.
        QCOMPARE(fx::content(far.path() + "/film.bin"), QByteArray(3 << 20, 'f'));
    }

    // Stopped by the cancel flag during the second item: the first stays
    // whole, nothing of the second is there, and there is nothing to tell.
    void stoppedPartWay() {
        const QByteArray src = fx::freshFolder("p10-src");
        const QByteArray dst = fx::freshFolder("p10-dst");
        fx::makeFile(src + "/a", "first");
        fx::makeFile(src + "/b", QByteArray(3 << 20, 'b'));
        std::atomic<bool> cancel{false};
        fileops::Seam seam;
        seam.plainCopy = true; // by chunks of 1 MiB
        // The hook is called for both files; the condition lets "a" finish and raises the flag
        // only once "b" is being read.
        seam.chunk = [&](const std::string& from, std::uint64_t) {
            if (from == (src + "/b").toStdString()) cancel = true;
        };
        fileops::Options options;
        options.seam = &seam;
        options.cancel = &cancel;
        const shell::PasteOutcome r = shell::paste({{src + "/a", src + "/b"}, false}, dst, options);
        // Stopped is a state of its own: not a success, yet with an empty message, since the user
        // asked for it. A caller has to look at this flag before treating a failed outcome as an
        // error to show.
        QVERIFY(r.stopped);
        QVERIFY(!r.ok());
        QCOMPARE(r.message, QString());
        QCOMPARE(r.pasted, QList<QByteArray>{dst + "/a"});
        // The part of "b" already written must be gone, under its own name or any other.
        QCOMPARE(fx::entries(dst), QList<QByteArray>{"a"});
        QCOMPARE(fx::content(dst + "/a"), QByteArray("first"));
        // The source is intact as well; stopping removes only what the operation itself has made.
        QCOMPARE(fx::content(src + "/b"), QByteArray(3 << 20, 'b'));
    }

    // The message names the item by its last part and gives the reason, as for a file that
    // vanished between the cut or copy and the paste.
    void missingSource() {
        const QByteArray dst = fx::freshFolder("p8");
        const shell::PasteOutcome r = shell::paste({{dst + "/nothing"}, false}, dst);
        QVERIFY(!r.ok());
        QVERIFY(r.message.contains(QStringLiteral("«nothing»")));
        QVERIFY(r.message.contains(QStringLiteral("файл не найден")));
    }
};

FX_TEST_MAIN(TestPaste, QCoreApplication)
#include "tst_paste.moc"
