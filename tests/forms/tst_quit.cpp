// The quit confirmation and its countdown, driven tick by tick.
#include "../common/allocator.h"
#include "app/application.h"
#include "app/windowset.h"
#include "controls/flatbutton.h"
#include "controls/label.h"
#include "forms/formset.h"
#include "forms/main.h"
#include "forms/quit.h"

#include <QCloseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace forms;
using namespace app;
using namespace controls;

// Tests the quit window's 30 second countdown mostly by calling its tick handler directly, so that
// no real seconds pass. QuitClick on the main window opens it and sets QuitCountdown to 30; from
// there a test lets it run out, answers yes or no, reopens it or closes it. The two tests that end
// the program run a real event loop and check its exit code.
class TestQuit : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<WindowSet> set_;

    TQuitForm* quit() { return windows().QuitForm; }
    void tick() { quit()->QTimerTimer(); }

private slots:
    void initTestCase() {
        qputenv("HOME", home_.path().toUtf8());
        QDir(home_.path()).mkpath("Desktop");
    }
    void init() {
        set_ = std::make_unique<WindowSet>();
        windows().Korvane->show();
    }
    void cleanup() { set_.reset(); }

    void countsDownThenEnds() {
        QVERIFY(!quit()->QTimer->isActive());
        // Opening the window sets the 30, not building it.
        QCOMPARE(QuitCountdown, 0);
        windows().Korvane->QuitClick();
        QVERIFY(quit()->isVisible());
        QVERIFY(quit()->QTimer->isActive());
        QCOMPARE(quit()->QTimer->interval(), 1000);
        QCOMPARE(quit()->QLab->text(), "Автоматический выход будет произведен через 30 секунд");
        quit()->QTimer->stop(); // ticks by hand from here
        // 30 ticks show 29 down to 0; the program goes on.
        bool ended = false;
        // Zero-delay timers wait for an event loop, so this one stays pending through the thirty
        // ticks and sets the flag only once exec() runs.
        QTimer::singleShot(0, [&ended] { ended = true; });
        for (int shown = 29; shown >= 0; --shown) {
            tick();
            QCOMPARE(quit()->QLab->text(),
                     QString("Автоматический выход будет произведен через %1 секунд").arg(shown));
        }
        // The 31st tick requests termination: the loop ends with code 0.
        QTimer::singleShot(0, this, [this] { tick(); });
        // If the tick fails to end the loop, this does so after five seconds with code 7, and the
        // comparison with 0 fails instead of the test hanging.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(ended);
        QCOMPARE(quit()->QLab->text(), "Автоматический выход будет произведен через 0 секунд");
    }

    void noAtTwelveThenReopen() {
        windows().Korvane->QuitClick();
        quit()->QTimer->stop();
        // Running again so that NoQClick has an active timer to stop. No events are processed in
        // the loop below, so only the manual ticks count: 30 - 18 = 12.
        quit()->QTimer->start();
        for (int i = 0; i < 18; ++i)
            tick();
        QCOMPARE(QuitCountdown, 12);
        quit()->NoQClick();
        QVERIFY(!quit()->isVisible());
        QVERIFY(!quit()->QTimer->isActive());
        QCOMPARE(QuitCountdown, 12); // kept
        windows().Korvane->QuitClick();
        QVERIFY(quit()->isVisible());
        QCOMPARE(QuitCountdown, 30);
        QCOMPARE(quit()->QLab->text(), "Автоматический выход будет произведен через 30 секунд");
        tick();
        QCOMPARE(quit()->QLab->text(), "Автоматический выход будет произведен через 29 секунд");
    }

    void reopenWhileCountingKeepsTheTimersSecond() {
        windows().Korvane->QuitClick();
        const int id = quit()->QTimer->timerId();
        QTest::qWait(300);
        windows().Korvane->QuitClick();
        QCOMPARE(QuitCountdown, 30);
        QCOMPARE(quit()->QTimer->timerId(), id); // not restarted
        // About 700 ms of the 1000 are left after the 300 ms wait. A restarted timer would be back
        // near 1000.
        QVERIFY(quit()->QTimer->remainingTime() < 800);
    }

    void closingMainWindowOpensQuitInstead() {
        // close() returns false when the window refuses its close event.
        QVERIFY(!windows().Korvane->close());
        QVERIFY(windows().Korvane->isVisible());
        QVERIFY(quit()->isVisible());
        QVERIFY(quit()->QTimer->isActive());
        QCOMPARE(QuitCountdown, 30);
        // The quit window's close box hides it and stops the countdown.
        QVERIFY(quit()->close());
        QVERIFY(!quit()->isVisible());
        QVERIFY(!quit()->QTimer->isActive());
    }

    void yesEndsWithoutCloseHandlers() {
        windows().Korvane->QuitClick();
        int closes = 0;
        struct Counter : QObject {
            int* n;
            bool eventFilter(QObject* o, QEvent* e) override {
                // Close requests that reach a window (its close handler), not
                // the platform window being torn down.
                if (e->type() == QEvent::Close && o->isWidgetType()) ++*n;
                // Returning false passes the event on, so counting does not change what happens.
                return false;
            }
        } counter;
        counter.n = &closes;
        qApp->installEventFilter(&counter);
        // Queued so that it runs inside exec(); an exit request made before the loop starts has no
        // effect.
        QTimer::singleShot(0, this, [this] { quit()->YesQClick(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 0);
        // Destroys the windows while the filter is still installed, so that close events sent
        // during destruction would be counted too. The later reset in cleanup then finds nothing
        // to delete.
        set_.reset();
        qApp->removeEventFilter(&counter);
        QCOMPARE(closes, 0);
    }
};

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    Application app(argc, argv);
    TestQuit t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_quit.moc"
