/*
 * Turns paths into trashed or permanently removed items, and reads Trash entries back. Both
 * operations stay off the UI thread, refuse what fixedReason() names before touching anything, and
 * leave the disk work to fileops, wording its error codes for the user. A move hands the core two
 * callbacks, one for the entry's text and one for candidate names, so the core decides when each
 * is needed. readTrashInfo() undoes the escaping that moveToTrash() applies.
 */
#include "shell/trash.h"
#include "shell/clipboard.h"
#include "shell/drop.h"
#include "shell/failures.h"
#include "shell/jobs.h"
#include "shell/naming.h"
#include "shell/paths.h"

#include "fileops/fileops.h"

#include <QDateTime>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// Ten bytes without the terminating zero, so names in the Trash get at most 255 - 10 = 245 bytes.
constexpr char kInfoSuffix[] = ".trashinfo";
// A name in the Trash leaves room for its info file's suffix.
constexpr qsizetype kTrashNameMax = 255 - qsizetype(sizeof kInfoSuffix - 1);
// How many numbered names a collision may try.
constexpr int kTries = 10000;

TrashOutcome failed(int error, const QString& name) {
    TrashOutcome out;
    out.error = error;
    // IntoItself is the core's own code and gets its own wording: the folder holds the Trash, as
    // ~/.local does by default.
    const QString reason = error == fileops::IntoItself ? QStringLiteral("в ней лежит сама корзина")
                                                        : reasonText(error);
    out.message = failureText(Failed::Trash, name, reason);
    return out;
}

} // namespace

DeleteOutcome deleteForGood(const QByteArray& path, const fileops::Options& options) {
    offUiThread("deleteForGood");
    const QByteArray item = itemPath(path);
    const QByteArray name = fileName(item);
    // A path without a last component is shown whole, so the message never names an empty string.
    const QString shown = decodeName(name.isEmpty() ? path : name);
    DeleteOutcome out;
    if (const QString fixed = fixedReason(item); !fixed.isEmpty()) {
        out.error = EPERM;
        out.message = failureText(Failed::Deletable, shown, fixed);
        return out;
    }
    const fileops::Result r = fileops::removeAll(item.toStdString(), options);
    out.error = r.error;
    // Success and a stop by the user both return without a message; only `error` tells them apart.
    if (r || r.error == ECANCELED) return out;
    const QString reason =
        r.error == EXDEV ? QStringLiteral("там подключён другой диск") : reasonText(r.error);
    // `where` is set when something inside the item could not go; the message then names both.
    out.message = r.where.empty()
                      ? failureText(Failed::Delete, shown, reason)
                      : failureText(Failed::DeleteInPart, shown,
                                    decodeName(QByteArray::fromStdString(r.where)), reason);
    return out;
}

QByteArray homeTrashPath() {
    QByteArray data = qgetenv("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME is ignored, so the Trash never depends on the working
    // directory.
    if (!data.startsWith('/')) data = qgetenv("HOME") + "/.local/share";
    return joinPath(data, "Trash");
}

bool inTrash(const QByteArray& path) {
    const QByteArray home = homeTrashPath();
    if (path == home || path.startsWith(home + '/')) return true;
    const QByteArray uid = QByteArray::number(::getuid());
    for (const QByteArray& own : {"/.Trash/" + uid, "/.Trash-" + uid}) {
        // The match must end at a slash or at the path's end: for uid 100, /mnt/.Trash-1000/files
        // does not count.
        const qsizetype at = path.indexOf(own);
        if (at >= 0 && (path.size() == at + own.size() || path.at(at + own.size()) == '/'))
            return true;
    }
    return false;
}

TrashOutcome moveToTrash(const QByteArray& path, const fileops::Options& options) {
    offUiThread("moveToTrash");
    const QByteArray item = itemPath(path);
    const QByteArray name = fileName(item);
    const QString shown = decodeName(name.isEmpty() ? path : name);
    if (const QString fixed = fixedReason(item); !fixed.isEmpty()) {
        TrashOutcome out;
        out.error = EPERM;
        out.message = failureText(Failed::Trashable, shown, fixed);
        return out;
    }
    struct stat st;
    // lstat, so a link to a folder is not taken for a folder. If it fails, the flag is false and
    // the move itself reports the error.
    const bool folder = ::lstat(item.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    const QByteArray date =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    fileops::TrashRequest request;
    request.path = item.toStdString();
    request.homeTrash = homeTrashPath().toStdString();
    // Both callbacks capture locals by reference, so `request` must not outlive this call. The
    // date is taken once, before any name is tried.
    request.info = [&](const std::string& recorded) {
        const QByteArray entry =
            "[Trash Info]\nPath=" + escapePath(QByteArray::fromStdString(recorded)) +
            "\nDeletionDate=" + date + "\n";
        return entry.toStdString();
    };
    request.name = [&](int n) {
        return n > kTries ? std::string()
                          : numberedName(name, n, folder, kTrashNameMax).toStdString();
    };
    fileops::Trashed trashed;
    if (const fileops::Result r = fileops::moveToTrash(request, trashed, options); !r) {
        if (r.error != ECANCELED) return failed(r.error, shown);
        TrashOutcome out;
        out.error = ECANCELED;
        return out;
    }
    TrashOutcome out;
    out.trashedPath = QByteArray::fromStdString(trashed.file);
    out.infoPath = QByteArray::fromStdString(trashed.info);
    return out;
}

std::optional<TrashEntry> readTrashInfo(const QByteArray& infoFile) {
    const int fd = ::open(infoFile.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray text;
    char buf[4096];
    // An interrupted read is repeated; any other error ends the loop and what came so far is
    // parsed. The size is checked before appending, so the text stops at 65536 + 4096 bytes at
    // most.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() > 65536) break;
        text.append(buf, n);
    }
    ::close(fd);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "[Trash Info]") return std::nullopt;
    TrashEntry entry;
    for (const QByteArray& line : lines) {
        if (line.startsWith("Path=")) entry.originalPath = unescapePath(line.mid(5));
        if (line.startsWith("DeletionDate=")) entry.deletionDate = line.mid(13);
    }
    if (entry.originalPath.isEmpty()) return std::nullopt;
    if (!entry.originalPath.startsWith('/')) {
        // …/TOPDIR/.Trash-uid/info/x or …/TOPDIR/.Trash/uid/info/x
        QByteArray trashDir = parentPath(parentPath(infoFile));
        // For /mnt/usb/.Trash-1000/info/a.trashinfo, `top` is /mnt/usb, and Path=docs/a becomes
        // /mnt/usb/docs/a. With .Trash/1000 the first step gives /mnt/usb/.Trash, hence one more
        // step up.
        QByteArray top = parentPath(trashDir);
        if (fileName(top) == ".Trash") top = parentPath(top);
        entry.originalPath = joinPath(top, entry.originalPath);
    }
    return entry;
}

} // namespace shell
