// The one shape of background work: results reach the asker's thread in
// order, nothing arrives once a job is cancelled or its asker is gone, a disk
// whose jobs hang holds up only its own lane, and a file-system call on the
// guarded thread ends the program.
#include "shell/jobs.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/wait.h>

namespace {

// Holds jobs inside their work until opened, as a disk that stops answering.
class Gate {
public:
    void wait() {
        std::unique_lock hold(m_lock);
        ++m_inside;
        m_max = std::max(m_max, m_inside);
        m_changed.notify_all();
        m_changed.wait(hold, [this] { return m_open; });
        --m_inside;
    }
    void open() {
        std::lock_guard hold(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    int inside() {
        std::lock_guard hold(m_lock);
        return m_inside;
    }
    int most() {
        std::lock_guard hold(m_lock);
        return m_max;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_inside = 0;
    int m_max = 0;
};

// A path on another file system than the temporary home, if there is one.
QByteArray elsewhere() {
    for (const QByteArray& p : {QByteArray("/proc/self"), QByteArray("/dev/shm"),
                                QByteArray("/sys/kernel"), QByteArray("/dev")})
        if (shell::detail::laneOf(p) != shell::detail::laneOf(fx::home())) return p;
    return {};
}

} // namespace

class TestJobs : public QObject {
    Q_OBJECT
private slots:
    void resultsArriveInOrderOnTheAskersThread() {
        QObject context;
        QList<int> got;
        QList<bool> onThread;
        bool finished = false;
        shell::startJob<int>(
            fx::home(), &context,
            [](shell::JobControl<int>& job) {
                for (int i = 1; i <= 5; ++i)
                    job.report(i);
            },
            [&](const int& v) {
                got.append(v);
                onThread.append(QThread::currentThread() == context.thread());
            },
            [&] { finished = got.size() == 5; });
        QVERIFY(QTest::qWaitFor([&] { return finished; }, 10000));
        QCOMPARE(got, (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(!onThread.contains(false));

        QString answer;
        shell::runJob(
            fx::home(), &context, [] { return QStringLiteral("готово"); },
            [&](const QString& s) { answer = s; });
        QTRY_COMPARE_WITH_TIMEOUT(answer, QStringLiteral("готово"), 10000);
    }

    // Cancelled while its call hangs: the answer that comes later is dropped,
    // and the work sees that nobody wants it.
    void cancelledJobDeliversNothing() {
        QObject context;
        Gate gate;
        std::atomic<bool> sawCancel = false;
        std::atomic<bool> returned = false;
        int delivered = 0;
        shell::Job job = shell::startJob<int>(
            fx::home(), &context,
            [&](shell::JobControl<int>& control) {
                gate.wait();
                sawCancel = control.cancelled();
                control.report(1);
                returned = true;
            },
            [&](const int&) { ++delivered; }, [&] { ++delivered; });
        QVERIFY(QTest::qWaitFor([&] { return gate.inside() == 1; }, 10000));
        QVERIFY(job.running());
        job.cancel();
        gate.open();
        QVERIFY(QTest::qWaitFor([&] { return returned.load(); }, 10000));
        QTest::qWait(50); // what would have been queued has had its chance
        QCoreApplication::processEvents();
        QVERIFY(sawCancel);
        QCOMPARE(delivered, 0);
    }

    // A result on its way when the asker goes is dropped with it.
    void askerGoneDeliversNothing() {
        auto* context = new QObject;
        Gate gate;
        std::atomic<bool> returned = false;
        bool delivered = false;
        shell::runJob(
            fx::home(), context,
            [&] {
                gate.wait();
                returned = true;
                return 1;
            },
            [&](int) { delivered = true; });
        QVERIFY(QTest::qWaitFor([&] { return gate.inside() == 1; }, 10000));
        delete context;
        gate.open();
        QVERIFY(QTest::qWaitFor([&] { return returned.load(); }, 10000));
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }

    // Jobs stuck on one disk take a few threads and queue the rest; another
    // disk's jobs go on meanwhile.
    void hungDiskHoldsUpOnlyItsLane() {
        const QByteArray other = elsewhere();
        if (other.isEmpty()) QSKIP("no second file system to compare with");
        QObject context;
        Gate gate;
        int stuckDone = 0;
        for (int i = 0; i < 12; ++i)
            shell::runJob(
                fx::home() + "/f" + QByteArray::number(i), &context,
                [&gate, i] {
                    gate.wait();
                    return i;
                },
                [&](int) { ++stuckDone; });
        QVERIFY(QTest::qWaitFor([&] { return gate.inside() >= 1; }, 10000));
        bool otherDone = false;
        shell::runJob(
            other, &context, [] { return true; }, [&](bool) { otherDone = true; });
        QVERIFY(QTest::qWaitFor([&] { return otherDone; }, 10000));
        QCOMPARE(stuckDone, 0);
        QVERIFY2(gate.most() <= 4, "a hung disk takes only its lane's threads");
        gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(stuckDone, 12, 10000);
    }

    // The answer at hand when the disk gives it within the wait; else later,
    // and a disk that let the wait run out is not waited for again at once.
    void shortWait() {
        QObject context;
        bool lateFast = false;
        const std::optional<int> fast = shell::runJobWithin(
            fx::home(), &context, std::chrono::milliseconds(5000), [] { return 7; },
            [&](int) { lateFast = true; });
        QCOMPARE(fast, std::optional<int>(7));

        const QByteArray slowPath = "/proc/self/status"; // a lane of its own
        if (shell::detail::laneOf(slowPath) == shell::detail::laneOf(fx::home()))
            QSKIP("no second file system to compare with");
        Gate gate;
        int late = 0;
        QElapsedTimer clock;
        clock.start();
        const std::optional<int> slow = shell::runJobWithin(
            slowPath, &context, std::chrono::milliseconds(30),
            [&gate] {
                gate.wait();
                return 8;
            },
            [&](int v) { late = v; });
        QVERIFY(!slow);
        clock.restart();
        const std::optional<int> again = shell::runJobWithin(
            slowPath, &context, std::chrono::milliseconds(3000),
            [&gate] {
                gate.wait();
                return 9;
            },
            [&](int) {});
        QVERIFY(!again);
        QVERIFY2(clock.elapsed() < 1000, "a disk slow a moment ago is not waited for");
        gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(late, 8, 10000);
        QCoreApplication::processEvents();
        QVERIFY(!lateFast); // taken by the wait, not handed over again
    }

    void lanesFollowTheMountTable_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("lane");
        QTest::newRow("the mount point") << QByteArray("/proc") << QByteArray("/proc");
        QTest::newRow("below it") << QByteArray("/proc/self/status") << QByteArray("/proc");
        QTest::newRow("a name that only begins so") << QByteArray("/procfoo/x") << QByteArray("/");
        QTest::newRow("root") << QByteArray("/") << QByteArray("/");
        QTest::newRow("empty") << QByteArray() << QByteArray("/");
    }
    void lanesFollowTheMountTable() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, lane);
        if (shell::detail::laneOf("/proc/self") != "/proc") QSKIP("procfs is not at /proc");
        QCOMPARE(shell::detail::laneOf(path), lane);
    }

    // The guarded thread may not make a file-system call: the program ends.
    void callOnGuardedThreadEndsTheProgram() {
#ifndef TV_THREAD_CHECKS
        QSKIP("built without thread checks");
#endif
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(2); // the message is expected
            shell::guardUiThread();
            shell::offUiThread("a test's stat");
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGABRT);
        // Any other thread may.
        bool ran = false;
        QObject context;
        shell::runJob(
            fx::home(), &context,
            [] {
                shell::offUiThread("a job's stat");
                return true;
            },
            [&](bool) { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran, 10000);
    }
};

FX_TEST_MAIN(TestJobs, QCoreApplication)
#include "tst_jobs.moc"
