// The copy, move and delete dialogs driven as the main window drives them,
// checked on disk and in what the windows show.
#include "../common/allocator.h"
#include "app/application.h"
#include "app/windowset.h"
#include "controls/animation.h"
#include "controls/filelist.h"
#include "controls/flatbutton.h"
#include "controls/foldertree.h"
#include "controls/itemcommands.h"
#include "controls/label.h"
#include "controls/placeicons.h"
#include "controls/progressbar.h"
#include "forms/acopy.h"
#include "forms/adelete.h"
#include "forms/amove.h"
#include "forms/copy.h"
#include "forms/delete.h"
#include "forms/formset.h"
#include "forms/main.h"
#include "forms/move.h"
#include "forms/operations.h"
#include "tests/common/slowdisk.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace forms;
using namespace app;
using namespace controls;

namespace {
// A file that cannot be opened reads as empty, the same as an empty file. Callers compare with
// content that is not empty, so a missing file fails the check, or keeps a waiting one waiting.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Replaces what the file held. A QVERIFY failing in here leaves only this helper, so the calling
// slot is marked as failed but goes on.
void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Runs f on the UI thread, from inside an operation: the UI thread serves
// what other threads hand it while a copy or move runs.
template <class F> void onUiThread(F f) {
    // The caller waits until f has run, so f may use the caller's locals by reference. Called on
    // the UI thread itself, this would wait for itself forever.
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

constexpr int MiB = 1 << 20;

// What a dialog shows while its operation runs, read from inside the operation.
struct Busy {
    QString prompt;
    // The starting values are the opposite of what is expected, so a hook that never ran fails the
    // checks instead of passing them.
    bool okEnabled = true, cancelEnabled = true, treeVisible = true, progressVisible = false;
    QString clockBefore, clockAfter;
};
// What a copy or move window tells at a moment.
struct Look {
    bool shown = false;
    QString figures;
    // The tests take a value above 0 and below 1000 as part of the way.
    int bar = 0;
};
// isVisible is also false when the window around the widget is hidden, so `shown` means really on
// screen. Widgets may be read on the UI thread only, so hooks call this through onUiThread.
Look lookAt(Label* figures, ProgressBar* bar) {
    return {figures->isVisible() && bar->isVisible(), figures->text(), bar->value()};
}

// Copies and moves go by 1 MiB chunks of 80 ms; `each` runs on the UI thread
// after every chunk, given the chunks done.
void slowChunks(std::function<void(int)> each) {
    operationSeam().plainCopy = true;
    // The count lives in the lambda, which is why it is mutable, and starts at 0 with each call of
    // slowChunks. A file of 24 MiB makes 24 calls and takes about 24 × 80 ms, or 1.9 s.
    operationSeam().chunk = [each, n = 0](const std::string&, std::uint64_t) mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        ++n;
        onUiThread([&] { each(n); });
    };
}

// Counts the showings of a widget.
struct Showings : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        // A child gets a Show event too when its window appears, unless it is explicitly hidden. A
        // count of 0 therefore means the widget stayed hidden all along.
        if (e->type() == QEvent::Show) ++count;
        return false;
    }
};

// Hidden and special entries are included, so that a leftover staging entry with a dotted name is
// seen too.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

// Every slot gets a new WindowSet and a Desktop with four files and the folder "sub". The slots
// call the forms' click methods directly, and these return only when the operation is over, so
// anything in the middle has to be seen from the hooks of operationSeam() or from a second thread.
// Copy and move hooks run off the UI thread and reach the widgets through onUiThread; the delete
// hook reads them directly.
class TestDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    QString desk_;
    std::unique_ptr<WindowSet> set_;

    TKorvane* k() { return windows().Korvane; }
    int indexOf(const QString& name) {
        for (int i = 0; i < k()->Files->count(); ++i)
            if (k()->Files->itemText(i) == name) return i;
        return -1;
    }
    // Waits first, because a file just written appears only after the folder is read again. The
    // index is looked up anew each time, since such a re-read may shift the items.
    void select(const QString& name) {
        QTRY_VERIFY(indexOf(name) >= 0);
        k()->Files->setSelectedIndex(indexOf(name));
        QCOMPARE(k()->Files->selectedIndex(), indexOf(name));
    }

private slots:
    void initTestCase() {
        // Set before any WindowSet is made, so that the windows find their desktop and settings
        // under the temporary home and not the user's own.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/.config").toUtf8());
        desk_ = home_.path() + "/Desktop";
        QDir(home_.path()).mkpath("Desktop/sub");
    }
    void init() {
        for (const char* n : {"a.txt", "b.txt", "c.txt", "a & b.txt"})
            write(desk_ + "/" + n, QByteArray("content of ") + n);
        set_ = std::make_unique<WindowSet>();
        k()->show();
        // Four files and one folder give a count of 4: the list holds files only.
        QTRY_COMPARE(k()->Files->count(), 4);
    }
    void cleanup() {
        // The hooks hold references to locals of the slot that has just ended, so they are dropped
        // before the windows go.
        operationSeam() = {};
        set_.reset();
        QDir(desk_).removeRecursively();
        QDir(home_.path()).mkpath("Desktop/sub");
    }

    void copyShowsBusyStateAndWritesTheFile() {
        select("a.txt");
        k()->CopyInClick();
        TCopyForm* d = windows().CopyForm;
        QVERIFY(d->isVisible());
        d->DirsC->showFolder(QFile::encodeName(desk_ + "/sub"));
        QCOMPARE(d->DirsC->selectedFolderPath(), QFile::encodeName(desk_ + "/sub"));
        Busy busy;
        // Called when the copy is about to be put in place, while the dialog still shows its busy
        // state.
        operationSeam().beforeCommit = [&](const std::string&) {
            onUiThread([&] {
                busy.prompt = d->lblC->text();
                busy.okEnabled = d->OkC->isEnabled();
                busy.cancelEnabled = d->CancelC->isEnabled();
                busy.treeVisible = d->DirsC->isVisible();
                busy.progressVisible = windows().Copy_A->isVisible();
                busy.clockBefore = k()->Label4->text();
            });
            // Sleeps on the copying thread, so the UI thread stays free to move the clip. It is
            // longer than a second so that a running clock would show a different time.
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            onUiThread([&] { busy.clockAfter = k()->Label4->text(); });
        };
        int frames = 0;
        connect(windows().Copy_A->CopyAn, &Animation::frameChanged, this, [&frames] { ++frames; });
        // Puts the buttons in a known state, so that the check after the copy shows it didn't
        // disable them.
        k()->setActionsEnabled(true);
        d->OkCClick();
        QCOMPARE(busy.prompt, "Идет копирование...");
        QVERIFY(!busy.okEnabled && !busy.cancelEnabled && !busy.treeVisible);
        QVERIFY(busy.progressVisible);
        QVERIFY2(frames >= 8, qPrintable(QString::number(frames))); // the clip kept moving
        QCOMPARE(busy.clockAfter, busy.clockBefore);                // the clock did not
        // Afterwards: idle again and hidden; the file copied byte for byte.
        QVERIFY(!d->isVisible());
        QVERIFY(!windows().Copy_A->isVisible());
        QCOMPARE(d->lblC->text(), "Выберите папку для копирования");
        QVERIFY(d->OkC->isEnabled() && d->CancelC->isEnabled());
        QVERIFY(!d->DirsC->isHidden());
        QCOMPARE(readAll(desk_ + "/sub/a.txt"), QByteArray("content of a.txt"));
        QCOMPARE(readAll(desk_ + "/a.txt"), QByteArray("content of a.txt"));
        QVERIFY(k()->CopyIn->isEnabled()); // a copy leaves them as they are
        // Reopened, the dialog still has the folder chosen before.
        k()->CopyInClick();
        QCOMPARE(d->DirsC->selectedFolderPath(), QFile::encodeName(desk_ + "/sub"));
    }

    void moveDisablesActionsUntilTheListRereads() {
        select("b.txt");
        k()->MoveInClick();
        TMoveForm* d = windows().MoveForm;
        d->DirsM->showFolder(QFile::encodeName(desk_ + "/sub"));
        // Enabled beforehand, so that finding them disabled afterwards can only be the work of the
        // move.
        k()->setActionsEnabled(true);
        d->OkMClick();
        QVERIFY(!d->isVisible());
        // No events have run since the click method returned, so the folder can't have been read
        // again yet and the buttons must still be off.
        QVERIFY(!k()->CopyIn->isEnabled() && !k()->MoveIn->isEnabled() && !k()->Del->isEnabled());
        QVERIFY(!QFile::exists(desk_ + "/b.txt"));
        QCOMPARE(readAll(desk_ + "/sub/b.txt"), QByteArray("content of b.txt"));
        // The watcher's re-read drops the file and enables the buttons again.
        QTRY_COMPARE(indexOf("b.txt"), -1);
        QTRY_VERIFY(k()->CopyIn->isEnabled());
    }

    // A copy of some seconds tells how far it has got: nothing at first, then
    // the sizes and the bar, then also the time left; a quick copy after it
    // shows no figures at all.
    void copyTellsHowFarItHasGot() {
        // At 80 ms a chunk this takes about 1.9 s, long enough for the figures and then the time
        // left to appear.
        const QByteArray data(24 * MiB, 'x');
        write(desk_ + "/big.bin", data);
        select("big.bin");
        k()->CopyInClick();
        TCopyForm* d = windows().CopyForm;
        d->DirsC->showFolder(QFile::encodeName(desk_ + "/sub"));
        TCopy_A* w = windows().Copy_A;
        QList<Look> looks;
        // One look per chunk, hence exactly 24 looks for 24 MiB.
        slowChunks([&](int) { looks << lookAt(w->Label2, w->CopyBar); });
        d->OkCClick();
        QCOMPARE(readAll(desk_ + "/sub/big.bin"), data);
        QCOMPARE(looks.size(), 24);

        // The first look comes after about 80 ms, too early for the figures: a short copy should
        // not flash them.
        QVERIFY(!looks.first().shown);
        // Matches "3,0 МБ из 24,0 МБ", alone or followed by " · осталось 0:01". The minutes are
        // fixed at 0, as the whole copy takes seconds.
        const QRegularExpression line(R"(^\d+,\d МБ из 24,0 МБ( · осталось 0:\d\d)?$)");
        QStringList lines;
        int bar = 0, timed = 0;
        bool midway = false; // the last look may come after the window saw it all done
        for (const Look& l : looks) {
            if (!l.shown) continue;
            QVERIFY2(line.match(l.figures).hasMatch(), qPrintable(l.figures));
            // The bar may stand still between two looks but must not go back.
            QVERIFY(l.bar >= bar);
            bar = l.bar;
            midway = midway || (bar > 0 && bar < 1000);
            // Only different lines are counted, so the check for three below proves that the
            // figures changed, not just that they stayed on show.
            if (!lines.contains(l.figures)) lines << l.figures;
            if (l.figures.contains("осталось")) ++timed;
        }
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join(" | ")));
        QVERIFY2(timed > 0, qPrintable(lines.join(" | ")));
        QVERIFY(midway);
        QVERIFY(!w->isVisible());

        // Without the hooks the next copy runs at full speed.
        operationSeam() = {};
        Showings shown;
        // Installed only now, so that the showings during the long copy are not counted.
        w->Label2->installEventFilter(&shown);
        w->CopyBar->installEventFilter(&shown);
        select("a.txt");
        k()->CopyInClick();
        // No folder is chosen this time: the dialog keeps the one from the copy before.
        d->OkCClick();
        QCOMPARE(readAll(desk_ + "/sub/a.txt"), QByteArray("content of a.txt"));
        QCOMPARE(shown.count, 0);
    }

    // Esc on the progress window stops the copy or the move across disks:
    // nothing at the destination, the source whole, no error told, and the
    // dialog back to idle and hidden.
    void escStops_data() {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move to another disk") << true;
    }
    void escStops() {
        QFETCH(bool, move);
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tv-dialogs-XXXXXX"));
        const QString dest = move ? elsewhere.path() : desk_ + "/sub";
        // Only the move needs the second file system. Within one disk a move can be a rename,
        // which has no chunks to stop between.
        if (move && !elsewhere.isValid()) QSKIP("no second file system at /dev/shm");
        const QByteArray data(24 * MiB, 'y');
        write(desk_ + "/big.bin", data);
        select("big.bin");
        QWidget* window = move ? static_cast<QWidget*>(windows().Move_A) : windows().Copy_A;
        int chunks = 0;
        slowChunks([&](int n) {
            chunks = n;
            // The copying thread waits in onUiThread while the key is handled, so the stop is
            // known before a seventh chunk can begin.
            if (n == 6) QTest::keyClick(window, Qt::Key_Escape);
        });
        QString error;
        // A failure would reach the caller as an exception. It is caught so that the text can be
        // compared, and an empty one means the stop was not told as an error.
        try {
            if (move) {
                k()->MoveInClick();
                windows().MoveForm->DirsM->showFolder(QFile::encodeName(dest));
                windows().MoveForm->OkMClick();
            } else {
                k()->CopyInClick();
                windows().CopyForm->DirsC->showFolder(QFile::encodeName(dest));
                windows().CopyForm->OkCClick();
            }
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, QString());
        // The hook was not called again after the key, so the operation ended in the chunk where
        // it was stopped and did not run on unseen.
        QCOMPARE(chunks, 6);
        QTRY_COMPARE(entriesOf(dest), QStringList()); // its staging goes as it stops
        QCOMPARE(readAll(desk_ + "/big.bin"), data);
        QVERIFY(!window->isVisible());
        QVERIFY(!windows().CopyForm->isVisible() && !windows().MoveForm->isVisible());
        TCopyForm* c = windows().CopyForm;
        // Checked in both rows: after the copy it shows the dialog has recovered, after the move
        // that it was left alone.
        QCOMPARE(c->lblC->text(), "Выберите папку для копирования");
        QVERIFY(c->OkC->isEnabled() && c->CancelC->isEnabled());
    }

    // A paste runs in the progress window of its kind, with the same figures
    // and the same stop: Esc leaves nothing of the item it stopped and tells
    // nothing; a cut stays on the clipboard.
    void pasteShowsProgressAndStops_data() {
        QTest::addColumn<bool>("cut");
        QTest::newRow("copied") << false;
        QTest::newRow("cut, to another disk") << true;
    }
    void pasteShowsProgressAndStops() {
        QFETCH(bool, cut);
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tv-dialogs-XXXXXX"));
        if (cut && !elsewhere.isValid()) QSKIP("no second file system at /dev/shm");
        const QString dest = cut ? elsewhere.path() : desk_ + "/sub";
        const QByteArray data(24 * MiB, 'z');
        write(desk_ + "/big.bin", data);
        QWidget* window = cut ? static_cast<QWidget*>(windows().Move_A) : windows().Copy_A;
        Label* figures = cut ? windows().Move_A->Label2 : windows().Copy_A->Label2;
        ProgressBar* bar = cut ? windows().Move_A->MoveBar : windows().Copy_A->CopyBar;
        bool windowShown = false;
        Look seen;
        slowChunks([&](int n) {
            // Stays true once the window has been seen, whatever later chunks find.
            windowShown = windowShown || window->isVisible();
            // Twelve chunks of 80 ms are nearly a second and half of the 24 MiB, so the figures
            // are on show by then and there is still plenty to stop.
            if (n != 12) return;
            seen = lookAt(figures, bar);
            QTest::keyClick(window, Qt::Key_Escape);
        });
        ItemCommands::copyToClipboard({QFile::encodeName(desk_ + "/big.bin")}, cut);
        QString error;
        try {
            k()->findChild<ItemCommands*>()->pasteInto(QFile::encodeName(dest));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, QString());
        QVERIFY(windowShown);
        QVERIFY(seen.shown);
        // The time left may not be worked out yet at this moment, so the line is accepted with or
        // without it.
        QVERIFY2(seen.figures.endsWith("из 24,0 МБ") || seen.figures.contains("осталось"),
                 qPrintable(seen.figures));
        QVERIFY(!window->isVisible());
        QTRY_COMPARE(entriesOf(dest), QStringList());
        QCOMPARE(readAll(desk_ + "/big.bin"), data);
        QVERIFY(ItemCommands::clipboardHasFiles()); // a cut that was stopped too
    }

    // A paste into a disk that stops answering in the middle: Esc takes the
    // progress window away at once though the copy is stuck in a call; when
    // the call comes back the copy stops there, publishes nothing and takes
    // its staging away.
    void pasteIntoAHungDiskStopsAtOnce() {
        if (const QString why = fx::SlowDisk::unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir backing;
        // What is written under "net" lands in `backing`. Reading `backing` directly goes around
        // the slow disk, so it can be checked even while "net" hangs.
        fx::SlowDisk disk(QFile::encodeName(backing.path()),
                          QFile::encodeName(home_.path() + "/net"));
        QVERIFY2(disk.ok(), qPrintable(disk.why()));
        write(desk_ + "/big.bin", QByteArray(8 * MiB, 'h'));
        slowChunks([&](int n) {
            // Two of the eight chunks are through, so the hang strikes a copy that has already
            // written something.
            if (n == 2) disk.hang();
        });
        // The key has to come from another thread: this one is busy inside pasteInto, and the
        // chunk hook isn't called while the copy is stuck. It waits up to 1000 × 10 ms, or 10 s,
        // for a call to be held, then presses Esc.
        std::thread user([&] {
            for (int i = 0; i < 1000 && disk.held() < 1; ++i)
                QTest::qSleep(10);
            onUiThread([] { QTest::keyClick(windows().Copy_A, Qt::Key_Escape); });
        });
        ItemCommands::copyToClipboard({QFile::encodeName(desk_ + "/big.bin")}, false);
        QElapsedTimer took;
        took.start();
        QString error;
        try {
            k()->findChild<ItemCommands*>()->pasteInto(QFile::encodeName(home_.path() + "/net"));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Joined before any check, because a failing check returns and destroying a thread that
        // was not joined ends the program.
        user.join();
        QCOMPARE(error, QString());
        QVERIFY(!windows().Copy_A->isVisible());
        QVERIFY2(took.elapsed() < 8000, qPrintable(QString::number(took.elapsed())));
        // A call still held proves that the window closed without waiting for the disk to answer.
        QVERIFY(disk.held() >= 1); // still stuck when the window went
        // Lets the stuck call return, after which the copy can notice the stop and clean up.
        disk.answer();
        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(backing.path()), QStringList(), 10000);
        // Looks again after a pause, so that a file put in place late would be noticed.
        QTest::qWait(300);
        QCOMPARE(entriesOf(backing.path()), QStringList());
    }

    // Removal for good from the context menus runs in Del_A: a long one, on a
    // slow disk, tells how far it has got, and Esc stops it there, what is
    // left staying.
    void removalForGoodShowsProgressAndStops() {
        if (const QString why = fx::SlowDisk::unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir backing;
        QDir(backing.path()).mkdir("box");
        constexpr int Files = 500;
        // Written straight into `backing` before the slow disk is set up over it, so that making
        // 500 files costs no waiting.
        for (int i = 0; i < Files; ++i)
            write(backing.path() + "/box/" + QString::number(i), "x");
        const QString net = home_.path() + "/net";
        fx::SlowDisk disk(QFile::encodeName(backing.path()), QFile::encodeName(net));
        QVERIFY2(disk.ok(), qPrintable(disk.why()));
        disk.answerAfter(5);
        auto* commands = k()->findChild<ItemCommands*>();
        // Answers yes at once, so that no question waits for a user who isn't there.
        commands->setConfirm([](const QString&) { return true; });
        Look seen;
        bool shown = false;
        std::thread user([&] {
            // Asks every 50 ms, at most 600 times or about 30 s, and ends as soon as the figures
            // are on show. Esc follows right after, with most of the box still to go.
            for (int i = 0; i < 600 && !seen.shown; ++i) {
                QTest::qSleep(50);
                // `seen` and `shown` are written on the UI thread while this thread waits for it,
                // so the two never touch them at the same moment.
                onUiThread([&] {
                    shown = shown || windows().Del_A->isVisible();
                    seen = lookAt(windows().Del_A->Label2, windows().Del_A->DelBar);
                });
            }
            onUiThread([] { QTest::keyClick(windows().Del_A, Qt::Key_Escape); });
        });
        QString error;
        try {
            commands->trash(QFile::encodeName(net + "/box"), true, true);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        user.join();
        // Ends the slowness before the folder is listed and the disk taken down.
        disk.answer();
        QCOMPARE(error, QString());
        QVERIFY(shown);
        QVERIFY(seen.shown);
        // The 500 files and the folder "box" itself make 501.
        QVERIFY2(seen.figures.contains(QStringLiteral(" из 501 объекта")),
                 qPrintable(seen.figures));
        QVERIFY(!windows().Del_A->isVisible());
        const int left = int(entriesOf(backing.path() + "/box").size());
        // Both ends are excluded: 0 left would mean Esc came too late or did nothing, 500 that
        // nothing was removed before it.
        QVERIFY2(left > 0 && left < Files, qPrintable(QString::number(left)));
    }

    // A drop runs in the progress window of its kind, as a paste does:
    // another program's file dropped on a folder of the tree, copied, or
    // moved where it asks.
    void dropShowsProgress_data() {
        QTest::addColumn<bool>("move");
        QTest::newRow("copied") << false;
        QTest::newRow("moved") << true;
    }
    void dropShowsProgress() {
        QFETCH(bool, move);
        const QByteArray data(4 * MiB, 'd');
        write(desk_ + "/big.bin", data);
        FolderTree* dirs = k()->Dirs;
        // Row 0 is the root of the tree. "sub" is searched among its children by the name shown,
        // as its row depends on what else stands there.
        const QModelIndex top = dirs->model()->index(0, 0);
        QModelIndex sub;
        for (int i = 0; i < dirs->model()->rowCount(top); ++i)
            if (dirs->model()->index(i, 0, top).data().toString() == "sub")
                sub = dirs->model()->index(i, 0, top);
        QVERIFY(sub.isValid());
        QWidget* window = move ? static_cast<QWidget*>(windows().Move_A) : windows().Copy_A;
        bool windowShown = false;
        operationSeam().beforeCommit = [&](const std::string&) {
            onUiThread([&] { windowShown = window->isVisible(); });
        };

        QMimeData uris;
        // A URI list ends each line with CR LF. The URL is encoded as another program would send
        // it.
        uris.setData("text/uri-list", QUrl::fromLocalFile(desk_ + "/big.bin").toEncoded() + "\r\n");
        // visualRect gives viewport coordinates, which is why the events below go to the viewport
        // and not to the tree itself.
        const QPoint at = dirs->visualRect(sub).center();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        // Shift held in the other program: it proposes a move.
        const Qt::KeyboardModifiers keys = move ? Qt::ShiftModifier : Qt::NoModifier;
        // The three events follow the order of a real drag. A view decides on entering and moving
        // whether it takes the data, so a drop alone might be refused.
        QDragEnterEvent enter(at, offered, &uris, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(dirs->viewport(), &enter);
        QDragMoveEvent over(at, offered, &uris, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(dirs->viewport(), &over);
        QDropEvent drop(at, offered, &uris, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(dirs->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), move ? Qt::MoveAction : Qt::CopyAction);

        // Waits, since the work may go on after the drop event has returned. Until the file is
        // complete, readAll gives something other than the data.
        QTRY_COMPARE(readAll(desk_ + "/sub/big.bin"), data);
        QVERIFY(windowShown);
        QTRY_VERIFY(!window->isVisible());
        // The original stays after a copy and is gone after a move.
        QCOMPARE(QFile::exists(desk_ + "/big.bin"), !move);
    }

    void okWithoutSelectedFileDoesNothing() {
        k()->Files->setSelectedIndex(-1);
        k()->CopyInClick();
        windows().CopyForm->OkCClick();
        // The dialog stays open in its idle state, since no operation was started that would close
        // it.
        QVERIFY(windows().CopyForm->isVisible());
        QCOMPARE(windows().CopyForm->lblC->text(), "Выберите папку для копирования");
    }

    void deleteKeepsThePathAskedAbout() {
        select("a & b.txt");
        k()->DelClick();
        TDelForm* d = windows().DelForm;
        QVERIFY(d->isVisible());
        // An ampersand can be taken for a shortcut mark in a label, so the name in the question
        // must keep it as it is.
        const QString asked = "Вы хотите удалить файл " + desk_ + "/a & b.txt?";
        QCOMPARE(d->lblD->text(), asked);
        // The label is at least 361 wide, and 361 counted from its left edge still fits inside the
        // dialog.
        QVERIFY(d->lblD->width() >= 361);
        QVERIFY(d->lblD->x() + 361 <= d->width());
        // Another file selected meanwhile; "Удалить" with none selected changes nothing.
        select("c.txt");
        k()->Files->setSelectedIndex(-1);
        k()->DelClick();
        QCOMPARE(d->lblD->text(), asked);
        select("c.txt");
        Busy busy;
        // The delete takes no event meanwhile: the widgets hold still.
        operationSeam().beforeCommit = [&](const std::string&) {
            // Read directly and not through onUiThread: as the UI thread takes no events during a
            // delete, handing work to it from here would wait forever.
            busy.prompt = d->lblD->text();
            busy.okEnabled = d->YesD->isEnabled();
            busy.progressVisible = windows().Del_A->isVisible();
        };
        k()->setActionsEnabled(true);
        // c.txt is selected now, yet the file in the question has to go. The path was fixed when
        // the dialog opened, and the two existence checks below tell which was removed.
        d->YesDClick();
        QCOMPARE(busy.prompt, "Удаление файла...");
        QVERIFY(!busy.okEnabled);
        QVERIFY(busy.progressVisible);
        QVERIFY(!QFile::exists(desk_ + "/a & b.txt"));
        QVERIFY(QFile::exists(desk_ + "/c.txt"));
        QVERIFY(!d->isVisible() && !windows().Del_A->isVisible());
        QVERIFY(d->YesD->isEnabled() && d->NoD->isEnabled());
        QVERIFY(!k()->Del->isEnabled());
        QTRY_VERIFY(k()->Del->isEnabled()); // the re-read's change event
    }

    void noKeepsTheFile() {
        select("a.txt");
        k()->DelClick();
        // Set so that the last check can tell whether refusing leaves the buttons alone, unlike a
        // delete, which disables them.
        k()->setActionsEnabled(true);
        windows().DelForm->NoDClick();
        QVERIFY(!windows().DelForm->isVisible());
        QVERIFY(QFile::exists(desk_ + "/a.txt"));
        QVERIFY(k()->Del->isEnabled());
    }

    void longPromptWrapsWithinTheLabel() {
        // 24 characters four times and ".txt" make 100 characters. In UTF-8 that is 180 bytes,
        // within the usual limit of 255 for a name.
        const QString longName = QString("очень длинное имя файла ").repeated(4) + ".txt";
        write(desk_ + "/" + longName, "x");
        select(longName);
        k()->DelClick();
        Label* l = windows().DelForm->lblD;
        // The width stays put and the text grows downwards, to three lines or more.
        QCOMPARE(l->width(), 361);
        QVERIFY(l->height() >= 3 * QFontMetrics(l->font()).height());
    }

    void failuresAreTold_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::newRow("copy into its own folder")
            << "copy-same"
            << "Не удалось скопировать файл «a.txt» в папку «%1»: в папке уже есть "
               "файл или папка с таким именем";
        QTest::newRow("move onto a taken name")
            << "move-taken"
            << "Не удалось переместить файл «a.txt» в папку «%1/sub»: в папке уже "
               "есть файл или папка с таким именем";
        QTest::newRow("copy into a place without a path")
            << "copy-computer"
            << "Не удалось скопировать файл «a.txt» в папку «Компьютер»: папка не найдена";
        QTest::newRow("delete of a file gone")
            << "delete-gone"
            << "Не удалось удалить файл «%1/a.txt»: файл не найден";
    }
    void failuresAreTold() {
        QFETCH(QString, what);
        QFETCH(QString, text);
        select("a.txt");
        QString error;
        try {
            if (what == "copy-same") {
                k()->CopyInClick();
                // The destination is the folder the file lies in, so the name is taken by the file
                // itself.
                windows().CopyForm->DirsC->showFolder(QFile::encodeName(desk_));
                windows().CopyForm->OkCClick();
            } else if (what == "copy-computer") {
                k()->CopyInClick();
                // This place has no path on the disk, so the copy has nowhere to go and the
                // message gives the name of the place instead.
                windows().CopyForm->DirsC->showPlace(shell::computer());
                windows().CopyForm->OkCClick();
            } else if (what == "move-taken") {
                write(desk_ + "/sub/a.txt", "already there");
                k()->MoveInClick();
                windows().MoveForm->DirsM->showFolder(QFile::encodeName(desk_ + "/sub"));
                windows().MoveForm->OkMClick();
            } else {
                k()->DelClick();
                // Removed after the question was asked, so the dialog still holds a path that no
                // longer leads anywhere.
                QFile::remove(desk_ + "/a.txt");
                windows().DelForm->YesDClick();
            }
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // %1 stands for the desktop's path, known only at run time. The text without a %1 comes
        // out of arg() unchanged.
        QCOMPARE(error, text.arg(desk_));
        // Every step ran all the same: the dialogs are hidden and idle.
        QVERIFY(!windows().CopyForm->isVisible() && !windows().MoveForm->isVisible() &&
                !windows().DelForm->isVisible());
        if (what != "delete-gone")
            QCOMPARE(readAll(desk_ + "/a.txt"), QByteArray("content of a.txt"));
        // The taken name keeps its old content: the move was refused before anything was written
        // over it.
        if (what == "move-taken")
            QCOMPARE(readAll(desk_ + "/sub/a.txt"), QByteArray("already there"));
    }
};

int main(int argc, char** argv) {
    // Comes before the Application is made, so that what it allocates is already under the same
    // allocator settings. This is why the test has a main of its own.
    fx::allocatorAsInProgram();
    Application app(argc, argv);
    TestDialogs t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dialogs.moc"
