#pragma once
// The Trash as a place of the namespace: the items of every Trash the
// freedesktop rules define (the home Trash and each disk's
// $topdir/.Trash/$uid and $topdir/.Trash-$uid), under their original names,
// read and watched off the UI thread, each Trash on its own disk's jobs; the
// way back out (restored where they came from, or removed for good) goes
// through the file operation core.
#include "fileops/fileops.h"
#include "shell/jobs.h"
#include "shell/rows.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

namespace shell {

class FolderWatcher;
struct TrashRead;

struct TrashItem {
    QByteArray file;         // …/files/NAME, where it lies
    QByteArray info;         // …/info/NAME.trashinfo
    QByteArray originalPath; // where it came from
    QByteArray deletionDate; // as written: yyyy-MM-ddThh:mm:ss
    qint64 size = 0;
    qint64 mtime = 0;        // ms since the epoch
    quint32 mode = 0;        // st_mode of the item itself
    QByteArray name() const; // the original name's bytes
    bool operator==(const TrashItem&) const = default;
};
using TrashItems = QList<TrashItem>;

// The Trash folders there may be, from the mount table alone (no disk is
// asked): the home Trash first, then each disk's two.
QList<QByteArray> trashFolders();

// The items of one Trash folder that have their entry; none where there is
// no such Trash.
TrashItems readTrash(const QByteArray& trashFolder);

// In name order of their original names.
void sortTrash(TrashItems& items);
// The list's rows for them: their original names, their sizes, times, modes.
Rows trashRows(const TrashItems& items);

// The item back at its original path, never replacing anything: where the
// name is taken there, with the first free number after it; the folders on
// the way made again where they are gone. The message names the item and
// says why when it failed.
struct RestoreOutcome {
    int error = 0;
    QString message;
    QByteArray restoredPath;
    explicit operator bool() const { return error == 0; }
};
RestoreOutcome restoreItem(const TrashItem& item, const fileops::Options& options = {});

// Removed for good with its entry; the message says why when it failed.
QString removeItem(const TrashItem& item, const fileops::Options& options = {});

// The place's items, kept up to date while it is watched: each Trash is
// read as a job of its disk and changed() comes after each answer (a slow
// disk's items come later); a Trash's entries written or removed by anyone,
// a disk mounted or unmounted, read them again.
class TrashReader : public QObject {
    Q_OBJECT
public:
    explicit TrashReader(QObject* parent = nullptr);
    ~TrashReader() override;

    // Reads every Trash afresh; with `watch`, keeps them watched until stop().
    void start(bool watch);
    // Reads every Trash again, what was read of each kept until its answer:
    // a list showing them does not empty for a moment.
    void readAgain() { readAll(); }
    void stop();
    // What has come so far, in name order.
    TrashItems items() const;
    // Every Trash has answered.
    bool complete() const { return m_waiting == 0; }

signals:
    void changed();

private:
    void readAll();
    void dropReads();
    void arrived(const TrashRead& read);
    void watchTrash(const QByteArray& folder, quint64 generation);

    QMap<QByteArray, TrashItems> m_read; // by Trash folder
    QList<Job> m_jobs;
    QList<FolderWatcher*> m_watchers; // of each Trash's entries
    QList<QObject*> m_lasting;        // of the home Trash's folder and of the disks
    QTimer m_again;
    int m_waiting = 0;
    quint64 m_generation = 0;
    bool m_watching = false;
};

} // namespace shell
