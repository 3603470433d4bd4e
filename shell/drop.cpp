/*
 * Decides what a drag and drop of files will do. planDrop() looks at the disk, off the UI thread,
 * and records where the items lie relative to the target, whether they share its file system and
 * whether they can be moved. dropAction() then picks copy, move or nothing from those facts and
 * the keys held, without touching the disk. Paths are first normalised by itemPath(), since the
 * later checks compare them as plain bytes. fixedReason() names the folders that must stay where
 * they are, and the movability checks build on it.
 */
#include "shell/drop.h"
#include "shell/jobs.h"
#include "shell/paths.h"
#include "shell/places.h"
#include "shell/trash.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace shell {

Qt::DropAction dropAction(const DropCase& c) {
    if (c.spot != DropSpot::Elsewhere) return Qt::IgnoreAction;
    Qt::DropAction want;
    // For a drag from outside, the action it asks for decides and the keys are not consulted.
    // Otherwise Ctrl wins over Shift, and with neither key the files move within a file system and
    // are copied across two.
    if (c.outside)
        want = c.asked == Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction;
    else if (c.keys & Qt::ControlModifier)
        want = Qt::CopyAction;
    else if (c.keys & Qt::ShiftModifier)
        want = Qt::MoveAction;
    else
        want = c.sameFileSystem ? Qt::MoveAction : Qt::CopyAction;
    if (want == Qt::MoveAction && !c.movable) want = Qt::CopyAction;
    if (c.offered & want) return want;
    // The one the drag does not allow gives way to the other, where that is safe.
    if (want == Qt::MoveAction)
        return c.offered & Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction;
    // Reached when a copy is wanted but not offered. An item that cannot be moved gets no action
    // here, even if the drag offers a move.
    return c.movable && (c.offered & Qt::MoveAction) ? Qt::MoveAction : Qt::IgnoreAction;
}

// Resolves links in the parent but not in the last part, so a link stays the item itself and not
// its target: "/a/link/" becomes "link" in the real path of "/a". A last part of "." or ".." names
// no entry of its own, so there the whole path is resolved. What cannot be resolved is returned
// without its trailing slashes.
QByteArray itemPath(const QByteArray& path) {
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const QByteArray name = fileName(p);
    if (name.isEmpty() || name == "." || name == "..") {
        const QByteArray real = realPath(p);
        return real.isEmpty() ? p : real;
    }
    const QByteArray parent = realPath(parentPath(p));
    return parent.isEmpty() ? p : joinPath(parent, name);
}

namespace {

// Compares the real folder, so a home or desktop reached through a link is still found inside the
// item.
bool holds(const QByteArray& item, const QByteArray& folder) {
    const QByteArray real = realPath(folder);
    return !real.isEmpty() && isUnder(real, item);
}

// The folders of the Trash: the home one's, and a top folder's .Trash,
// .Trash/$uid and .Trash-$uid with theirs.
bool trashFolder(const QByteArray& item, const struct stat& st, const struct stat& up) {
    const QByteArray home = realPath(homeTrashPath());
    for (const char* inside : {"", "/files", "/info"})
        if (!home.isEmpty() && item == home + inside) return true;
    if (!S_ISDIR(st.st_mode)) return false;
    QByteArray at = item;
    const QByteArray name = fileName(at);
    // Steps up from the inner folders to the Trash itself: "/media/usb/.Trash-1000/files" is
    // judged as "/media/usb/.Trash-1000", whose top folder is "/media/usb".
    if (name == "files" || name == "info") at = parentPath(at);
    const QByteArray parent = parentPath(at);
    const QByteArray own = fileName(at);
    const auto digits = [](QByteArrayView s) {
        return !s.isEmpty() &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const bool topTrash =
        own == ".Trash" || (own.startsWith(".Trash-") && digits(QByteArrayView(own).sliced(7)));
    const bool userTrash = fileName(parent) == ".Trash" && digits(own);
    const QByteArray top = userTrash ? parentPath(parent) : parent;
    // Only directly in the top folder of a file system.
    struct stat t, above;
    if (!(topTrash || userTrash) || ::stat(top.constData(), &t) != 0) return false;
    const QByteArray topUp = parentPath(top);
    // The top must share the device of the item's parent and be "/" or differ in device from its
    // own parent. A folder merely named ".Trash-1000" deep inside a disk is therefore an ordinary
    // one.
    return t.st_dev == up.st_dev &&
           (top == "/" || (::stat(topUp.constData(), &above) == 0 && above.st_dev != t.st_dev));
}

// movable() for an item already looked at.
bool movableAt(const QByteArray& item, const struct stat& st) {
    if (!fixedReason(item).isEmpty()) return false;
    const QByteArray parent = parentPath(item);
    struct stat up;
    if (::stat(parent.constData(), &up) != 0) return false;
    // Moving an entry away changes its parent folder, so the rights that count are those on the
    // parent, not on the item.
    if (::access(parent.constData(), W_OK | X_OK) != 0) return false;
    const uid_t me = ::geteuid();
    // In a sticky folder such as /tmp, write access is not enough: only the item's owner, the
    // folder's owner or root may remove an entry.
    if ((up.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && up.st_uid != me) return false;
    return true;
}

} // namespace

QString fixedReason(const QByteArray& item) {
    const QByteArray parent = parentPath(item);
    struct stat st, up;
    if (item == "/" || parent.isEmpty()) return QStringLiteral("это корень файловой системы");
    // lstat() keeps a link to the home folder from being taken for the folder itself. An empty
    // result also covers items that cannot be examined, so it does not prove that an item exists.
    if (::lstat(item.constData(), &st) != 0 || ::stat(parent.constData(), &up) != 0) return {};
    // A mounted disk's root differs in device from its parent.
    if (S_ISDIR(st.st_mode) && (st.st_dev != up.st_dev || st.st_ino == up.st_ino))
        return QStringLiteral("это корневая папка диска");
    if (!S_ISDIR(st.st_mode)) return {};
    if (holds(item, homePath()))
        return item == realPath(homePath()) ? QStringLiteral("это домашняя папка")
                                            : QStringLiteral("в ней лежит домашняя папка");
    if (holds(item, desktopPath()))
        return item == realPath(desktopPath()) ? QStringLiteral("это папка рабочего стола")
                                               : QStringLiteral("в ней лежит папка рабочего стола");
    if (trashFolder(item, st, up)) return QStringLiteral("это папка корзины");
    return {};
}

bool movable(const QByteArray& path) {
    offUiThread("movable");
    const QByteArray item = itemPath(path);
    struct stat st;
    if (parentPath(item).isEmpty() || ::lstat(item.constData(), &st) != 0) return false;
    return movableAt(item, st);
}

DropPlan planDrop(const QList<QByteArray>& items, const QByteArray& folder) {
    offUiThread("planDrop");
    DropPlan plan;
    const QByteArray into = realPath(folder);
    struct stat at;
    if (into.isEmpty() || ::stat(into.constData(), &at) != 0 || !S_ISDIR(at.st_mode)) return plan;
    bool ownFolder = false;
    for (const QByteArray& path : items) {
        const QByteArray self = itemPath(path);
        struct stat st;
        if (fileName(self).isEmpty() || ::lstat(self.constData(), &st) != 0) {
            // Gone meanwhile: the paste says so by name.
            plan.items.append(path);
            continue;
        }
        // One such item refuses the whole drop: the list is emptied, including items already
        // accepted. A link to a folder above the target is not a directory here and passes.
        if (self == into || (S_ISDIR(st.st_mode) && isUnder(into, self))) {
            plan.how.spot = self == into ? DropSpot::Itself : DropSpot::BelowItself;
            plan.items.clear();
            return plan;
        }
        // Items already in the target are left out. Dropping /a/x and /b/y on /a plans only /b/y;
        // the spot becomes OwnFolder only when nothing else remains.
        if (parentPath(self) == into) {
            ownFolder = true;
            continue;
        }
        plan.items.append(self);
        // Both facts hold for the drop as a whole: a single item on another file system, or one
        // that cannot be moved, turns the flag false for all of them.
        plan.how.sameFileSystem = plan.how.sameFileSystem && st.st_dev == at.st_dev;
        plan.how.movable = plan.how.movable && movableAt(self, st);
    }
    if (plan.items.isEmpty() && ownFolder) plan.how.spot = DropSpot::OwnFolder;
    return plan;
}

} // namespace shell
