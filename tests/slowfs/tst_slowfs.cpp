// The slow disk itself: what it passes through, that it waits as told, holds
// calls and lets them go, that a caller stuck on it can still be ended, and
// that it always comes off.
#include "tests/common/home.h"
#include "tests/common/slowdisk.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <linux/magic.h>
#include <signal.h>
#include <sys/vfs.h>
#include <sys/wait.h>

namespace {

// A stat in a thread of its own, for calls that may be held.
class Stat {
public:
    explicit Stat(QByteArray path)
        : path_(std::move(path)), thread_([this] {
              struct stat st;
              error_ = ::lstat(path_.constData(), &st) == 0 ? 0 : errno;
              done_ = true;
          }) {}
    ~Stat() { thread_.join(); }
    bool done() const { return done_; }
    int error() const { return error_; }

private:
    QByteArray path_;
    std::atomic<int> error_{-1};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace

class TestSlowfs : public QObject {
    Q_OBJECT

    std::unique_ptr<fx::Scratch> scratch_;
    std::unique_ptr<fx::SlowDisk> disk_;
    QByteArray back_, point_;

private slots:
    void init() {
        scratch_ = std::make_unique<fx::Scratch>();
        back_ = scratch_->path() + "/back";
        point_ = scratch_->path() + "/Сеть";
        QVERIFY(fx::makeFolder(back_));
        disk_ = std::make_unique<fx::SlowDisk>(back_, point_);
        QVERIFY2(disk_->ok(), qPrintable(disk_->why()));
    }
    void cleanup() {
        disk_.reset();
        scratch_.reset();
    }

    void passesThrough() {
        struct statfs fs;
        QCOMPARE(::statfs(point_.constData(), &fs), 0);
        QCOMPARE(fs.f_type, decltype(fs.f_type)(FUSE_SUPER_MAGIC));

        QVERIFY(fx::makeFile(point_ + "/a.txt", "bytes"));
        QCOMPARE(fx::content(back_ + "/a.txt"), QByteArray("bytes"));
        QVERIFY(fx::makeFolder(point_ + "/Папка"));
        QVERIFY(fx::makeFile(back_ + "/Папка/b", "b"));
        QVERIFY(fx::makeLink("a.txt", point_ + "/link"));
        QCOMPARE(fx::entries(point_), (QList<QByteArray>{"a.txt", "link", "Папка"}));
        QVERIFY(fx::isFolder(point_ + "/Папка"));

        // A name that is taken is never replaced by a rename that says so.
        QCOMPARE(::renameat2(AT_FDCWD, (point_ + "/Папка/b").constData(), AT_FDCWD,
                             (point_ + "/a.txt").constData(), RENAME_NOREPLACE),
                 -1);
        QCOMPARE(errno, EEXIST);
        QCOMPARE(::rename((point_ + "/Папка/b").constData(), (point_ + "/c").constData()), 0);
        QCOMPARE(fx::content(back_ + "/c"), QByteArray("b"));

        // A file unlinked while open reads on, and leaves nothing behind.
        const int fd = ::open((point_ + "/c").constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::unlink((point_ + "/c").constData()), 0);
        char buf[4] = {};
        QCOMPARE(::read(fd, buf, sizeof buf), ssize_t(1));
        ::close(fd);
        QCOMPARE(fx::entries(back_), (QList<QByteArray>{"a.txt", "link", "Папка"}));
    }

    void waitsAsTold() {
        for (int i = 0; i < 20; ++i)
            QVERIFY(fx::makeFile(back_ + "/f" + QByteArray::number(i)));
        disk_->answerAfter(30);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 10; ++i)
            QVERIFY(fx::exists(point_ + "/f" + QByteArray::number(i)));
        QVERIFY2(t.elapsed() >= 10 * 30, qPrintable(QString::number(t.elapsed())));

        // Calls made at once are answered side by side, not one after another
        // (those that look names up in one folder excepted, as the kernel
        // makes them one at a time here).
        disk_->answerAfter(300);
        t.restart();
        std::atomic<int> answered = 0;
        {
            std::vector<std::thread> calls;
            for (int i = 0; i < 20; ++i)
                calls.emplace_back([&] {
                    struct statfs fs;
                    if (::statfs(point_.constData(), &fs) == 0) ++answered;
                });
            for (std::thread& c : calls)
                c.join();
        }
        QCOMPARE(answered.load(), 20);
        QVERIFY2(t.elapsed() >= 300 && t.elapsed() < 20 * 300 / 2,
                 qPrintable(QString::number(t.elapsed())));

        disk_->fail("EIO");
        struct stat st;
        QCOMPARE(::lstat((point_ + "/f0").constData(), &st), -1);
        QCOMPARE(errno, EIO);
        disk_->answer();
        QCOMPARE(::lstat((point_ + "/f0").constData(), &st), 0);
    }

    void holdsUntilTold() {
        QVERIFY(fx::makeFile(back_ + "/a"));
        disk_->hang();
        Stat held(point_ + "/a");
        QVERIFY(disk_->waitHeld(1));
        QTest::qWait(200);
        QVERIFY(!held.done());
        disk_->answer();
        QVERIFY(QTest::qWaitFor([&] { return held.done(); }, 10000));
        QCOMPARE(held.error(), 0);
        QCOMPARE(disk_->held(), 0);
    }

    // A process stuck on the disk ends when killed, as on a network disk.
    void heldCallerCanBeKilled() {
        disk_->hang();
        const pid_t child = ::fork();
        if (child == 0) {
            struct stat st;
            ::lstat((point_ + "/a").constData(), &st);
            ::_exit(0);
        }
        QVERIFY(child > 0);
        QVERIFY(disk_->waitHeld(1));
        ::kill(child, SIGKILL);
        int status = 0;
        const bool reaped =
            QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000);
        if (!reaped) {
            disk_->answer();
            ::waitpid(child, &status, 0);
        }
        QVERIFY2(reaped, "the killed process stayed while its call was held");
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(QTest::qWaitFor([&] { return disk_->held() == 0; }, 5000));
    }

    // Unmounting works while a call is held and a file is open there.
    void comesOffWhileHeld() {
        QVERIFY(fx::makeFile(back_ + "/a", "a"));
        const int fd = ::open((point_ + "/a").constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        disk_->hang();
        Stat held(point_ + "/a");
        QVERIFY(disk_->waitHeld(1));
        QElapsedTimer t;
        t.start();
        disk_->unmount();
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!disk_->mounted());
        QVERIFY(QTest::qWaitFor([&] { return held.done(); }, 5000));
        QVERIFY(held.error() != 0);
        ::close(fd);
        QCOMPARE(fx::content(back_ + "/a"), QByteArray("a"));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const QString why = fx::SlowDisk::unavailable(); !why.isEmpty()) {
        std::printf("skip: %s\n", qPrintable(why));
        return 77;
    }
    TestSlowfs t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_slowfs.moc"
