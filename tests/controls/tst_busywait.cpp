// The serving wait: while an operation runs the program takes what other
// threads hand it, but no input, close request or timer tick, except Esc,
// which stops the operation in whichever of the program's windows it is
// pressed.
#include "controls/animation.h"
#include "controls/busywait.h"
#include "controls/flatbutton.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace controls;

namespace {

// Runs f on the UI thread and waits for it, from the operation's thread.
template <class F> void onUiThread(F f) {
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

} // namespace

class TestBusyWait : public QObject {
    Q_OBJECT
private slots:
    void takesNoInputButEsc() {
        QWidget progress;
        progress.resize(302, 98);
        Animation clip(&progress);
        QVERIFY(clip.open(look::clip(look::Clip::CopyFile)));
        clip.play(1, 20);
        QWidget dialog;
        dialog.resize(380, 261);
        FlatButton ok(QStringLiteral("Ok"), &dialog);
        ok.setGeometry(304, 184, 73, 22);
        dialog.show();
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(QTest::qWaitForWindowExposed(&progress));

        int clicks = 0, ticks = 0, stops = 0, passes = 0, frames = 0;
        connect(&ok, &FlatButton::clicked, this, [&] { ++clicks; });
        connect(&clip, &Animation::frameChanged, this, [&] { ++frames; });
        QTimer clock; // stands for the clock and the quit countdown
        connect(&clock, &QTimer::timeout, this, [&] { ++ticks; });
        clock.start(20);
        std::atomic<bool> cancel{false};
        bool busyPointer = false, stoppedTooSoon = false;
        const Serving how{&clip,
                          [&] {
                              ++stops;
                              cancel = true;
                          },
                          [&] { ++passes; }};

        const std::optional<int> result = runServing(how, "/", [&] {
            onUiThread([&] {
                const QCursor* c = QGuiApplication::overrideCursor();
                busyPointer = c && c->shape() == Qt::WaitCursor;
                QTest::mouseClick(&ok, Qt::LeftButton);
                QTest::keyClick(&progress, Qt::Key_Return); // another key stops nothing
                QCloseEvent close;                          // nor a window manager's close request
                QCoreApplication::sendEvent(dialog.windowHandle(), &close);
            });
            stoppedTooSoon = cancel;
            QTest::qSleep(300);
            // The user clicked the dialog meanwhile: Esc there stops all the same.
            onUiThread([&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
            return cancel ? 7 : 0;
        });

        QCOMPARE(result, std::optional<int>(7));
        QVERIFY(!stoppedTooSoon);
        QCOMPARE(stops, 1);
        QVERIFY(busyPointer);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(clicks, 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(ticks, 0);
        QVERIFY2(frames >= 3, qPrintable(QString::number(frames))); // the clip kept moving
        QVERIFY(passes >= 3);
        // Afterwards nothing is taken late, and the missed ticks are not made up.
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 0);
        QVERIFY2(ticks <= 1, qPrintable(QString::number(ticks)));
        // Input is taken again at once.
        QTest::mouseClick(&ok, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // Strict at first, as the delete waits: nothing is taken, not even what
    // other threads hand over; past that moment the wait serves, so that a
    // disk that does not answer freezes nothing.
    void strictThenServing() {
        QWidget progress;
        Animation clip(&progress);
        QVERIFY(clip.open(look::clip(look::Clip::DeleteFile)));
        clip.play(1, 24);
        progress.show();
        std::atomic<int> handed{0};
        QObject receiver;
        Serving how{.clip = &clip};
        how.strictFor = std::chrono::milliseconds(300);
        const auto seen = runServing(how, "/", [&] {
            QMetaObject::invokeMethod(
                &receiver, [&] { ++handed; }, Qt::QueuedConnection);
            QTest::qSleep(100);
            const int early = handed;
            for (int i = 0; i < 500 && handed == 0; ++i)
                QTest::qSleep(10);
            return early * 10 + handed;
        });
        QCOMPARE(seen, std::optional<int>(1)); // none in the strict part, then taken
    }

    // Esc while the operation is stuck in a call: the wait ends at once for
    // the user, the operation is left to end by itself, and what it gives
    // when it does is dropped.
    void stuckOperationIsLeft() {
        QWidget progress;
        Animation clip(&progress);
        QVERIFY(clip.open(look::clip(look::Clip::CopyFile)));
        clip.play(1, 20);
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        const Serving how{.clip = &clip, .stop = [cancel] { *cancel = true; }};
        // The user presses Esc a moment later (no timer fires while it waits).
        std::thread user([&] {
            QTest::qSleep(200);
            onUiThread([&] { QTest::keyClick(&progress, Qt::Key_Escape); });
        });
        QElapsedTimer took;
        took.start();
        const auto result = runServing(how, "/", [release, ended] {
            while (!*release) // a call that does not come back
                QTest::qSleep(5);
            *ended = true;
            return 1;
        });
        user.join();
        QVERIFY(!result);
        QVERIFY(*cancel);
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!*ended);
        *release = true;
        QTRY_VERIFY(*ended);
    }

    void rethrows() {
        QString message;
        try {
            runServing({}, "/", []() -> int { throw std::runtime_error("на диске нет места"); });
        } catch (const std::runtime_error& e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("на диске нет места"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestBusyWait)
#include "tst_busywait.moc"
