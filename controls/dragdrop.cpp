/*
 * Carries files out of the views and takes drops onto them. DragStarter watches a view's viewport
 * and, once a press on an item has moved far enough, asks its callback for the paths and runs
 * dragFiles, which returns when the drag is over. On the receiving side DropReader reads the paths
 * in enter, settles an action in answer and plans once more in drop. enter has to come first:
 * answer refuses everything while no paths are held.
 */
#include "controls/dragdrop.h"
#include "shell/clipboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace controls {

std::unique_ptr<QMimeData> dragData(const QList<QByteArray>& paths) {
    return shell::encodeFiles({paths, false});
}

Qt::DropActions dragActions(const QList<QByteArray>& paths) {
    Qt::DropActions out = Qt::CopyAction;
    // One item that is not movable takes the move away from the whole drag.
    if (std::all_of(paths.begin(), paths.end(), shell::movable)) out |= Qt::MoveAction;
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
        // The plan is kept while the pointer stays over one folder; the action below is still
        // worked out at each event, as the keys may change.
        if (folder != m_folder) {
            m_plan = shell::planDrop(m_paths, folder);
            m_folder = folder;
        }
        // A copy, so that this event's keys and offers do not stay in the kept plan.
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
    // With no folder remembered, answer cannot reuse the plan made during the moves.
    m_folder.clear(); // planned again
    FileDrop out = answer(event, folder);
    out.source = event->source();
    leave();
    return out;
}

void DropReader::leave() {
    m_paths.clear();
    m_folder.clear();
    m_plan = {};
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
