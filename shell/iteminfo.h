#pragma once
// What the properties window shows of an item, and the counting of a
// folder's content off the UI thread.
#include "shell/jobs.h"
#include <QByteArray>
#include <QObject>
#include <QString>

namespace shell {

struct ItemInfo {
    bool ok = false; // false: the item could not be read (error says why)
    int error = 0;
    QString name;        // display name
    QString type;        // MIME description ("папка" for a folder): typeText()
    QString location;    // display path of the folder holding it
    bool folder = false; // a folder itself (not a link to one)
    bool link = false;
    QString linkTarget; // display form of where a link points
    qint64 size = 0;    // bytes (of a link: of the link itself)
    qint64 mtime = 0;   // ms since the epoch
    qint64 atime = 0;
    quint32 mode = 0; // st_mode
    uint uid = 0;
    uint gid = 0;
    QString owner; // user name, or the number when it has none
    QString group;
};

// Reads an item without following a link (the link's own figures); all but
// its type, which the table of types gives on the UI thread (typeText).
ItemInfo itemInfo(const QByteArray& path);
// The description of an item's type. UI thread.
QString typeText(const ItemInfo& info);

// "1536 байт (1,5 КБ)": the exact count, and the size as the list shows it.
QString sizeText(qint64 bytes);
// "rwxr-xr-x" (with s/S/t/T for the special bits).
QString permissionText(quint32 mode);
// "755", or four digits with the special bits ("1777").
QString octalText(quint32 mode);
// Local "dd.MM.yyyy HH:mm:ss".
QString dateTimeText(qint64 msSinceEpoch);

// Counts what a folder holds (all levels, links not followed, not into other
// file systems) as a job, reporting as it goes.
class FolderCounter : public QObject {
    Q_OBJECT
public:
    explicit FolderCounter(QObject* parent = nullptr);
    ~FolderCounter() override; // stops the count; never waits for it

    void start(const QByteArray& path);
    void stop();

signals:
    // Totals so far; `done` on the last report.
    void counted(qint64 bytes, qint64 files, qint64 folders, bool done);

private:
    Job m_job;
};

} // namespace shell
