#include "controls/dragdrop.h"
#include "shell/clipboard.h"
#include "shell/jobs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace controls {

namespace {

// How long a drag waits for a disk to say what a drop would do.
constexpr std::chrono::milliseconds PlanBudget(30);

} // namespace

std::unique_ptr<QMimeData> dragData(const QList<QByteArray>& paths) {
    return shell::encodeFiles({paths, false});
}

Qt::DropActions dragActions(const QList<QByteArray>& paths) {
    Qt::DropActions out = Qt::CopyAction;
    // A disk that does not answer at once: a copy only.
    const bool movable =
        !paths.isEmpty() &&
        shell::runJobWithin(
            paths.first(), qApp, PlanBudget,
            [paths] { return std::all_of(paths.begin(), paths.end(), shell::movable); },
            [](bool) {})
            .value_or(false);
    if (movable) out |= Qt::MoveAction;
    return out;
}

Qt::DropAction dragFiles(QWidget* source, const QList<QByteArray>& paths, const QIcon& icon) {
    if (paths.isEmpty()) return Qt::IgnoreAction;
    auto* drag = new QDrag(source); // deleted by Qt once the drag is over
    drag->setMimeData(dragData(paths).release());
    constexpr int Size = 32;
    const QPixmap picture = icon.pixmap(QSize(Size, Size), source->devicePixelRatioF());
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(Size / 2, Size / 2));
    }
    // Without keys another program is offered a copy; ours choose for themselves.
    return drag->exec(dragActions(paths), Qt::CopyAction);
}

void DropReader::enter(QDragEnterEvent* event) {
    leave();
    m_paths = shell::decodeUriFiles(event->mimeData()).paths;
    if (m_paths.isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

FileDrop DropReader::answer(QDropEvent* event, const QByteArray& folder) {
    FileDrop out;
    out.folder = folder;
    if (!folder.isEmpty() && !m_paths.isEmpty()) {
        if (folder != m_folder) plan(folder);
    }
    if (folder == m_folder && !folder.isEmpty() && !m_paths.isEmpty()) {
        shell::DropCase how = m_plan.how;
        how.outside = event->source() == nullptr;
        how.keys = event->modifiers();
        how.asked = event->proposedAction();
        how.offered = event->possibleActions();
        if (!m_plan.items.isEmpty()) {
            out.items = m_plan.items;
            out.action = shell::dropAction(how);
        }
    }
    if (out.action == Qt::IgnoreAction) {
        event->ignore();
    } else {
        event->setDropAction(out.action);
        event->accept();
    }
    return out;
}

FileDrop DropReader::drop(QDropEvent* event, const QByteArray& folder) {
    m_folder.clear(); // planned again
    m_asked.reset();
    FileDrop out = answer(event, folder);
    out.source = event->source();
    leave();
    return out;
}

// What a drop onto `folder` would do, asked of the disks as a job: at once
// when they answer within a short wait, else the drop is refused until a
// later move finds the answer come.
void DropReader::plan(const QByteArray& folder) {
    if (m_asked && m_asked->folder == folder) {
        if (!m_asked->plan) return; // still asking
        m_plan = *m_asked->plan;
        m_folder = folder;
        return;
    }
    auto asked = std::make_shared<Asked>();
    asked->folder = folder;
    m_asked = asked;
    const std::optional<shell::DropPlan> now = shell::runJobWithin(
        folder, qApp, PlanBudget,
        [paths = m_paths, folder] { return shell::planDrop(paths, folder); },
        [asked](const shell::DropPlan& p) { asked->plan = p; });
    if (!now) return;
    asked->plan = now;
    m_plan = *now;
    m_folder = folder;
}

void DropReader::leave() {
    m_paths.clear();
    m_folder.clear();
    m_plan = {};
    m_asked.reset();
}

DragStarter::DragStarter(QAbstractItemView* view, Paths paths)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_paths(std::move(paths)) {
    m_viewport->installEventFilter(this);
}

bool DragStarter::eventFilter(QObject* watched, QEvent* event) {
    // Compared by the pointer kept: the viewport also has events while the
    // view is being destroyed.
    if (watched != m_viewport) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QModelIndex item = m_view->indexAt(at);
        // On the item itself: a tree's expand button is not part of it.
        const bool onItem = mouse->button() == Qt::LeftButton && item.isValid() &&
                            m_view->visualRect(item).contains(at);
        // Persistent, so it turns invalid if the row is removed before the drag starts.
        m_item = onItem ? QPersistentModelIndex(item.siblingAtColumn(0)) : QPersistentModelIndex();
        m_from = at;
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_item.isValid() || !(mouse->buttons() & Qt::LeftButton)) return false;
        // With a start distance of 10, a move by (4, 5) counts 9 and is swallowed, while (6, 4)
        // counts 10 and starts the drag.
        if ((mouse->position().toPoint() - m_from).manhattanLength() <
            QApplication::startDragDistance())
            return true;
        const QModelIndex item = m_item;
        // Cleared before the drag runs its own event loop, so that later moves cannot start a
        // second one from the same press.
        m_item = QPersistentModelIndex();
        dragFiles(m_view, m_paths(item), item.data(Qt::DecorationRole).value<QIcon>());
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_item = QPersistentModelIndex();
        return false;
    default:
        return false;
    }
}

} // namespace controls
