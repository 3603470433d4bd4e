#pragma once
// The volumes of "Компьютер" from the desktop's volume monitor (GIO): disks,
// removable drives, disk images and network shares, mounted or not, with
// their labels and icons; mounting and ejecting them. GIO's monitor lives on
// the UI thread: everything here is called there.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>

struct _GVolumeMonitor;
struct _GUnixMountMonitor;

namespace shell {

struct Volume {
    QByteArray id;          // finds it again, also across mounting and unmounting
    QString label;          // its label, else the monitor's name, else the mount point
    QStringList icons;      // theme icon names, best first
    QByteArray mountPath;   // empty while it is not mounted
    bool ejectable = false; // "Извлечь" unmounts or ejects it
};
using Volumes = QVector<Volume>;

// The system disk ("/") first, then, by label, what the monitor shows and
// the other mounted disks and shares it leaves out. Kernel, memory-backed
// and system file systems (and parts of one bound elsewhere) are not volumes.
Volumes volumes();

// Runs on the UI thread once the volume has been mounted, or unmounted or
// ejected: `error` is empty on success, else the text for the error box.
using VolumeDone = std::function<void(const QString& error)>;

// Mount the volume `id`, or unmount (eject where it can) a mounted one.
// `done` is not called once `context` is gone.
void mountVolume(const QByteArray& id, QObject* context, VolumeDone done);
void ejectVolume(const QByteArray& id, QObject* context, VolumeDone done);

// Reports a change of the volumes: mounted, unmounted, plugged in or out,
// from this program or from outside. A burst of changes comes as one. It
// starts watching when the event loop next runs, and then reports a change
// once, for what it may have missed.
class VolumeWatcher : public QObject {
    Q_OBJECT
public:
    explicit VolumeWatcher(QObject* parent = nullptr);
    ~VolumeWatcher() override;

signals:
    // First one for each mount point that went, then changed().
    void mountRemoved(const QByteArray& path);
    void changed();

private:
    void start();
    void check();

    QTimer m_soon;
    QTimer m_pump; // where Qt's event loop is not GLib's, GLib's sources run from here
    QList<QByteArray> m_mounted;
    QList<unsigned long> m_handlers; // on m_monitor, then one on m_mounts
    _GVolumeMonitor* m_monitor = nullptr;
    _GUnixMountMonitor* m_mounts = nullptr;
};

} // namespace shell
