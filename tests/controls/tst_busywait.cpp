// The serving wait: while an operation runs the program takes what other
// threads hand it, but no input, close request or timer tick, except Esc,
// which stops the operation in whichever of the program's windows it is
// pressed.
#include "controls/animation.h"
#include "controls/busywait.h"
#include "controls/flatbutton.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <stdexcept>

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

        const int result = runServing(how, [&] {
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

        QCOMPARE(result, 7);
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

    void rethrows() {
        QString message;
        try {
            runServing({}, []() -> int { throw std::runtime_error("на диске нет места"); });
        } catch (const std::runtime_error& e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("на диске нет места"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestBusyWait)
#include "tst_busywait.moc"
