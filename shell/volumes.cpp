// GLib's headers name a member `signals`, which Qt defines as a keyword:
// they come before any Qt header.
#include "shell/gobjects.h"

#include "shell/failures.h"
#include "shell/jobs.h"
#include "shell/paths.h"
#include "shell/volumes.h"

#include <QAbstractEventDispatcher>
#include <QCollator>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace shell {

namespace {

using glib::ObjectList;
template <typename T> using GRef = glib::Ref<T>;
using GText = glib::Text;

struct MountEntries {
    GList* list;
    explicit MountEntries(GList* l) : list(l) {}
    ~MountEntries() { g_list_free_full(list, reinterpret_cast<GDestroyNotify>(g_unix_mount_free)); }
    MountEntries(const MountEntries&) = delete;
    MountEntries& operator=(const MountEntries&) = delete;
};

QByteArray localPath(GMount* mount) {
    GRef<GFile> root(g_mount_get_root(mount));
    GText path(root ? g_file_get_path(root.get()) : nullptr);
    return path ? QByteArray(path.get()) : QByteArray();
}

QStringList iconNames(GIcon* icon) {
    QStringList out;
    if (icon && G_IS_EMBLEMED_ICON(icon)) icon = g_emblemed_icon_get_icon(G_EMBLEMED_ICON(icon));
    if (icon && G_IS_THEMED_ICON(icon))
        for (const gchar* const* n = g_themed_icon_get_names(G_THEMED_ICON(icon)); n && *n; ++n)
            out.append(QString::fromUtf8(*n));
    return out;
}

// How a volume is found again: its file system's UUID, else its device,
// else its name.
QByteArray volumeId(GVolume* volume) {
    GText key(g_volume_get_identifier(volume, G_VOLUME_IDENTIFIER_KIND_UUID));
    if (!key) key.reset(g_volume_get_identifier(volume, G_VOLUME_IDENTIFIER_KIND_UNIX_DEVICE));
    if (!key) key.reset(g_volume_get_name(volume));
    return key ? QByteArray("volume:") + key.get() : QByteArray();
}

QString fromUtf8(GText text) {
    return text ? QString::fromUtf8(text.get()) : QString();
}

// The label a file system carries, read from its superblock where the
// device may be read (the monitor names a mount without a volume after its
// folder). Only the mounted type is probed, so little is read.
QString fileSystemLabel(const char* device, const char* type) {
    if (!device || device[0] != '/' || !type) return {};
    offUiThread("blkid");
    struct stat st;
    if (::stat(device, &st) != 0 || !S_ISBLK(st.st_mode)) return {};
    blkid_probe probe = blkid_new_probe_from_filename(device);
    if (!probe) return {};
    QString label;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
    char* only[] = {const_cast<char*>(type), nullptr};
    blkid_probe_filter_superblocks_type(probe, BLKID_FLTR_ONLYIN, only);
    const char* value = nullptr;
    size_t size = 0;
    if (blkid_do_probe(probe) == 0 &&
        blkid_probe_lookup_value(probe, "LABEL", &value, &size) == 0 && value)
        label = QString::fromUtf8(value).trimmed();
    blkid_free_probe(probe);
    return label;
}

// The labels read so far, for the mounts the monitor names after their
// folder. A device is read as a job, since a dying disk may not answer; its
// label reaches every watcher, which reports a change. All else here is the
// UI thread's.
struct Labels {
    QHash<QByteArray, QString> known; // by mount point, device and type; empty: none
    QSet<QByteArray> asked;           // read under way
    QList<QTimer*> watchers;          // each VolumeWatcher's look again
};

Labels& labels() {
    static Labels all;
    return all;
}

// The label of the file system mounted at `point`, once read; empty until then.
QString labelOf(const QByteArray& point, const char* device, const char* type,
                QSet<QByteArray>& listed) {
    if (!device || !type) return {};
    if (!fileops::onGuardedThread()) return fileSystemLabel(device, type);
    const QByteArray key = point + '\0' + device + '\0' + type;
    listed.insert(key);
    Labels& all = labels();
    if (auto it = all.known.constFind(key); it != all.known.cend()) return *it;
    if (all.asked.contains(key)) return {};
    all.asked.insert(key);
    runJob(
        device, QCoreApplication::instance(),
        [device = QByteArray(device), type = QByteArray(type)] {
            return fileSystemLabel(device.constData(), type.constData());
        },
        [key](const QString& label) {
            Labels& all = labels();
            all.asked.remove(key);
            all.known.insert(key, label);
            if (label.isEmpty()) return; // the folder's name stays: nothing changed
            for (QTimer* again : std::as_const(all.watchers))
                again->start();
        });
    return {};
}

bool isNetworkType(const QByteArray& type) {
    static const char* const types[] = {"nfs",       "nfs4",        "cifs",  "smb3",       "smbfs",
                                        "sshfs",     "fuse.sshfs",  "9p",    "afs",        "ceph",
                                        "glusterfs", "fuse.rclone", "davfs", "fuse.davfs2"};
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// File systems that hold no user files even where GIO counts them as user
// ones: read-only images of packaged applications, overlays, portals.
bool isSystemExtra(const QByteArray& type, const QByteArray& point) {
    static const char* const types[] = {"squashfs",   "overlay", "fuse.portal", "fuse.gvfsd-fuse",
                                        "fuse.lxcfs", "nsfs",    "autofs"};
    if (std::find(std::begin(types), std::end(types), type) != std::end(types)) return true;
    return point.startsWith("/snap/") || point.startsWith("/var/lib/") ||
           point.startsWith("/run/") || point.startsWith("/boot");
}

// A disk's device node, told from the mount table alone: a mount point is
// never looked at here, since the volumes are listed on the UI thread and a
// network share's may not answer.
bool isDiskDevice(const char* device) {
    return device && g_str_has_prefix(device, "/dev/") && qstrcmp(device, "/dev/fuse") != 0 &&
           !g_str_has_prefix(device, "/dev/shm");
}

struct Listing {
    Volumes volumes;
    QList<QByteArray> paths; // mount points already listed
    void add(Volume v) {
        if (!v.mountPath.isEmpty()) {
            if (paths.contains(v.mountPath)) return;
            paths.append(v.mountPath);
        }
        volumes.append(std::move(v));
    }
};

Volume fromMount(GMount* mount, const QByteArray& path) {
    Volume v;
    v.mountPath = path;
    GRef<GVolume> volume(g_mount_get_volume(mount));
    if (volume) {
        v.id = volumeId(volume.get());
        v.label = fromUtf8(GText(g_volume_get_name(volume.get())));
    }
    if (v.id.isEmpty()) v.id = "mount:" + path;
    if (v.label.isEmpty()) v.label = fromUtf8(GText(g_mount_get_name(mount)));
    GRef<GIcon> icon(g_mount_get_icon(mount));
    v.icons = iconNames(icon.get());
    v.ejectable = g_mount_can_eject(mount) || g_mount_can_unmount(mount);
    return v;
}

GVolumeMonitor* monitor() {
    // GIO's own single monitor; one reference is kept by every VolumeWatcher.
    return g_volume_monitor_get();
}

} // namespace

Volumes volumes() {
    Listing out;
    {
        Volume root;
        root.id = "mount:/";
        root.label = QStringLiteral("/");
        root.icons = {QStringLiteral("drive-harddisk-root"), QStringLiteral("drive-harddisk")};
        root.mountPath = "/";
        out.add(root);
    }
    GRef<GVolumeMonitor> gm(monitor());

    // Mounted file systems the monitor shows, with the volume they belong to.
    {
        ObjectList mounts(g_volume_monitor_get_mounts(gm.get()));
        for (GList* l = mounts.list; l; l = l->next) {
            GMount* mount = G_MOUNT(l->data);
            if (g_mount_is_shadowed(mount)) continue;
            const QByteArray path = localPath(mount);
            if (path.isEmpty()) continue; // a share without a local path cannot be listed
            out.add(fromMount(mount, path));
        }
    }
    // Volumes that are not mounted (drives, partitions, fstab entries).
    {
        ObjectList vols(g_volume_monitor_get_volumes(gm.get()));
        for (GList* l = vols.list; l; l = l->next) {
            GVolume* volume = G_VOLUME(l->data);
            GRef<GMount> mounted(g_volume_get_mount(volume));
            // Mounted without a folder of the file system (gvfs without its
            // FUSE bridge), it stays in its place as if unmounted: choosing
            // it says why it cannot be opened, rather than losing it.
            if (mounted && !localPath(mounted.get()).isEmpty()) continue;
            Volume v;
            v.id = volumeId(volume);
            if (v.id.isEmpty()) continue;
            v.label = fromUtf8(GText(g_volume_get_name(volume)));
            GRef<GIcon> icon(g_volume_get_icon(volume));
            v.icons = iconNames(icon.get());
            v.ejectable = g_volume_can_eject(volume);
            out.add(v);
        }
    }
    // Other disks and shares mounted where the monitor does not look (it
    // shows /media, /run/media and home only, without a disk service).
    MountEntries entries(g_unix_mounts_get(nullptr));
    for (GList* l = entries.list; l; l = l->next) {
        auto* e = static_cast<GUnixMountEntry*>(l->data);
        const QByteArray point = g_unix_mount_get_mount_path(e);
        const QByteArray type = g_unix_mount_get_fs_type(e);
        const char* device = g_unix_mount_get_device_path(e);
        const char* root = g_unix_mount_get_root_path(e);
        // What the monitor shows comes from it alone, once it has seen it.
        if (out.paths.contains(point) || g_unix_mount_guess_should_display(e) ||
            g_unix_mount_is_system_internal(e) || isSystemExtra(type, point))
            continue;
        const bool network = isNetworkType(type);
        const bool disk = isDiskDevice(device);
        // A bound part of another file system is a folder of that one.
        if ((!disk && !network) || (root && qstrcmp(root, "/") != 0)) continue;
        Volume v;
        v.id = "mount:" + point;
        v.mountPath = point;
        v.label = decodeName(fileName(point));
        v.icons = {network ? QStringLiteral("folder-remote") : QStringLiteral("drive-harddisk")};
        out.add(v);
    }
    // A mount the monitor names after its folder gets its file system's label.
    QSet<QByteArray> listed;
    for (Volume& v : out.volumes) {
        if (v.mountPath.isEmpty() || v.mountPath == "/" ||
            v.label != decodeName(fileName(v.mountPath)))
            continue;
        for (GList* l = entries.list; l; l = l->next) {
            auto* e = static_cast<GUnixMountEntry*>(l->data);
            if (v.mountPath != g_unix_mount_get_mount_path(e)) continue;
            const QString label = labelOf(v.mountPath, g_unix_mount_get_device_path(e),
                                          g_unix_mount_get_fs_type(e), listed);
            if (!label.isEmpty()) v.label = label;
        }
    }
    // A disk mounted again is read again: it may have been relabelled meanwhile.
    if (fileops::onGuardedThread())
        labels().known.removeIf([&](auto it) { return !listed.contains(it.key()); });

    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.volumes.begin() + 1, out.volumes.end(),
                     [&](const Volume& a, const Volume& b) {
                         const int c = collator.compare(a.label, b.label);
                         return c != 0 ? c < 0 : a.id < b.id;
                     });
    return out.volumes;
}

namespace {

struct Pending {
    QPointer<QObject> context;
    VolumeDone done;
    QString what; // "Не удалось подключить «Флешка»"

    // Hands the outcome to the UI thread's event loop, so that an error the
    // callback raises reaches the error box from a handler of its own.
    void finish(GError* error) {
        QString text;
        if (error && !(error->domain == G_IO_ERROR && error->code == G_IO_ERROR_FAILED_HANDLED)) {
            QString reason;
            if (error->domain == G_IO_ERROR) {
                switch (error->code) {
                case G_IO_ERROR_PERMISSION_DENIED:
                    reason = reasonText(EACCES);
                    break;
                case G_IO_ERROR_BUSY:
                    reason = QStringLiteral("диск занят");
                    break;
                case G_IO_ERROR_NOT_FOUND:
                    reason = QStringLiteral("диск не найден");
                    break;
                default:
                    break;
                }
            }
            if (reason.isEmpty()) reason = QString::fromUtf8(error->message).trimmed();
            text = what + QStringLiteral(": ") + reason;
        }
        if (error) g_error_free(error);
        if (!context) return;
        QMetaObject::invokeMethod(
            context.data(), [done = std::move(done), text] { done(text); }, Qt::QueuedConnection);
    }
};

GVolume* findVolume(GVolumeMonitor* gm, const QByteArray& id) {
    ObjectList vols(g_volume_monitor_get_volumes(gm));
    for (GList* l = vols.list; l; l = l->next) {
        GVolume* volume = G_VOLUME(l->data);
        if (volumeId(volume) == id) return G_VOLUME(g_object_ref(volume));
    }
    return nullptr;
}

GMount* findMount(GVolumeMonitor* gm, const QByteArray& id) {
    ObjectList mounts(g_volume_monitor_get_mounts(gm));
    for (GList* l = mounts.list; l; l = l->next) {
        GMount* mount = G_MOUNT(l->data);
        const QByteArray path = localPath(mount);
        if (!path.isEmpty() && fromMount(mount, path).id == id) return G_MOUNT(g_object_ref(mount));
    }
    return nullptr;
}

QString nameFor(const QByteArray& id) {
    for (const Volume& v : volumes())
        if (v.id == id) return v.label;
    return QString::fromUtf8(id.mid(id.indexOf(':') + 1));
}

} // namespace

namespace {

// The callback of an asynchronous call on a GMount or GVolume: its finish
// call, then the outcome handed on.
template <typename Source, gboolean (*Finish)(Source*, GAsyncResult*, GError**)>
void finished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    Finish(reinterpret_cast<Source*>(source), result, &error);
    pending->finish(error);
}

// Why a place that GIO mounted cannot be opened.
constexpr char NoLocalPath[] = "его файлы не видны в файловой системе (нужен пакет gvfs-fuse)";

// Mounted, but without a folder of the file system. Right after mounting,
// GIO may not have tied the new mount to its volume yet: that is no answer.
bool mountedWithoutPath(GVolume* volume) {
    GRef<GMount> mount(g_volume_get_mount(volume));
    return mount && localPath(mount.get()).isEmpty();
}

void volumeMounted(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    if (g_volume_mount_finish(G_VOLUME(source), result, &error) &&
        mountedWithoutPath(G_VOLUME(source)))
        error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, NoLocalPath);
    pending->finish(error);
}

void refuse(Pending* pending, int code, const char* why) {
    pending->finish(g_error_new_literal(G_IO_ERROR, code, why));
    delete pending;
}

} // namespace

void mountVolume(const QByteArray& id, QObject* context, VolumeDone done) {
    auto* pending = new Pending{context, std::move(done), failureText(Failed::Mount, nameFor(id))};
    GRef<GVolumeMonitor> gm(monitor());
    GRef<GVolume> volume(findVolume(gm.get(), id));
    if (!volume) return refuse(pending, G_IO_ERROR_NOT_FOUND, "");
    // Mounted already, by GIO or from outside, yet listed without a folder.
    if (mountedWithoutPath(volume.get()))
        return refuse(pending, G_IO_ERROR_NOT_SUPPORTED, NoLocalPath);
    g_volume_mount(volume.get(), G_MOUNT_MOUNT_NONE, nullptr, nullptr, volumeMounted, pending);
}

void ejectVolume(const QByteArray& id, QObject* context, VolumeDone done) {
    auto* pending = new Pending{context, std::move(done), failureText(Failed::Eject, nameFor(id))};
    GRef<GVolumeMonitor> gm(monitor());
    GRef<GMount> mount(findMount(gm.get(), id));
    GRef<GVolume> volume(mount ? g_mount_get_volume(mount.get()) : findVolume(gm.get(), id));
    constexpr auto none = G_MOUNT_UNMOUNT_NONE;
    if (mount && g_mount_can_eject(mount.get()))
        g_mount_eject_with_operation(mount.get(), none, nullptr, nullptr,
                                     finished<GMount, g_mount_eject_with_operation_finish>,
                                     pending);
    else if (mount && g_mount_can_unmount(mount.get()))
        g_mount_unmount_with_operation(mount.get(), none, nullptr, nullptr,
                                       finished<GMount, g_mount_unmount_with_operation_finish>,
                                       pending);
    else if (!mount && volume && g_volume_can_eject(volume.get()))
        g_volume_eject_with_operation(volume.get(), none, nullptr, nullptr,
                                      finished<GVolume, g_volume_eject_with_operation_finish>,
                                      pending);
    else
        refuse(pending, G_IO_ERROR_NOT_SUPPORTED, "этот диск нельзя извлечь");
}

VolumeWatcher::VolumeWatcher(QObject* parent) : QObject(parent) {
    m_soon.setSingleShot(true);
    m_soon.setInterval(50);
    connect(&m_soon, &QTimer::timeout, this, &VolumeWatcher::check);
    labels().watchers.append(&m_soon);
    // Made for the first time, GIO's monitor loads its modules and asks the
    // desktop's volume services: not while the windows are being made.
    QMetaObject::invokeMethod(this, &VolumeWatcher::start, Qt::QueuedConnection);
}

void VolumeWatcher::start() {
    auto poke = +[](gpointer self) { static_cast<VolumeWatcher*>(self)->m_soon.start(); };
    m_monitor = monitor();
    for (const char* signal :
         {"mount-added", "mount-removed", "mount-changed", "volume-added", "volume-removed",
          "volume-changed", "drive-connected", "drive-disconnected"})
        m_handlers.append(g_signal_connect_swapped(m_monitor, signal, G_CALLBACK(poke), this));
    // Mounts outside the places the monitor looks at change the table only.
    m_mounts = g_unix_mount_monitor_get();
    m_handlers.append(g_signal_connect_swapped(m_mounts, "mounts-changed", G_CALLBACK(poke), this));
    for (const Volume& v : volumes())
        if (!v.mountPath.isEmpty()) m_mounted.append(v.mountPath);
    // What changed since it was made went unseen.
    emit changed();

    // GLib's sources (the mount table's monitor among them) run in Qt's loop
    // when it is GLib's, as on Linux by default; without it (QT_NO_GLIB) they
    // are run here every second.
    const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(thread());
    if (!loop || !loop->inherits("QEventDispatcherGlib")) {
        connect(&m_pump, &QTimer::timeout, this, [] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        });
        m_pump.start(1000);
    }
}

VolumeWatcher::~VolumeWatcher() {
    labels().watchers.removeOne(&m_soon);
    if (!m_monitor) return;
    const qsizetype onMonitor = m_handlers.size() - 1;
    for (qsizetype i = 0; i < onMonitor; ++i)
        g_signal_handler_disconnect(m_monitor, m_handlers[i]);
    g_signal_handler_disconnect(m_mounts, m_handlers.last());
    g_object_unref(m_mounts);
    g_object_unref(m_monitor);
}

void VolumeWatcher::check() {
    QList<QByteArray> now;
    for (const Volume& v : volumes())
        if (!v.mountPath.isEmpty()) now.append(v.mountPath);
    for (const QByteArray& path : std::as_const(m_mounted))
        if (!now.contains(path)) emit mountRemoved(path);
    m_mounted = now;
    emit changed();
}

} // namespace shell
