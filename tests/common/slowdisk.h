#pragma once
// A disk that answers slowly or not at all, for Qt tests: a FUSE pass-through
// of a backing folder (tests/slowfs), mounted where the test says, whose
// every call waits as told. Link the test with tv_slowdisk.
//
//   if (const QString why = fx::SlowDisk::unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
//   fx::SlowDisk disk(backing, fx::desktop() + "/Сеть");
//   QVERIFY2(disk.ok(), qPrintable(disk.why()));
//   disk.hang();               // every call from now on is held...
//   QVERIFY(disk.waitHeld());  // ...and one of them has arrived
//   disk.answer();             // the held calls go on
//
// The daemon ends with the test process; the destructor unmounts even while
// calls are held (they fail) and files are open there. As root the test runs
// in a mount namespace of its own (mountns.h).
#include "tests/common/mountns.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {

class SlowDisk {
public:
    // Why no FUSE disk can be mounted here at all, or empty when one can.
    static QString unavailable() {
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return QStringLiteral("FUSE is not available here: /dev/fuse: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        if (::geteuid() != 0 && ::access("/usr/bin/fusermount3", X_OK) != 0 &&
            ::access("/bin/fusermount3", X_OK) != 0)
            return QStringLiteral("FUSE is not available here: no fusermount3 (package fuse3)");
        return {};
    }

    // Mounts `backing` at `point`, made when missing; `log` (if given) gets
    // one line per call the disk answers, "1234 getattr /path".
    SlowDisk(const QByteArray& backing, const QByteArray& point, const QByteArray& log = {})
        : point_(point), control_(QFile::encodeName(dir_.path()) + "/control") {
        ::mkdir(point_.constData(), 0755);
        QStringList args{QFile::decodeName(backing), QFile::decodeName(point_),
                         QFile::decodeName(control_)};
        if (!log.isEmpty()) args << QStringLiteral("--log") << QFile::decodeName(log);
        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        daemon_.start(QStringLiteral(TV_SLOWFS), args);
        if (!daemon_.waitForStarted(10000)) {
            why_ = QStringLiteral("tv_slowfs did not start: ") + daemon_.errorString();
            return;
        }
        const bool up = QTest::qWaitFor(
            [&] { return mounted() || daemon_.state() != QProcess::Running; }, 10000);
        if (!up || !mounted()) {
            why_ = QStringLiteral("tv_slowfs did not mount %1: %2")
                       .arg(QFile::decodeName(point_),
                            QString::fromLocal8Bit(daemon_.readAll()).trimmed());
            unmount();
        }
    }
    ~SlowDisk() { unmount(); }
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    bool ok() const { return why_.isEmpty(); }
    QString why() const { return why_; }
    const QByteArray& point() const { return point_; }

    // Every call from now on waits this long first.
    void answerAfter(int ms) { tell(QByteArray::number(ms)); }
    // Every call from now on is held until told otherwise.
    void hang() { tell("hang"); }
    // Calls are answered at once, also those held now.
    void answer() { tell("0"); }
    // Every call fails with this error (EIO, ENOTCONN, ETIMEDOUT).
    void fail(const QByteArray& error = "EIO") { tell("fail " + error); }

    // How many calls are held now.
    int held() const {
        QFile f(QFile::decodeName(control_ + ".held"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
    }
    // Waits, serving events, until at least `count` calls are held.
    bool waitHeld(int count = 1, int timeoutMs = 10000) const {
        return QTest::qWaitFor([&] { return held() >= count; }, timeoutMs);
    }

    // Whether the disk is mounted at its point now (read from the mount
    // table: a look at the point itself would wait on the disk).
    bool mounted() const {
        QFile f(QStringLiteral("/proc/self/mountinfo"));
        if (!f.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            const qsizetype dash = fields.indexOf("-");
            if (dash > 4 && dash + 1 < fields.size() && unescape(fields[4]) == point_ &&
                fields[dash + 1] == "fuse.slowfs")
                return true;
        }
        return false;
    }

    // Ends the daemon (held calls fail) and detaches the mount; the point's
    // folder stays.
    void unmount() {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(5000)) {
                daemon_.kill();
                daemon_.waitForFinished(5000);
            }
        }
        if (!mounted()) return;
        if (::geteuid() == 0)
            ::umount2(point_.constData(), MNT_DETACH);
        else
            QProcess::execute(QStringLiteral("fusermount3"),
                              {QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("--"),
                               QFile::decodeName(point_)});
    }

private:
    void tell(const QByteArray& what) {
        // A new file renamed over the old: the daemon never reads half of it.
        const QByteArray temp = control_ + ".new";
        QFile f(QFile::decodeName(temp));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(what + "\n");
            f.close();
            ::rename(temp.constData(), control_.constData());
        }
    }
    // The mount table writes a space, a tab, a newline and "\" in octal.
    static QByteArray unescape(const QByteArray& field) {
        QByteArray out;
        for (qsizetype i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 3 < field.size()) {
                out += char(field.mid(i + 1, 3).toInt(nullptr, 8));
                i += 3;
            } else {
                out += field[i];
            }
        }
        return out;
    }

    QTemporaryDir dir_;
    QByteArray point_;
    QByteArray control_;
    QProcess daemon_;
    QString why_;
};

} // namespace fx
