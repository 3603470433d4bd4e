#include "controls/foldertree.h"
#include "controls/busycursor.h"
#include "controls/foldertreemodel.h"
#include "controls/placeicons.h"
#include "controls/renaming.h"
#include "shell/subfolders.h"
#include "shell/volumes.h"
#include "shell/watcher.h"
#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace controls {

namespace {

// Hides the selection highlight while the tree has no focus.
class TreeDelegate : public NameDelegate {
public:
    explicit TreeDelegate(QObject* parent) : NameDelegate(true, parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        const QWidget* view = parent() ? static_cast<const QWidget*>(parent()) : nullptr;
        if (view && !view->hasFocus())
            opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        NameDelegate::paint(painter, opt, index);
    }
};

} // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent) {
    m_model = new FolderTreeModel(this);
    m_watcher = new shell::FolderWatcher(this);
    m_volumes = new shell::VolumeWatcher(this);
    setModel(m_model);
    setItemDelegate(new TreeDelegate(this));
    setHeaderHidden(true);
    // The one column fills the view, so the header's minimum never applies;
    // a minimum of its own keeps it from measuring a font while the window
    // is made (selecting the top node asks for the column's width).
    header()->setMinimumSectionSize(0);
    setRootIsDecorated(false); // the desktop alone at the top, without lines
    setIndentation(19);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setExpandsOnDoubleClick(true);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    setPalette(pal);

    m_model->mount = [this](const shell::Place& volume) { mountVolume(volume); };
    m_model->followRename = [this](const QModelIndex& node, const QByteArray& newPath) {
        followRename(node, newPath);
    };
    m_model->expanded = [this](const QModelIndex& node) { return isExpanded(node); };
    m_model->arrived = [this](const QModelIndex& node) { onArrived(node); };
    // Over the tree only: the rest of the window goes on working meanwhile.
    m_model->busy = [this](bool on) {
        if (on)
            viewport()->setCursor(Qt::WaitCursor);
        else
            viewport()->unsetCursor();
    };
    connect(m_watcher, &shell::FolderWatcher::changed, this, &FolderTree::onWatchedChanged);
    connect(m_watcher, &shell::FolderWatcher::gone, this, &FolderTree::onWatchedGone);
    connect(m_volumes, &shell::VolumeWatcher::changed, this, &FolderTree::onVolumesChanged);
    connect(m_volumes, &shell::VolumeWatcher::mountRemoved, this, &FolderTree::onMountRemoved);

    // Read a node when it opens, not only when the view next lays itself out.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (m_model->canFetchMore(index)) m_model->fetchMore(index);
    });
    const QModelIndex top = m_model->index(0, 0);
    m_model->deferRead(top);
    expand(top);
    selectQuietly(top);

    viewport()->setAcceptDrops(true);
    new controls::DragStarter(this, [this](const QModelIndex& node) {
        const shell::Place place = placeAt(node);
        return place.hasPath() ? QList<QByteArray>{place.path} : QList<QByteArray>{};
    });
    m_dropOpen = new QTimer(this);
    m_dropOpen->setSingleShot(true);
    m_dropOpen->setInterval(700);
    connect(m_dropOpen, &QTimer::timeout, this, [this] {
        if (m_dropNode.isValid()) expand(m_dropNode);
    });
}

FolderTree::~FolderTree() = default;

void FolderTree::setWatching(bool on) {
    m_watching = on;
    watchSelected();
}

QModelIndex FolderTree::selectedNode() const {
    if (!selectionModel()) return {};
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

shell::Place FolderTree::placeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != m_model) return {};
    return m_model->node(index)->place;
}

shell::Place FolderTree::selectedPlace() const {
    return placeAt(selectedNode());
}

QModelIndex FolderTree::indexOf(const shell::Place& place) const {
    return m_model->find(place);
}

QByteArray FolderTree::selectedFolderPath() const {
    const QModelIndex sel = selectedNode();
    if (!sel.isValid()) return {};
    const shell::Place place = placeAt(sel);
    if (!place.hasPath()) return place.display.toUtf8();
    QByteArray path = place.path;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

void FolderTree::refreshNode(const QModelIndex& node) {
    if (!node.isValid()) return;
    const QPersistentModelIndex top(indexAt(QPoint(1, 1)));
    const QPersistentModelIndex sel(selectedNode());
    const bool hadSelection = sel.isValid();
    const shell::Place selPlace = placeAt(sel);
    ++m_quiet;
    m_refreshing = true;
    m_model->refresh(node);
    if (m_model->loading(node)) {
        // Its disk is slow to answer: the selection is looked at when it does.
        --m_quiet;
        m_refreshing = false;
        m_keep = selPlace;
        return;
    }
    // A branch read again in a new order has new nodes: the same folder
    // stays selected where it is still there.
    const QModelIndex again =
        sel.isValid() || !hadSelection ? QModelIndex() : m_model->find(selPlace);
    if (again.isValid()) selectQuietly(again);
    m_refreshing = false;
    --m_quiet;
    if (sel.isValid() || again.isValid()) {
        m_model->setOpen(selectedNode());
    } else {
        // The selected folder is gone: its nearest node still there takes over.
        selectQuietly(node);
        emit placeSelected(placeAt(node));
    }
    if (top.isValid()) scrollTo(top, QAbstractItemView::PositionAtTop);
}

void FolderTree::refreshSelected() {
    const QModelIndex sel = selectedNode();
    if (sel.isValid()) refreshNode(sel);
}

void FolderTree::showPlace(const shell::Place& place) {
    m_pending = {};
    const QModelIndex sel = selectedNode();
    if (sel.isValid() && shell::samePlace(placeAt(sel), place)) return;
    const shell::Places chain = shell::chainFor(place);
    QModelIndex at = m_model->index(0, 0);
    // Sent away because the selected folder went (the list saw it first):
    // its branch must not keep showing it.
    if (sel.isValid() && !shell::placeExists(placeAt(sel))) {
        QModelIndex up = sel.parent();
        while (up.isValid() && !shell::placeExists(placeAt(up)))
            up = up.parent();
        if (up.isValid()) {
            ++m_quiet;
            selectionModel()->clearSelection();
            m_model->refresh(up);
            --m_quiet;
        }
    }
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QModelIndex next = m_model->child(at, chain[i]);
        if (!next.isValid() && !m_model->loading(at)) {
            // Read before the folder appeared: read the branch again.
            ++m_quiet;
            m_model->refresh(at);
            --m_quiet;
            next = m_model->child(at, chain[i]);
        }
        if (!next.isValid()) {
            // A disk slow to answer: on down once it has.
            if (m_model->loading(at)) {
                m_pending = place;
                m_pendingTries = 3;
                expand(at);
            }
            break;
        }
        expand(at);
        at = next;
    }
    selectQuietly(at);
    scrollTo(at);
}

// A read that came after the short wait: the selection where it went, then
// on down to a place asked for meanwhile.
void FolderTree::onArrived(const QModelIndex& node) {
    const shell::Place keep = std::exchange(m_keep, {});
    if (!selectedNode().isValid() && !keep.display.isEmpty()) {
        const QModelIndex again = m_model->find(keep);
        if (again.isValid()) {
            selectQuietly(again);
        } else {
            // The selected folder is gone: its nearest node still there takes over.
            selectQuietly(node);
            emit placeSelected(placeAt(node));
        }
    }
    m_model->setOpen(selectedNode());
    if (m_pending.display.isEmpty() || m_pendingTries <= 0) return;
    const shell::Place pending = std::exchange(m_pending, {});
    const int tries = m_pendingTries - 1;
    showPlace(pending);
    if (!m_pending.display.isEmpty()) m_pendingTries = tries;
}

void FolderTree::showFolder(const QByteArray& path) {
    showPlace(shell::placeForPath(path));
}

bool FolderTree::selectFolder(const QByteArray& path) {
    showFolder(path);
    const QModelIndex now = selectedNode();
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(now, QItemSelectionModel::ClearAndSelect);
    return placeAt(now).path == path;
}

void FolderTree::selectQuietly(const QModelIndex& index) {
    ++m_quiet;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    --m_quiet;
}

void FolderTree::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    const QModelIndex sel = selectedNode();
    m_model->setOpen(sel);
    watchSelected();
    const shell::Place place = placeAt(sel);
    // A volume is mounted when it is chosen, not again when a branch read
    // again (a label read, another disk plugged in) puts the selection back.
    if (sel.isValid() && !m_refreshing && place.kind == shell::Place::Volume && !place.hasPath())
        mountVolume(place);
    if (!m_quiet && sel.isValid()) emit placeSelected(place);
}

void FolderTree::mountVolume(const shell::Place& volume) {
    if (volume.volume.isEmpty() || m_mounting == volume.volume) return;
    m_mounting = volume.volume;
    auto busy = std::make_shared<controls::BusyCursor>();
    shell::mountVolume(volume.volume, this, [this, busy](const QString& error) {
        m_mounting.clear();
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        onVolumesChanged();
    });
}

void FolderTree::onVolumesChanged() {
    const QModelIndex computer = m_model->find(shell::computer());
    if (!computer.isValid() || m_model->canFetchMore(computer)) return; // not read yet
    const shell::Place before = selectedPlace();
    refreshNode(computer);
    watchSelected();
    // The selected volume has just been mounted: show what it holds.
    const QModelIndex sel = selectedNode();
    const shell::Place after = placeAt(sel);
    if (sel.isValid() && after.kind == shell::Place::Volume && !before.hasPath() &&
        after.hasPath() && shell::samePlace(before, after)) {
        if (isExpanded(sel) && m_model->canFetchMore(sel)) m_model->fetchMore(sel);
        emit placeSelected(after);
    }
}

void FolderTree::onMountRemoved(const QByteArray& path) {
    const shell::Place sel = selectedPlace();
    if (!sel.hasPath() || !shell::isUnder(sel.path, path)) return;
    // The folder went with its file system: the computer takes over.
    const QModelIndex computer = m_model->find(shell::computer());
    selectQuietly(computer.isValid() ? computer : m_model->index(0, 0));
    emit placeSelected(placeAt(selectedNode()));
}

void FolderTree::watchSelected() {
    const shell::Place place = selectedPlace();
    const QModelIndex sel = selectedNode();
    m_watcher->watch(m_watching && sel.isValid() && place.hasPath() ? place.path : QByteArray());
}

void FolderTree::onWatchedChanged() {
    refreshSelected();
}

void FolderTree::onWatchedGone() {
    QModelIndex at = selectedNode();
    // Looked at one by one, each with a short wait for its disk.
    while (at.isValid() && !shell::placeExists(placeAt(at)))
        at = at.parent();
    if (!at.isValid()) at = m_model->index(0, 0);
    selectQuietly(at);
    refreshNode(at);
    emit placeSelected(placeAt(at));
}

void FolderTree::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex node = indexAt(event->pos());
    if (node.isValid()) emit contextMenuRequested(placeAt(node), event->globalPos());
    event->accept();
}

void FolderTree::followRename(const QModelIndex& node, const QByteArray& newPath) {
    const QByteArray was = placeAt(node).path;
    const shell::Place selected = selectedPlace();
    const QByteArray follow = selected.hasPath() && shell::isUnder(selected.path, was)
                                  ? newPath + selected.path.mid(was.size())
                                  : QByteArray();
    const QPersistentModelIndex parent(node.parent());
    // Once the editor has closed: the edited row may not go from under it.
    QMetaObject::invokeMethod(
        this,
        [this, parent, follow] {
            if (parent.isValid()) refreshNode(parent);
            // The selection goes along with the folder.
            if (!follow.isEmpty()) selectFolder(follow);
        },
        Qt::QueuedConnection);
}

// The highlight follows the focus, so both changes repaint every row.
void FolderTree::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void FolderTree::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

// ---- drag and drop ----

QByteArray FolderTree::dropFolder(const QModelIndex& node) const {
    const shell::Place place = placeAt(node);
    return place.hasPath() ? place.path : QByteArray();
}

void FolderTree::setDropNode(const QModelIndex& node) {
    if (QPersistentModelIndex(node) == m_dropNode) return;
    m_dropNode = node;
    if (node.isValid())
        m_dropOpen->start();
    else
        m_dropOpen->stop();
    viewport()->update();
}

void FolderTree::dragEnterEvent(QDragEnterEvent* event) {
    m_drops.enter(event);
}

void FolderTree::dragMoveEvent(QDragMoveEvent* event) {
    QTreeView::dragMoveEvent(event); // scrolls near the edges
    const QModelIndex node = indexAt(event->position().toPoint());
    const controls::FileDrop drop = m_drops.answer(event, dropFolder(node));
    setDropNode(drop.action == Qt::IgnoreAction ? QModelIndex() : node);
}

void FolderTree::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeView::dragLeaveEvent(event);
    m_drops.leave();
    setDropNode({});
}

void FolderTree::dropEvent(QDropEvent* event) {
    stopAutoScroll();
    setState(NoState);
    const QModelIndex node = indexAt(event->position().toPoint());
    const controls::FileDrop drop = m_drops.drop(event, dropFolder(node));
    setDropNode({});
    if (drop.action != Qt::IgnoreAction) emit filesDropped(drop, QPersistentModelIndex(node));
}

void FolderTree::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (!m_dropNode.isValid()) return;
    QPainter painter(viewport());
    QStyleOption option;
    option.initFrom(this);
    option.rect = visualRect(m_dropNode);
    style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
}

} // namespace controls
