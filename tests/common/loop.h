#pragma once
// A small labelled ext4 file system on a loop device, mounted and unmounted
// as another program would (mount(8), umount(8)), for the tests of volumes.
// Needs root; why() says what is missing where it cannot be made. A test
// that includes this runs in a mount namespace of its own (mountns.h).
#include "tests/common/mountns.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace fx {

// Whether something is mounted at `point` now.
inline bool isMounted(const QByteArray& point) {
    QFile f(QStringLiteral("/proc/self/mounts"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 1 && fields[1] == point) return true;
    }
    return false;
}

class LoopDisk {
public:
    explicit LoopDisk(const QString& label) {
        if (!privateMounts) {
            why_ = QStringLiteral("mounting a test file system needs root and a mount namespace");
            return;
        }
        const QString image = dir_.filePath(QStringLiteral("disk.img"));
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(8 << 20)) {
            why_ = QStringLiteral("no room for a test image");
            return;
        }
        f.close();
        if (run("mkfs.ext4", {"-q", "-F", "-L", label, image}) != 0) {
            why_ = QStringLiteral("mkfs.ext4 could not make a test file system");
            return;
        }
        QProcess losetup;
        losetup.start(QStringLiteral("losetup"), {"-f", "--show", image});
        if (!losetup.waitForFinished(20000) || losetup.exitCode() != 0) {
            why_ = QStringLiteral("no loop device could be set up here");
            return;
        }
        device_ = losetup.readAllStandardOutput().trimmed();
    }
    ~LoopDisk() {
        for (const QByteArray& point : points_)
            unmount(point);
        if (!device_.isEmpty()) run("losetup", {"-d", QString::fromUtf8(device_)});
    }
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool ok() const { return !device_.isEmpty(); }
    QString why() const { return why_; }
    QByteArray device() const { return device_; }

    // Makes the folder and mounts the file system there.
    bool mount(const QByteArray& point) {
        ::mkdir(point.constData(), 0755);
        if (!points_.contains(point)) points_.append(point);
        return run("mount", {QString::fromUtf8(device_), QString::fromUtf8(point)}) == 0;
    }
    // Unmounts it (when mounted) and removes the folder.
    bool unmount(const QByteArray& point) {
        const bool ok = !isMounted(point) || run("umount", {QString::fromUtf8(point)}) == 0;
        ::rmdir(point.constData());
        return ok;
    }
    // Remembers a folder to remove at the end, mounted by someone else.
    void forget(const QByteArray& point) {
        if (!points_.contains(point)) points_.append(point);
    }

private:
    static int run(const char* program, const QStringList& args) {
        return QProcess::execute(QString::fromUtf8(program), args);
    }

    QTemporaryDir dir_;
    QByteArray device_;
    QString why_;
    QList<QByteArray> points_;
};

} // namespace fx
