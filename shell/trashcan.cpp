// GLib's headers come before any Qt header (they name a member `signals`).
#include "shell/lateload.h"

#include "shell/failures.h"
#include "shell/folders.h"
#include "shell/naming.h"
#include "shell/paths.h"
#include "shell/trash.h"
#include "shell/trashcan.h"
#include "shell/volumes.h"
#include "shell/watcher.h"

#include "fileops/entries.h"

#include <QSet>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// File systems of the kernel's own, which hold no user's Trash.
bool pseudoFileSystem(const char* type) {
    // Built once, on the first call, and only read afterwards.
    static const QSet<QByteArray> pseudo{
        "proc",    "sysfs",   "devtmpfs",    "devpts", "cgroup",     "cgroup2",   "securityfs",
        "debugfs", "tracefs", "pstore",      "bpf",    "mqueue",     "hugetlbfs", "configfs",
        "fusectl", "autofs",  "binfmt_misc", "nsfs",   "rpc_pipefs", "efivarfs",  "ramfs"};
    return pseudo.contains(QByteArray(type));
}

// The name for messages; a path without a last component is given whole instead of as an empty
// name.
QByteArray shownName(const QByteArray& path) {
    const QByteArray name = fileName(path);
    return name.isEmpty() ? path : name;
}

} // namespace

// What one Trash folder held when it was read.
struct TrashRead {
    QByteArray folder;
    // Kept apart from `items`: an empty Trash must still be remembered and watched, a missing one
    // must not.
    bool exists = false;
    TrashItems items;
};

namespace {

// The body of each reading job. It touches no member of TrashReader, so it can run off the UI
// thread; the result goes back by value.
TrashRead readOne(const QByteArray& folder) {
    TrashRead out;
    out.folder = folder;
    out.items = readTrash(folder);
    offUiThread("stat");
    struct stat st;
    // The info folder is asked for, not the Trash itself, because that is the folder watchTrash()
    // watches.
    out.exists = ::stat(joinPath(folder, "info").constData(), &st) == 0;
    return out;
}

} // namespace

// Taken from where the item came from, not from `file`, whose name may carry a number added on a
// collision in the Trash.
QByteArray TrashItem::name() const {
    return fileName(originalPath);
}

QList<QByteArray> trashFolders() {
    QList<QByteArray> out{homeTrashPath()};
    const QByteArray uid = QByteArray::number(::geteuid());
    GList* mounts = g_unix_mounts_get(nullptr);
    for (GList* l = mounts; l; l = l->next) {
        auto* m = static_cast<GUnixMountEntry*>(l->data);
        if (pseudoFileSystem(g_unix_mount_get_fs_type(m))) continue;
        const QByteArray top = g_unix_mount_get_mount_path(m);
        // For a disk at /mnt/usb and uid 1000 these are /mnt/usb/.Trash/1000 and
        // /mnt/usb/.Trash-1000. They are candidates only; whether they exist is found out by the
        // reading jobs. The check keeps a mount point listed twice from giving the same folder
        // twice.
        for (const QByteArray& folder :
             {joinPath(joinPath(top, ".Trash"), uid), joinPath(top, ".Trash-" + uid)})
            if (!out.contains(folder)) out.append(folder);
    }
    g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    return out;
}

// Goes by the files folder and looks up the entry for each name, so an entry whose file is gone
// never shows up.
TrashItems readTrash(const QByteArray& trashFolder) {
    offUiThread("readTrash");
    TrashItems out;
    const QByteArray files = joinPath(trashFolder, "files");
    fileops::FolderEntries entries(AT_FDCWD, files.constData());
    while (const dirent* e = entries.next()) {
        const QByteArray name(e->d_name);
        TrashItem item;
        item.file = joinPath(files, name);
        item.info = joinPath(joinPath(trashFolder, "info"), name + ".trashinfo");
        const std::optional<TrashEntry> entry = readTrashInfo(item.info);
        struct stat st;
        // Skips a file without a readable entry, and one that vanished since the folder was
        // listed. lstat describes a link itself, not its target.
        if (!entry || ::lstat(item.file.constData(), &st) != 0) continue;
        item.originalPath = entry->originalPath;
        item.deletionDate = entry->deletionDate;
        item.size = qint64(st.st_size);
        // Seconds and nanoseconds joined into milliseconds: 5 s and 250000000 ns give 5250.
        item.mtime = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        item.mode = st.st_mode;
        out.append(item);
    }
    return out;
}

// nameOrder() yields positions, so `names` must stay parallel to `items`. A slash cannot occur in
// a file name, so it marks where the name ends: two a.txt at 0 and 3 become a.txt/0 and a.txt/3.
void sortTrash(TrashItems& items) {
    QList<QByteArray> names;
    names.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        names.append(items[i].name() + '/' +
                     QByteArray::number(i)); // ties: the bytes, then the index
    TrashItems sorted;
    sorted.reserve(items.size());
    for (qsizetype i : nameOrder(names))
        sorted.append(items[i]);
    items = std::move(sorted);
}

// No item is skipped, so row i always stands for items[i]; callers can go from a row back to its
// item.
Rows trashRows(const TrashItems& items) {
    Rows rows;
    RowBlockPtr block;
    for (const TrashItem& item : items) {
        // A full block is handed over before the next one starts; the last, partly filled one
        // follows after the loop. An empty list gives no block at all.
        if (!block || block->size() == Rows::BlockRows) {
            if (block) rows.append(std::move(block));
            block = std::make_shared<RowBlock>();
        }
        Row row;
        row.size = item.size;
        row.mtime = item.mtime;
        // The file type and permission bits of st_mode fit in 16 bits.
        row.mode = quint16(item.mode);
        if (S_ISLNK(item.mode)) row.flags |= Row::Link;
        block->add(row, item.name());
    }
    if (block) rows.append(std::move(block));
    return rows;
}

RestoreOutcome restoreItem(const TrashItem& item, const fileops::Options& options) {
    RestoreOutcome out;
    const QByteArray folder = parentPath(item.originalPath);
    const QByteArray name = item.name();
    const bool isFolder = S_ISDIR(item.mode);
    fileops::Result r;
    // Preset so that the loop runs at least once. Only EEXIST leads to the next number; success or
    // another error ends it, and after 10000 names EEXIST is what gets reported.
    r.error = EEXIST;
    for (int n = 1; n <= 10000 && r.error == EEXIST; ++n) {
        out.restoredPath = joinPath(folder, numberedName(name, n, isFolder));
        r = fileops::restore(item.file.toStdString(), item.info.toStdString(),
                             out.restoredPath.toStdString(), options);
    }
    out.error = r.error;
    if (r) return out;
    // It still holds the last name tried, where nothing was restored.
    out.restoredPath.clear();
    out.message =
        failureText(Failed::Restore, decodeName(name), decodeName(folder), reasonText(r.error));
    return out;
}

QString removeItem(const TrashItem& item, const fileops::Options& options) {
    const fileops::Result r =
        fileops::removeFromTrash(item.file.toStdString(), item.info.toStdString(), options);
    // An empty string means success.
    if (r) return {};
    return failureText(Failed::DeleteForGood, decodeName(shownName(item.originalPath)),
                       reasonText(r.error));
}

// ---- the place's reader ----

TrashReader::TrashReader(QObject* parent) : QObject(parent) {
    // Bursts of changes (a folder trashed item by item) read once.
    m_again.setSingleShot(true);
    // Each change starts the wait over: changes at 0, 100 and 250 ms give one reading at 450 ms.
    m_again.setInterval(200);
    connect(&m_again, &QTimer::timeout, this, &TrashReader::readAll);
}

TrashReader::~TrashReader() {
    stop();
}

void TrashReader::start(bool watch) {
    // Clears an earlier start, so watchers are never doubled. It also resets m_watching, which is
    // why that is set afterwards.
    stop();
    m_watching = watch;
    if (watch) {
        // The home Trash made after this (its folder's entries change), and
        // disks coming and going.
        auto* data = new FolderWatcher(this);
        connect(data, &FolderWatcher::changed, &m_again, qOverload<>(&QTimer::start));
        data->watch(parentPath(homeTrashPath()));
        auto* mounts = new VolumeWatcher(this);
        connect(mounts, &VolumeWatcher::changed, &m_again, qOverload<>(&QTimer::start));
        m_lasting = {data, mounts};
    }
    readAll();
}

void TrashReader::stop() {
    // Answers still under way carry the old number and are dropped when they arrive.
    ++m_generation;
    m_again.stop();
    dropReads();
    for (QObject* o : m_lasting)
        o->deleteLater();
    m_lasting.clear();
    m_read.clear();
    m_watching = false;
}

// Leaves m_read alone, so readAll() can keep showing the old items. Callers raise m_generation
// first, which makes late answers harmless.
void TrashReader::dropReads() {
    for (Job& job : m_jobs)
        job.cancel();
    m_jobs.clear();
    for (FolderWatcher* w : m_watchers)
        w->deleteLater();
    m_watchers.clear();
    m_waiting = 0;
}

// Every Trash read afresh, what was read before kept until its own answer.
void TrashReader::readAll() {
    const quint64 generation = ++m_generation;
    dropReads();
    const QList<QByteArray> folders = trashFolders();
    // Forgets the Trashes of disks no longer mounted; no answer would come to remove them.
    for (auto it = m_read.begin(); it != m_read.end();)
        it = folders.contains(it.key()) ? std::next(it) : m_read.erase(it);
    // Set in full before the first job starts. With the home Trash and two disks this is 1 + 2 * 2
    // = 5.
    m_waiting = int(folders.size());
    for (const QByteArray& folder : folders)
        m_jobs.append(runJob(
            folder, this, [folder] { return readOne(folder); },
            [this, generation](const TrashRead& read) {
                if (generation != m_generation) return;
                // Counted before arrived() emits changed(), so a slot that asks complete() on the
                // last answer gets true.
                --m_waiting;
                arrived(read);
                // m_watching is looked at after arrived(), since a slot on changed() may have
                // called stop().
                if (m_watching && read.exists) watchTrash(read.folder, generation);
            }));
}

void TrashReader::arrived(const TrashRead& read) {
    // A Trash that exists but is empty is stored with no items, replacing what it held before.
    if (read.exists || !read.items.isEmpty())
        m_read.insert(read.folder, read.items);
    else
        m_read.remove(read.folder);
    emit changed();
}

// Its entries written or removed, by this program or another: that Trash
// is read again; the Trash itself gone: all of them.
void TrashReader::watchTrash(const QByteArray& folder, quint64 generation) {
    auto* w = new FolderWatcher(this);
    m_watchers.append(w);
    connect(w, &FolderWatcher::changed, this, [this, folder, generation] {
        if (generation != m_generation) return;
        // Reads this one Trash only and leaves m_waiting alone, so complete() stays as it was.
        m_jobs.append(runJob(
            folder, this, [folder] { return readOne(folder); },
            [this, generation](const TrashRead& again) {
                if (generation == m_generation) arrived(again);
            }));
    });
    // Goes through the timer to readAll(), which drops this watcher and sets up new ones.
    connect(w, &FolderWatcher::gone, &m_again, qOverload<>(&QTimer::start));
    w->watch(joinPath(folder, "info"));
}

TrashItems TrashReader::items() const {
    TrashItems all;
    QSet<QByteArray> seen; // a disk mounted twice shows its Trash once
    for (auto it = m_read.constBegin(); it != m_read.constEnd(); ++it)
        for (const TrashItem& item : it.value()) {
            // The zero bytes keep the parts apart, so that "ab" + "c" and "a" + "bc" make
            // different keys. Of equal items the one in the first folder by key order stays.
            const QByteArray key =
                item.originalPath + '\0' + item.deletionDate + '\0' + fileName(item.file);
            if (seen.contains(key)) continue;
            seen.insert(key);
            all.append(item);
        }
    // Sorted after merging, since the map yields the items Trash by Trash.
    sortTrash(all);
    return all;
}

} // namespace shell
