// The volumes of "Компьютер" from the system's own mount table and volume
// monitor: a labelled file system mounted from outside appears with its
// label and goes when unmounted; one listed in fstab is shown unmounted and
// mounts on request; "Извлечь" unmounts. They are listed on the thread of
// the windows, as in the program, where a disk is read only by a job.
#include "shell/volumes.h"
#include "tests/common/home.h"
#include "tests/common/loop.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The result points into `all`, or is null if no label matches. With a temporary list it is valid
// only until the end of that full expression, so callers copy the volume or use it at once.
const shell::Volume* find(const shell::Volumes& all, const QString& label) {
    for (const shell::Volume& v : all)
        if (v.label == label) return &v;
    return nullptr;
}

// Fetches the volumes afresh on each call, so it can be retried until a change shows.
bool listed(const QByteArray& path) {
    for (const shell::Volume& v : shell::volumes())
        if (v.mountPath == path) return true;
    return false;
}

// Waits for `done` of a mount or an eject; its error text.
struct Outcome {
    // Tells a success, which leaves `error` empty, from an operation that has not ended yet.
    bool called = false;
    QString error;
    // The callback keeps `this`, so the Outcome must stay in place until the operation has ended.
    shell::VolumeDone handler() {
        return [this](const QString& e) {
            called = true;
            error = e;
        };
    }
};

// Labels of this run: mounts that other runs left behind stay in sight.
const QString kLabel = QStringLiteral("Диск %1").arg(::getpid() % 10000);

// The process id keeps runs side by side from using the same mount point.
QByteArray point(const char* name) {
    return "/media/tv-test-" + QByteArray::number(::getpid()) + "-" + name;
}

} // namespace

class TestVolumes : public QObject {
    Q_OBJECT
    std::unique_ptr<fx::LoopDisk> disk;       // mounted from outside
    std::unique_ptr<fx::LoopDisk> listedDisk; // in the test's fstab
    QByteArray fstabPoint, missingPoint;

private slots:
    void initTestCase() {
        disk = std::make_unique<fx::LoopDisk>(kLabel);
        listedDisk = std::make_unique<fx::LoopDisk>(QStringLiteral("Архив"));
        // Lacking loop disks is not a failure here: the tests that need one ask ok() and skip with
        // its reason.
        if (!disk->ok() || !listedDisk->ok()) return;
        // The volume monitor reads fstab once, before its first use.
        fstabPoint = point("fstab");
        missingPoint = point("missing");
        ::mkdir(fstabPoint.constData(), 0755);
        listedDisk->forget(fstabPoint);
        const QByteArray fstab = fx::home() + "/fstab";
        // Two entries: the real disk, and a device that does not exist, for the failing mount.
        // noauto leaves both unmounted until asked for, and user lets an ordinary user mount them.
        QVERIFY(fx::writeFile(fstab, listedDisk->device() + " " + fstabPoint +
                                         " ext4 noauto,user 0 0\n/dev/tv-no-such-disk " +
                                         missingPoint + " ext4 noauto,user 0 0\n"));
        // libmount reads this file in place of /etc/fstab.
        qputenv("LIBMOUNT_FSTAB", fstab);
    }

    void systemDiskFirst() {
        const shell::Volumes all = shell::volumes();
        QVERIFY(!all.isEmpty());
        QCOMPARE(all[0].mountPath, QByteArray("/"));
        QCOMPARE(all[0].label, QStringLiteral("/"));
        QVERIFY(!all[0].ejectable);
        for (const shell::Volume& v : all) {
            QVERIFY2(!v.mountPath.startsWith("/proc") && !v.mountPath.startsWith("/sys") &&
                         !v.mountPath.startsWith("/dev") && !v.mountPath.startsWith("/run/user"),
                     v.mountPath.constData());
            QVERIFY(!v.id.isEmpty());
            QVERIFY(!v.label.isEmpty());
        }
    }

    void mountedFromOutsideAppearsAndGoes() {
        if (!disk->ok()) QSKIP(qPrintable(disk->why()));
        // Made before the mount, so that the change it waits for happens under its eyes.
        shell::VolumeWatcher watcher;
        QSignalSpy changed(&watcher, &shell::VolumeWatcher::changed);
        QSignalSpy removed(&watcher, &shell::VolumeWatcher::mountRemoved);
        const QByteArray at = point("outside");
        QVERIFY(disk->mount(at));
        // Both are needed: a signal alone may come from someone else's mount, and the label alone
        // would not show that the watcher reported anything.
        QTRY_VERIFY(changed.count() > 0 && find(shell::volumes(), kLabel));
        // A copy, because the list it is taken from is gone after this statement.
        const shell::Volume v = *find(shell::volumes(), kLabel);
        QCOMPARE(v.mountPath, at);
        QVERIFY(v.ejectable);
        QVERIFY(!v.icons.isEmpty());

        QVERIFY(disk->unmount(at));
        // (Other tests may mount and unmount their own meanwhile.)
        auto reported = [&] {
            // The first argument of mountRemoved is the path that was unmounted.
            for (const QList<QVariant>& args : removed)
                if (args.first().toByteArray() == at) return true;
            return false;
        };
        QTRY_VERIFY(reported());
        // Checked without retrying: once the removal is reported, the list must already be without
        // the volume.
        QVERIFY(!find(shell::volumes(), kLabel));
    }

    // A disk mounted outside the places the monitor looks at is shown too.
    void otherDisksWithTheirLabels() {
        if (!disk->ok()) QSKIP(qPrintable(disk->why()));
        const QByteArray at = "/mnt/tv-test-" + QByteArray::number(::getpid());
        QVERIFY(disk->mount(at));
        // Named after its folder at first, until its label has been read.
        QTRY_VERIFY(find(shell::volumes(), kLabel));
        QCOMPARE(find(shell::volumes(), kLabel)->mountPath, at);
        QVERIFY(disk->unmount(at));
        QVERIFY(!listed(at));
    }

    void ejectUnmounts() {
        if (!disk->ok()) QSKIP(qPrintable(disk->why()));
        shell::VolumeWatcher watcher;
        const QByteArray at = point("eject");
        QVERIFY(disk->mount(at));
        QTRY_VERIFY(find(shell::volumes(), kLabel));
        QObject context;
        Outcome out;
        shell::ejectVolume(find(shell::volumes(), kLabel)->id, &context, out.handler());
        QTRY_VERIFY_WITH_TIMEOUT(out.called, 20000);
        QCOMPARE(out.error, QString());
        // The system is asked first, without retrying, since success was already reported; the
        // list of volumes may follow a little later.
        QVERIFY(!fx::isMounted(at));
        QTRY_VERIFY(!find(shell::volumes(), kLabel));
        // The system disk cannot be ejected.
        shell::ejectVolume(shell::volumes().at(0).id, &context, out.handler());
        // Cleared after the call, so the wait below passes only if the refusal arrives later,
        // through the event loop, and not from inside ejectVolume().
        out.called = false;
        QTRY_VERIFY(out.called);
        QCOMPARE(out.error, QStringLiteral("Не удалось извлечь «/»: этот диск нельзя извлечь"));
    }

    void listedVolumeMountsOnRequest() {
        if (!listedDisk->ok()) QSKIP(qPrintable(listedDisk->why()));
        shell::VolumeWatcher watcher;
        // An unmounted volume has no mount path, so it is found by its label, here the last part
        // of its mount point: /media/tv-test-42-fstab gives tv-test-42-fstab. Once mounted, the
        // path matches as well.
        auto byPoint = [](const QByteArray& p) -> std::optional<shell::Volume> {
            const QString name = QString::fromUtf8(p.mid(p.lastIndexOf('/') + 1));
            for (const shell::Volume& v : shell::volumes())
                if (v.label == name || v.mountPath == p) return v;
            return std::nullopt;
        };
        const auto before = byPoint(fstabPoint);
        QVERIFY(before);
        QVERIFY(before->mountPath.isEmpty()); // shown while not mounted

        QObject context;
        Outcome out;
        shell::mountVolume(before->id, &context, out.handler());
        QTRY_VERIFY_WITH_TIMEOUT(out.called, 20000);
        QCOMPARE(out.error, QString());
        QVERIFY(fx::isMounted(fstabPoint));
        QTRY_VERIFY(listed(fstabPoint));
        // The id must survive mounting, or an id taken before would no longer lead to the volume.
        for (const shell::Volume& v : shell::volumes())
            if (v.mountPath == fstabPoint) QCOMPARE(v.id, before->id); // found again

        const auto missing = byPoint(missingPoint);
        QVERIFY(missing);
        // Clears both the flag and the text of the mount before, so the wait below sees only the
        // new result.
        out = {};
        // The entry is listed although its device does not exist; only the attempt to mount it
        // brings the error.
        shell::mountVolume(missing->id, &context, out.handler());
        QTRY_VERIFY_WITH_TIMEOUT(out.called, 20000);
        QVERIFY2(out.error.startsWith(QStringLiteral("Не удалось подключить «tv-test-")),
                 qPrintable(out.error));
    }
};

FX_TEST_MAIN(TestVolumes, QGuiApplication)
#include "tst_volumes.moc"
