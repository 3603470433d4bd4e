/*
 * Drives a FolderWatcher against real folders in scratch directories and checks which of its
 * signals arrive. Each test prepares its entries, attaches the signal spies, calls watch(), then
 * alters the disk directly or through a child process and waits in the event loop. Changes among
 * the entries are expected as changed(), changes to an entry's content or attributes as
 * itemsChanged() with the names, and loss of the folder as gone(). The tests share no watcher or
 * folder, so they do not depend on their order. The waits for silence and the limits on signal
 * counts rest on real time.
 */
#include "shell/paths.h"
#include "shell/watcher.h"
#include "tests/common/home.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <QElapsedTimer>

#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using shell::FolderWatcher;

class TestWatcher : public QObject {
    Q_OBJECT
private slots:
    void fileFromAnotherProcess() {
        fx::Scratch tmp;
        FolderWatcher w;
        QSignalSpy changed(&w, &FolderWatcher::changed);
        w.watch(tmp.path());
        QCOMPARE(w.path(), tmp.path());
        const QByteArray file = shell::joinPath(tmp.path(), "made by touch \xff");
        // The path goes in as the argument after the script, which sh exposes as $0, so its spaces
        // and the byte \xff need no escaping in the command.
        QCOMPARE(QProcess::execute(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("touch \"$0\""),
                                    QFile::decodeName(file)}),
                 0);
        // wait() counts only signals emitted after it is called. execute() blocks without running
        // this thread's event loop, so a notification delivered through that loop is still pending
        // here.
        QVERIFY(changed.wait(5000));
    }

    // The commands run inside the watched folder "shown", so "../" names its unwatched parent: one
    // move takes an entry out of the watched folder and the other brings one in.
    void entryChanges_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("file created") << "touch new";
        QTest::newRow("folder created") << "mkdir newdir";
        QTest::newRow("file deleted") << "rm old";
        QTest::newRow("renamed inside") << "mv old renamed";
        QTest::newRow("moved away") << "mv old ../elsewhere";
        QTest::newRow("moved in") << "mv ../outside here";
    }
    void entryChanges() {
        QFETCH(QString, command);
        fx::Scratch tmp;
        const QByteArray dir = shell::joinPath(tmp.path(), "shown");
        QVERIFY(fx::makeFolder(dir));
        QVERIFY(fx::makeFile(shell::joinPath(dir, "old")));
        QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), "outside")));
        FolderWatcher w;
        QSignalSpy changed(&w, &FolderWatcher::changed);
        // Watching begins after "old" and "outside" exist, so the signal awaited below comes from
        // the command and not from the preparation.
        w.watch(dir);
        QProcess sh;
        sh.setWorkingDirectory(QFile::decodeName(dir));
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        QVERIFY(sh.waitForFinished(5000));
        QCOMPARE(sh.exitCode(), 0);
        QVERIFY(changed.wait(5000));
    }

    void burstCoalesced() {
        fx::Scratch tmp;
        FolderWatcher w;
        QSignalSpy changed(&w, &FolderWatcher::changed);
        w.watch(tmp.path());
        const int files = 2000;
        for (int i = 0; i < files; ++i)
            QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), "f" + QByteArray::number(i))));
        QVERIFY(changed.wait(5000));
        // Keeps collecting until a whole second passes without a signal; counting after the first
        // one would miss the rest of the burst.
        while (changed.wait(1000)) {
        }
        QVERIFY(changed.count() >= 1);
        // For 2000 files the limit is 2000 / 100 = 20 signals.
        QVERIFY2(changed.count() <= files / 100,
                 qPrintable(QString::number(changed.count()) + " signals"));
    }

    void removedFolderIsGone() {
        fx::Scratch tmp;
        const QByteArray dir = shell::joinPath(tmp.path(), "doomed");
        QVERIFY(fx::makeFolder(dir));
        QVERIFY(fx::makeFile(shell::joinPath(dir, "f")));
        FolderWatcher w;
        QSignalSpy gone(&w, &FolderWatcher::gone);
        w.watch(dir);
        // rm deletes "f" before the folder itself, so the watcher meets an ordinary entry change
        // just ahead of the loss of the folder.
        QCOMPARE(
            QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-r"), QFile::decodeName(dir)}),
            0);
        QVERIFY(gone.wait(5000));
        QCOMPARE(gone.count(), 1);
    }

    // What a view does: on gone() it moves up and watches the parent.
    void rewatchFromGoneHandler() {
        fx::Scratch tmp;
        const QByteArray child = shell::joinPath(tmp.path(), "child");
        QVERIFY(fx::makeFolder(child));
        FolderWatcher w;
        QSignalSpy gone(&w, &FolderWatcher::gone);
        QSignalSpy changed(&w, &FolderWatcher::changed);
        // The handler calls watch() while gone() is still being emitted, so the watcher has to
        // accept a new folder from inside its own signal. The spy was connected earlier and has
        // recorded the signal by then.
        connect(&w, &FolderWatcher::gone, &w, [&] { w.watch(tmp.path()); });
        w.watch(child);
        QVERIFY(::rmdir(child.constData()) == 0);
        QVERIFY(gone.wait(5000));
        QCOMPARE(w.path(), tmp.path());
        QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), "after")));
        QVERIFY(changed.wait(5000));
    }

    void renamedFolderIsGone() {
        fx::Scratch tmp;
        const QByteArray dir = shell::joinPath(tmp.path(), "before");
        QVERIFY(fx::makeFolder(dir));
        FolderWatcher w;
        QSignalSpy gone(&w, &FolderWatcher::gone);
        w.watch(dir);
        // The folder lives on under another name, yet the watched path no longer leads to it, and
        // that alone has to count as gone.
        QVERIFY(::rename(dir.constData(), shell::joinPath(tmp.path(), "after").constData()) == 0);
        QVERIFY(gone.wait(5000));
    }

    // Moving on ends the watching of the previous folder; "" watches nothing.
    void switchingFolders() {
        fx::Scratch tmp;
        const QByteArray a = shell::joinPath(tmp.path(), "a");
        const QByteArray b = shell::joinPath(tmp.path(), "b");
        QVERIFY(fx::makeFolder(a) && fx::makeFolder(b));
        FolderWatcher w;
        QSignalSpy changed(&w, &FolderWatcher::changed);
        w.watch(a);
        // Follows the first watch() with no event loop in between, so the switch must also hold
        // when the first folder has had no time to deliver anything.
        w.watch(b);
        QVERIFY(fx::makeFile(shell::joinPath(a, "ignored")));
        // Silence can only be shown for a limited time: a stale report arriving later than 700 ms
        // would not be caught here.
        QVERIFY(!changed.wait(700));
        QVERIFY(fx::makeFile(shell::joinPath(b, "seen")));
        QVERIFY(changed.wait(5000));

        w.watch(QByteArray());
        QVERIFY(w.path().isEmpty());
        changed.clear();
        QVERIFY(fx::makeFile(shell::joinPath(b, "ignored too")));
        QVERIFY(!changed.wait(700));
    }

    // Content and attributes of the folder's entries: the names, without a
    // change of the entries.
    void itemChanges_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("written") << "echo more >>f";
        QTest::newRow("touched") << "touch -d 2001-02-03 f";
        QTest::newRow("chmod-ed") << "chmod 600 f";
    }
    void itemChanges() {
        QFETCH(QString, command);
        fx::Scratch tmp;
        QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), "f"), "x"));
        QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), "other"), "y"));
        FolderWatcher w;
        QSignalSpy changed(&w, &FolderWatcher::changed);
        QSignalSpy items(&w, &FolderWatcher::itemsChanged);
        w.watch(tmp.path());
        QProcess sh;
        sh.setWorkingDirectory(QFile::decodeName(tmp.path()));
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        QVERIFY(sh.waitForFinished(5000));
        QVERIFY(items.wait(5000));
        // The signal carries a list of raw byte names. Only "f" may be in it; "other" is there to
        // show that untouched entries are left out.
        QCOMPARE(items.first().first().value<QList<QByteArray>>(), QList<QByteArray>{"f"});
        QCOMPARE(changed.count(), 0);
    }

    // A file written without a pause is reported about twice a second.
    void continuousWritesCoalesced() {
        fx::Scratch tmp;
        const QByteArray file = shell::joinPath(tmp.path(), "growing");
        QVERIFY(fx::makeFile(file));
        FolderWatcher w;
        QSignalSpy items(&w, &FolderWatcher::itemsChanged);
        w.watch(tmp.path());
        QProcess writer;
        writer.setWorkingDirectory(QFile::decodeName(tmp.path()));
        writer.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("i=0; while [ $i -lt 200 ]; do echo line >>growing; "
                                     "sleep 0.01; i=$((i+1)); done")});
        // 200 rounds with a sleep of 10 ms take at least 2 seconds, long enough for several
        // reports to fall within the writing.
        QElapsedTimer took;
        took.start();
        QVERIFY(writer.waitForStarted());
        // qWait() runs the event loop, so reports are delivered while the writer is still busy;
        // waitForFinished() would hold them back until the end.
        while (writer.state() != QProcess::NotRunning)
            QTest::qWait(50);
        const qint64 ms = took.elapsed();
        items.wait(1000); // the last one
        QVERIFY(items.count() >= 1);
        // One report per 500 ms plus two for the edges: a run of 2500 ms allows 2500 / 500 + 2 = 7
        // reports for 200 writes.
        QVERIFY2(items.count() <= ms / 500 + 2,
                 qPrintable(QStringLiteral("%1 reports in %2 ms").arg(items.count()).arg(ms)));
    }

    // Removed and made again at once, as build tools do: the new folder is
    // watched, and nothing is reported gone.
    void removedAndMadeAgain() {
        fx::Scratch tmp;
        const QByteArray dir = shell::joinPath(tmp.path(), "out");
        QVERIFY(fx::makeFolder(dir));
        FolderWatcher w;
        QSignalSpy changed(&w, &FolderWatcher::changed);
        QSignalSpy gone(&w, &FolderWatcher::gone);
        w.watch(dir);
        // Both steps happen in one blocking call, so the folder exists again before this thread's
        // event loop next runs.
        QCOMPARE(
            QProcess::execute(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("rm -r \"$0\" && mkdir \"$0\""),
                               QFile::decodeName(dir)}),
            0);
        QVERIFY(changed.wait(5000));
        changed.clear();
        // The name is the same but the directory is a new one; a watch still tied to the removed
        // directory would not see this file.
        QVERIFY(fx::makeFile(shell::joinPath(dir, "new")));
        QVERIFY(changed.wait(5000));
        QCOMPARE(gone.count(), 0);
    }

    // Without an inotify instance to be had (here: no descriptor at all for
    // this process) the folder is looked at every couple of seconds, and
    // watched again once the kernel has room.
    void withoutInotify() {
        fx::Scratch tmp;
        QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), "f"), "x"));
        FolderWatcher w;
        QSignalSpy changed(&w, &FolderWatcher::changed);
        QSignalSpy recheck(&w, &FolderWatcher::recheck);
        struct rlimit saved;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        // dup() returns the lowest free descriptor number, which shows where the gap is; it is
        // closed again at once.
        const int lowest = ::dup(0);
        QVERIFY(lowest >= 0);
        ::close(lowest);
        struct rlimit none = saved;
        // The soft limit is one above the highest number allowed. With 0 to 9 open, dup() gave 10,
        // and a limit of 10 permits just 0 to 9, all taken. The hard limit stays as it was, so the
        // soft one can be raised again.
        none.rlim_cur = rlim_t(lowest); // every new descriptor would be above it
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
        w.watch(tmp.path());
        // Results are kept in variables until the limit is restored: a failing QVERIFY returns
        // from the function and would leave the tests that follow without descriptors.
        const bool polling = QTest::qWaitFor([&] { return w.polling(); }, 5000);
        // mkdir() needs no descriptor, whereas creating a file by opening it would fail under this
        // limit.
        const bool made = ::mkdir(shell::joinPath(tmp.path(), "sub").constData(), 0755) == 0;
        const bool seen = changed.wait(6000);
        const bool looked = recheck.wait(6000); // a look that found no change of the entries
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
        QVERIFY(polling);
        QVERIFY(made);
        QVERIFY(seen);
        QVERIFY(looked);
        // The watcher has to leave polling by itself; watch() is not called again.
        QTRY_VERIFY_WITH_TIMEOUT(!w.polling(), 6000);
        changed.clear();
        QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), "after")));
        QVERIFY(changed.wait(5000));
    }

    // A folder that vanished before the watch began is reported gone, so the
    // view leaves it; one made later under that name is not watched.
    void missingFolderIsGone() {
        fx::Scratch tmp;
        FolderWatcher w;
        QSignalSpy changed(&w, &FolderWatcher::changed);
        QSignalSpy gone(&w, &FolderWatcher::gone);
        w.watch(shell::joinPath(tmp.path(), "missing"));
        // gone() has to arrive after watch() has returned, since wait() does not count a signal
        // emitted during that call.
        QVERIFY(gone.wait(5000));
        QVERIFY(fx::makeFolder(shell::joinPath(tmp.path(), "missing")));
        QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), "missing/f")));
        QVERIFY(!changed.wait(500));
        QCOMPARE(gone.count(), 1);
    }
};

// Runs with a QCoreApplication, which gives the waits their event loop without needing a display.
QTEST_GUILESS_MAIN(TestWatcher)
#include "tst_watcher.moc"
