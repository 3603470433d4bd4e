/*
 * Checks the frame-strip control on its own and while a blocking operation runs. The first tests
 * open a clip and drive it by hand with play, step and seek, comparing frame numbers and rendered
 * pixels. One test then leaves it to the event loop. The last two pass it to runServing, which
 * runs a function on another thread while the clip keeps moving, and check what reaches the UI
 * thread meanwhile and how a result or an exception comes back. Event counters and a cursor probe
 * do the observing, so in those tests the point at which the event loop first runs matters.
 */
#include "controls/animation.h"
#include "controls/busywait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace controls;

// QTest tables know a column by its metatype, so the clip needs one to be used in addColumn and
// QFETCH.
Q_DECLARE_METATYPE(look::Clip)

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    // Sees each event before the watched widget does. Returning false lets the paint go on to the
    // widget; true would swallow it and the frame would not be drawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class EventCatcher : public QObject {
public:
    int received = 0;
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            ++received;
            return true;
        }
        return QObject::event(event);
    }
};

// Renders the control through its own painting, on screen or not. Callers convert the expected
// frame to the same format, since images of different formats do not compare equal.
QImage shown(Animation& a) {
    return a.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestAnimation : public QObject {
    Q_OBJECT
private slots:
    void takesTheFrameSizeOfItsClip_data();
    void takesTheFrameSizeOfItsClip();
    void emptyClipShowsNothing();
    void stepsLoopOverTheRange_data();
    void stepsLoopOverTheRange();
    void showsTheCurrentFrame();
    void playsByItselfAndWraps();
    void blockingOperationKeepsOnlyTheClipMoving_data();
    void blockingOperationKeepsOnlyTheClipMoving();
    void blockingOperationRethrows();
};

void TestAnimation::takesTheFrameSizeOfItsClip_data() {
    QTest::addColumn<look::Clip>("clip");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frames");
    QTest::newRow("copy") << look::Clip::CopyFile << QPoint(16, 24) << QSize(272, 60) << 20;
    QTest::newRow("move") << look::Clip::CopyFiles << QPoint(16, 24) << QSize(272, 60) << 31;
    QTest::newRow("delete") << look::Clip::DeleteFile << QPoint(30, 28) << QSize(304, 60) << 24;
}

void TestAnimation::takesTheFrameSizeOfItsClip() {
    QFETCH(look::Clip, clip);
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(int, frames);
    QWidget window;
    Animation a(&window);
    // The 10 by 10 size matches no row, so the check below passes only if open() sets the clip's
    // size and leaves the position alone.
    a.setGeometry(QRect(pos, QSize(10, 10)));
    QVERIFY(a.open(look::clip(clip)));
    QCOMPARE(a.geometry(), QRect(pos, size));
    QCOMPARE(a.frameCount(), frames);
    QCOMPARE(a.currentFrame(), 1);
    // Its pixels are decoded at the first paint, not at creation.
    QVERIFY(!a.isLoaded());
    QCOMPARE(shown(a), a.frameImage(1).convertToFormat(QImage::Format_RGB32));
    QVERIFY(a.isLoaded());
}

void TestAnimation::emptyClipShowsNothing() {
    Animation a;
    // A strip without frames is refused, and play() after it must start nothing. Frames count from
    // 1, so 0 stands for no frame.
    QVERIFY(!a.open(look::ClipStrip{}));
    QCOMPARE(a.size(), QSize(0, 0));
    a.play(1, 20);
    QVERIFY(!a.isPlaying());
    QVERIFY(!a.advanceIfDue());
    QCOMPARE(a.currentFrame(), 0);
}

void TestAnimation::stepsLoopOverTheRange_data() {
    QTest::addColumn<look::Clip>("clip");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("frames"); // the frame shown first, then after each step
    QList<int> copy;
    for (int i = 1; i <= 20; ++i)
        copy << i;
    // 22 entries, that is 21 steps: past frame 20 and two frames into the second round.
    copy << 1 << 2;
    QList<int> del;
    for (int i = 1; i <= 24; ++i)
        del << i;
    del << 1;
    QTest::newRow("copy 1..20") << look::Clip::CopyFile << 1 << 20 << copy;
    QTest::newRow("delete 1..24") << look::Clip::DeleteFile << 1 << 24 << del;
    QTest::newRow("inner range") << look::Clip::CopyFiles << 5 << 8 << QList<int>{5, 6, 7, 8, 5, 6};
    // The clip has 20 frames, so the end 99 becomes 20 and the step after 20 goes back to 18, not
    // to 1.
    QTest::newRow("range past the end is cut")
        << look::Clip::CopyFile << 18 << 99 << QList<int>{18, 19, 20, 18};
    // With start and end equal each step lands on the same frame, and the clip still counts as
    // playing.
    QTest::newRow("one frame") << look::Clip::CopyFile << 3 << 3 << QList<int>{3, 3, 3};
}

void TestAnimation::stepsLoopOverTheRange() {
    QFETCH(look::Clip, clip);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, frames);
    Animation a;
    QVERIFY(a.open(look::clip(clip)));
    a.play(from, to);
    QVERIFY(a.isPlaying());
    // play() itself goes to the first frame, so that one is noted before any step. No event loop
    // runs here, so the control's timer cannot add steps of its own.
    QList<int> seen{a.currentFrame()};
    while (seen.size() < frames.size()) {
        a.step();
        seen << a.currentFrame();
    }
    QCOMPARE(seen, frames);
}

void TestAnimation::showsTheCurrentFrame() {
    QWidget window;
    window.resize(302, 98);
    Animation a(&window);
    a.move(16, 24);
    QVERIFY(a.open(look::clip(look::Clip::CopyFile)));
    a.play(1, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The wait above ran the event loop, so the clip may have moved on. Once stopped, only seek()
    // decides the frame.
    a.stop();
    for (int frame : {1, 7, 20}) {
        a.seek(frame);
        QCOMPARE(a.currentFrame(), frame);
        QCOMPARE(shown(a), a.frameImage(frame).convertToFormat(QImage::Format_RGB32));
    }
    // Without this the loop above would also pass on a clip whose frames all look the same.
    QVERIFY(a.frameImage(1) != a.frameImage(7));
}

void TestAnimation::playsByItselfAndWraps() {
    Animation a;
    QVERIFY(a.open(look::clip(look::Clip::CopyFile)));
    QList<int> seen;
    connect(&a, &Animation::frameChanged, &a, [&](int f) { seen << f; });
    a.play(3, 6);
    a.show();
    // Wait (on the event loop, so the control's own timer drives it) until
    // the range has wrapped back to its start.
    bool wrapped = false;
    // A 3 at index 0 may be just the start of play, so only a later one counts: 3, 4, 5, 6, 3
    // gives index 4, and 4, 5, 6, 3 gives index 3.
    QTRY_VERIFY_WITH_TIMEOUT((wrapped = seen.size() >= 2 && seen.lastIndexOf(3) > 0), 20000);
    for (int f : seen)
        QVERIFY2(f >= 3 && f <= 6, qPrintable(QString::number(f)));
    QVERIFY(wrapped);
}

void TestAnimation::blockingOperationKeepsOnlyTheClipMoving_data() {
    QTest::addColumn<bool>("exposedBefore");
    QTest::addColumn<bool>("wholeWindow");
    QTest::newRow("window already on screen") << true << false;
    // As the delete does it: shown right before, never painted by the loop.
    QTest::newRow("window shown just before") << false << false;
    // As copy and move do it: the window's text is to be seen too.
    QTest::newRow("shown just before, whole window") << false << true;
}

void TestAnimation::blockingOperationKeepsOnlyTheClipMoving() {
    QFETCH(bool, exposedBefore);
    QFETCH(bool, wholeWindow);
    QWidget window;
    window.resize(302, 98);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(pal);
    QLabel text(QString::fromLatin1(QTest::currentDataTag()), &window);
    text.setGeometry(16, 4, 150, 18);
    Animation a(&window);
    a.move(16, 24);
    QVERIFY(a.open(look::clip(look::Clip::CopyFile)));
    a.play(1, 20);
    if (exposedBefore) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    PaintCounter paints;
    a.installEventFilter(&paints);
    int changes = 0;
    // Starts true and is and-ed at each frame change, so a single change without the wait cursor
    // leaves it false for good. The check on the number of changes keeps it from passing unasked.
    bool busyPointer = true;
    connect(&a, &Animation::frameChanged, &a, [&](int) {
        ++changes;
        const QCursor* c = QGuiApplication::overrideCursor();
        busyPointer = busyPointer && c && c->shape() == Qt::WaitCursor;
    });
    // A clock-like timer and a pending event: neither may be handled meanwhile.
    int ticks = 0;
    QTimer clock;
    connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    // At 20 ms about 30 ticks would fall due during the 600 ms operation.
    clock.start(20);
    EventCatcher catcher;
    QCoreApplication::postEvent(&catcher, new QEvent(QEvent::User));

    // No wait for exposure here: it would run the event loop, painting the window and handing over
    // the posted event too early.
    if (!exposedBefore) window.show();

    const auto uiThread = std::this_thread::get_id();
    std::atomic<bool> offThread{false};
    Serving strict{.clip = &a};
    // Far longer than the operation, so the wait is strict from start to end and never begins to
    // serve.
    strict.strictFor = std::chrono::seconds(60);
    strict.window = wholeWindow ? &window : nullptr;
    const std::optional<int> result = runServing(strict, "/", [&] {
        offThread = std::this_thread::get_id() != uiThread;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return 42;
    });

    QCOMPARE(result, std::optional<int>(42));
    QVERIFY(offThread);
    QVERIFY2(changes >= 3, qPrintable(QString::number(changes)));
    QVERIFY2(paints.paints >= 3, qPrintable(QString::number(paints.paints)));
    QVERIFY(busyPointer);
    // Nothing since runServing() returned has run the event loop, so a zero here and below speaks
    // for the wait itself.
    QCOMPARE(ticks, 0);
    QCOMPARE(catcher.received, 0);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // On screen, before any event: the frame the control is at.
    const QImage onScreen = window.screen()
                                ->grabWindow(window.winId(), a.x(), a.y(), a.width(), a.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    // Read from the screen and not with shown(), which would paint the control anew and hide a
    // frame that never got there.
    QCOMPARE(onScreen, a.frameImage(a.currentFrame()).convertToFormat(QImage::Format_RGB32));
    if (wholeWindow) {
        // The label's own rendering, and its text differs in every row.
        const QImage label = window.screen()
                                 ->grabWindow(window.winId(), 16, 4, 150, 18)
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(label, text.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    // Afterwards the missed ticks are not made up: one pass, at most one tick.
    QCoreApplication::processEvents();
    QVERIFY2(ticks <= 1, qPrintable(QString::number(ticks)));
    // Held back, not lost: the posted event arrives once, in the single pass above.
    QCOMPARE(catcher.received, 1);
}

void TestAnimation::blockingOperationRethrows() {
    Animation a;
    QVERIFY(a.open(look::clip(look::Clip::DeleteFile)));
    a.play(1, 24);
    Serving strict{.clip = &a};
    strict.strictFor = std::chrono::seconds(60);
    // Stays empty if runServing() returns normally, so a lost exception fails the comparison
    // below.
    QString message;
    try {
        runServing(strict, "/", []() -> int { throw std::runtime_error("на диске нет места"); });
    } catch (const std::runtime_error& e) {
        message = QString::fromUtf8(e.what());
    }
    QCOMPARE(message, QStringLiteral("на диске нет места"));
    // The wait cursor has to be taken off on the way out by exception too.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestAnimation)
#include "tst_animation.moc"
