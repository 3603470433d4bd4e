#include "shell/drop.h"
#include "shell/jobs.h"
#include "shell/paths.h"
#include "shell/places.h"

#include <sys/stat.h>
#include <unistd.h>

namespace shell {

Qt::DropAction dropAction(const DropCase& c) {
    if (c.spot != DropSpot::Elsewhere) return Qt::IgnoreAction;
    Qt::DropAction want;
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
    return c.movable && (c.offered & Qt::MoveAction) ? Qt::MoveAction : Qt::IgnoreAction;
}

namespace {

// movable() for an item already looked at, whose folder's real path is known.
bool movableAt(const QByteArray& path, const struct stat& st, const QByteArray& realParent) {
    const QByteArray parent = parentPath(path);
    struct stat up;
    if (parent.isEmpty() || ::stat(parent.constData(), &up) != 0) return false;
    // The root of a file system (a mount point) stays where it is mounted.
    if (S_ISDIR(st.st_mode) && st.st_dev != up.st_dev) return false;
    const QByteArray real = joinPath(realParent, fileName(path));
    if (real == realPath(homePath()) || real == realPath(desktopPath())) return false;
    if (::access(parent.constData(), W_OK | X_OK) != 0) return false;
    const uid_t me = ::geteuid();
    if ((up.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && up.st_uid != me) return false;
    return true;
}

} // namespace

bool movable(const QByteArray& path) {
    offUiThread("movable");
    const QByteArray parent = parentPath(path);
    struct stat st;
    if (parent.isEmpty() || ::lstat(path.constData(), &st) != 0) return false;
    return movableAt(path, st, realPath(parent));
}

DropPlan planDrop(const QList<QByteArray>& items, const QByteArray& folder) {
    offUiThread("planDrop");
    DropPlan plan;
    const QByteArray into = realPath(folder);
    struct stat at;
    if (into.isEmpty() || ::stat(into.constData(), &at) != 0 || !S_ISDIR(at.st_mode)) return plan;
    bool ownFolder = false;
    for (const QByteArray& item : items) {
        const QByteArray name = fileName(item);
        const QByteArray from = realPath(parentPath(item));
        struct stat st;
        if (name.isEmpty() || from.isEmpty() || ::lstat(item.constData(), &st) != 0) {
            // Gone meanwhile: the paste says so by name.
            plan.items.append(item);
            continue;
        }
        const QByteArray self = joinPath(from, name);
        if (self == into || (S_ISDIR(st.st_mode) && isUnder(into, self))) {
            plan.how.spot = self == into ? DropSpot::Itself : DropSpot::BelowItself;
            plan.items.clear();
            return plan;
        }
        if (from == into) {
            ownFolder = true;
            continue;
        }
        plan.items.append(item);
        plan.how.sameFileSystem = plan.how.sameFileSystem && st.st_dev == at.st_dev;
        plan.how.movable = plan.how.movable && movableAt(item, st, from);
    }
    if (plan.items.isEmpty() && ownFolder) plan.how.spot = DropSpot::OwnFolder;
    return plan;
}

} // namespace shell
