#include "controls/shelltree.h"
#include "controls/busycursor.h"
#include "controls/renaming.h"
#include "controls/shellplace.h"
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

namespace {

struct TreeNode {
    shell::Place place;
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> kids;
    int row = 0;
    bool fetched = false;
    // Read, but its places come in only when its rows are first asked for.
    bool deferred = false;
    // Its disk has not answered yet: its places come when it does.
    bool loading = false;
    // Whether a folder not read yet holds sub-folders (asked off the UI thread).
    enum class Sub : quint8 { Unknown, Yes, No } sub = Sub::Unknown;
};

void renumber(TreeNode* n, size_t from = 0) {
    for (size_t i = from; i < n->kids.size(); ++i)
        n->kids[i]->row = int(i);
}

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

// The namespace below the desktop, one column, nodes read on first expansion.
class ShellTreeModel : public QAbstractItemModel {
public:
    explicit ShellTreeModel(QObject* parent) : QAbstractItemModel(parent) {
        m_root = std::make_unique<TreeNode>();
        m_root->fetched = true;
        auto top = std::make_unique<TreeNode>();
        top->place = shell::desktop();
        top->parent = m_root.get();
        m_root->kids.push_back(std::move(top));
        m_probe = new shell::SubfolderProbe(this);
        connect(m_probe, &shell::SubfolderProbe::answered, this,
                [this](const QByteArray& path, bool has) {
                    m_answers.insert(path, has);
                    if (!m_applyAnswers.isActive()) m_applyAnswers.start();
                });
        // Answers come in bursts (a branch of many folders): the view lays
        // itself out once for a burst.
        m_applyAnswers.setSingleShot(true);
        m_applyAnswers.setInterval(20);
        connect(&m_applyAnswers, &QTimer::timeout, this, &ShellTreeModel::applyAnswers);
    }

    TreeNode* node(const QModelIndex& index) const {
        return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : m_root.get();
    }
    QModelIndex indexOf(const TreeNode* n) const {
        if (!n || n == m_root.get()) return {};
        return createIndex(n->row, 0, const_cast<TreeNode*>(n));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        const TreeNode* p = settled(node(parent));
        if (column != 0 || row < 0 || row >= int(p->kids.size())) return {};
        return createIndex(row, 0, p->kids[size_t(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid()) return {};
        return indexOf(node(child)->parent);
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.column() > 0) return 0;
        return int(settled(node(parent))->kids.size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    // The header is hidden; a screen reader still names the column.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("Папки");
        return {};
    }
    // An expand button only where there is something to expand: the desktop
    // and the computer always have places, a volume not mounted may hold
    // anything, a folder once the probe found a sub-folder in it (a folder
    // whose disk does not answer has none).
    bool hasChildren(const QModelIndex& parent = {}) const override {
        const TreeNode* n = settled(node(parent));
        if (n->fetched) return !n->kids.empty() || n->loading;
        switch (n->place.kind) {
        case shell::Place::Desktop:
        case shell::Place::Computer:
            return true;
        case shell::Place::Volume:
            if (!n->place.hasPath()) return true;
            break;
        default:
            break;
        }
        return n->sub == TreeNode::Sub::Yes;
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return parent.isValid() && !node(parent)->fetched;
    }
    void fetchMore(const QModelIndex& parent) override {
        TreeNode* n = node(parent);
        if (n->fetched) return;
        if (n->place.kind == shell::Place::Volume && !n->place.hasPath()) {
            // Read once it is mounted.
            if (mount) mount(n->place);
            return;
        }
        n->fetched = true;
        const shell::Places places = readPlaces(n);
        if (n->loading) return; // its rows come when its disk answers
        if (places.isEmpty()) {
            // The view keeps the expand button it drew until it lays out again.
            QPersistentModelIndex p(parent);
            QTimer::singleShot(0, this, [this, p] {
                if (p.isValid()) {
                    emit layoutAboutToBeChanged({p});
                    emit layoutChanged({p});
                }
            });
            return;
        }
        beginInsertRows(parent, 0, int(places.size()) - 1);
        addKids(n, places);
        endInsertRows();
    }

    // A node to be read when its rows are first asked for, or at the latest
    // when the event loop runs: making a tree reads no folder. Until then no
    // view has seen its rows, so they come in without an insert.
    void deferRead(const QModelIndex& index) {
        TreeNode* n = node(index);
        if (n->fetched) return;
        n->fetched = true;
        n->deferred = true;
        QTimer::singleShot(0, this, [this] { settleAll(m_root.get()); });
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const TreeNode* n = node(index);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return n->place.display;
        case Qt::DecorationRole:
            return controls::placeIcon(n->place, n == m_open);
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!shell::isFixed(node(index)->place)) f |= Qt::ItemIsEditable;
        return f;
    }
    // A name typed in place.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
        const QString name = value.toString();
        if (name == node(index)->place.display) return false;
        const QPersistentModelIndex at(index);
        const QByteArray renamed = controls::renameInPlace(node(index)->place.path, name, this,
                                                           [this, at](const QByteArray& late) {
                                                               if (at.isValid() && followRename)
                                                                   followRename(at, late);
                                                           });
        if (renamed.isEmpty()) return false;
        if (followRename) followRename(index, renamed);
        return true;
    }

    // The view's part: mounting a volume opened before it is, and following
    // a folder renamed in place to its new path.
    std::function<void(const shell::Place& volume)> mount;
    std::function<void(const QModelIndex& node, const QByteArray& newPath)> followRename;

    void setOpen(const QModelIndex& index) {
        const TreeNode* n = index.isValid() ? node(index) : nullptr;
        if (n == m_open) return;
        const QModelIndex old = indexOf(m_open);
        m_open = n;
        if (old.isValid()) emit dataChanged(old, old, {Qt::DecorationRole});
        if (index.isValid()) emit dataChanged(index, index, {Qt::DecorationRole});
    }

    // Reads a node's sub-folders again and merges them in, so that nodes that
    // stay keep their indexes (selection, expansion, scroll position). Branches
    // `expanded` says are open are refreshed too; other read branches are
    // dropped, to be read again when opened.
    void refresh(const QModelIndex& index) {
        TreeNode* n = node(index);
        if (!n->fetched || n->loading) return;
        if (n->deferred) {
            settled(n); // read just now
            return;
        }
        const QPersistentModelIndex at(index);
        const std::optional<shell::Children> fresh = shell::childrenSoon(
            n->place, true, this, [this, at](const shell::Children& c) { arrive(at, c.places); });
        if (!fresh) {
            startLoading(n);
            return;
        }
        merge(index, fresh->places);
    }

    bool loading(const QModelIndex& index) const { return node(index)->loading; }

    // The view's part too: whether a node is expanded, hearing of a read that
    // came after the short wait, and the busy pointer while any has not.
    std::function<bool(const QModelIndex&)> expanded;
    std::function<void(const QModelIndex& node)> arrived;
    std::function<void(bool)> busy;

private:
    // Merges a node's places as read afresh.
    void merge(const QModelIndex& index, const shell::Places& fresh) {
        TreeNode* n = node(index);
        // Drop the nodes that are gone.
        for (int i = int(n->kids.size()) - 1; i >= 0; --i) {
            const shell::Place& old = n->kids[size_t(i)]->place;
            const bool stays = std::any_of(fresh.begin(), fresh.end(), [&](const shell::Place& p) {
                return shell::samePlace(p, old);
            });
            if (!stays) {
                if (m_open && isUnder(m_open, n->kids[size_t(i)].get())) m_open = nullptr;
                beginRemoveRows(index, i, i);
                n->kids.erase(n->kids.begin() + i);
                renumber(n, size_t(i));
                endRemoveRows();
            }
        }
        // What stays must be in the fresh order; a changed order is rare
        // (a renamed display), and then the branch is rebuilt.
        size_t at = 0;
        for (const shell::Place& p : fresh) {
            if (at < n->kids.size() && shell::samePlace(n->kids[at]->place, p)) ++at;
        }
        if (at != n->kids.size()) {
            if (m_open && m_open != n && isUnder(m_open, n)) m_open = nullptr;
            beginRemoveRows(index, 0, int(n->kids.size()) - 1);
            n->kids.clear();
            endRemoveRows();
        }
        // Insert the new ones in place, update the ones that stay.
        for (int i = 0; i < int(fresh.size()); ++i) {
            const shell::Place& p = fresh[i];
            if (size_t(i) < n->kids.size() && shell::samePlace(n->kids[size_t(i)]->place, p)) {
                TreeNode* k = n->kids[size_t(i)].get();
                if (!(k->place == p)) {
                    if (k->place.path != p.path) {
                        // A volume mounted or unmounted: what was read is not there.
                        if (m_open && m_open != k && isUnder(m_open, k)) m_open = nullptr;
                        if (!k->kids.empty()) {
                            const QModelIndex ki = indexOf(k);
                            beginRemoveRows(ki, 0, int(k->kids.size()) - 1);
                            k->kids.clear();
                            endRemoveRows();
                        }
                        k->fetched = false;
                    }
                    k->place = p;
                    const QModelIndex ki = indexOf(k);
                    emit dataChanged(ki, ki);
                }
                continue;
            }
            auto k = std::make_unique<TreeNode>();
            k->place = p;
            k->parent = n;
            beginInsertRows(index, i, i);
            n->kids.insert(n->kids.begin() + i, std::move(k));
            renumber(n, size_t(i));
            endInsertRows();
        }
        if (n->kids.empty() && index.isValid()) {
            emit layoutAboutToBeChanged({QPersistentModelIndex(index)});
            emit layoutChanged({QPersistentModelIndex(index)});
        }
        for (const auto& k : n->kids) {
            if (!k->fetched) continue;
            const QModelIndex ki = indexOf(k.get());
            if (expanded && expanded(ki)) {
                refresh(ki);
            } else if (!k->kids.empty()) {
                if (m_open && isUnder(m_open, k.get()) && m_open != k.get()) m_open = nullptr;
                beginRemoveRows(ki, 0, int(k->kids.size()) - 1);
                k->kids.clear();
                endRemoveRows();
                k->fetched = false;
            } else {
                k->fetched = false;
            }
        }
        probeKids(n); // a folder's sub-folders may have come or gone too
    }

    void startLoading(TreeNode* n) {
        n->loading = true;
        if (m_loading++ == 0 && busy) busy(true);
    }
    // A read that came after the short wait.
    void arrive(const QPersistentModelIndex& at, const shell::Places& places) {
        if (!at.isValid()) return; // the node went meanwhile
        TreeNode* n = node(at);
        if (!n->loading) return;
        n->loading = false;
        if (--m_loading == 0 && busy) busy(false);
        merge(at, places);
        if (arrived) arrived(at);
    }

public:
    // The child of `parent` at `place`, reading `parent` first if needed.
    QModelIndex child(const QModelIndex& parent, const shell::Place& place) {
        if (canFetchMore(parent)) fetchMore(parent);
        const TreeNode* n = settled(node(parent));
        for (const auto& k : n->kids)
            if (shell::samePlace(k->place, place)) return indexOf(k.get());
        return {};
    }

    QModelIndex find(const shell::Place& place) const {
        std::function<const TreeNode*(TreeNode*)> walk = [&](TreeNode* n) -> const TreeNode* {
            for (const auto& k : settled(n)->kids) {
                if (shell::samePlace(k->place, place)) return k.get();
                if (const TreeNode* f = walk(k.get())) return f;
            }
            return nullptr;
        };
        return indexOf(walk(m_root.get()));
    }

private:
    // The node's places when its disk answers within a short wait; else
    // none for now, and the node loads until they come.
    shell::Places readPlaces(TreeNode* n) const {
        auto* self = const_cast<ShellTreeModel*>(this);
        const QPersistentModelIndex at(indexOf(n));
        std::optional<shell::Children> now =
            shell::childrenSoon(n->place, true, self, [self, at](const shell::Children& c) {
                self->arrive(at, c.places);
            });
        if (now) return now->places;
        self->startLoading(n);
        return {};
    }
    void addKids(TreeNode* n, const shell::Places& places) const {
        for (const shell::Place& pl : places) {
            auto k = std::make_unique<TreeNode>();
            k->place = pl;
            k->parent = n;
            n->kids.push_back(std::move(k));
        }
        renumber(n);
        probeKids(n);
    }
    // The node with its places, read now if they were deferred. Const, as
    // the views ask: no view has seen the rows of a deferred node, so what
    // the model tells them does not change by it.
    TreeNode* settled(TreeNode* n) const {
        if (n->deferred) {
            n->deferred = false;
            addKids(n, readPlaces(n));
        }
        return n;
    }
    void settleAll(TreeNode* n) {
        for (const auto& k : settled(n)->kids)
            if (k->fetched) settleAll(k.get());
    }

    void probeKids(const TreeNode* n) const {
        for (const auto& k : n->kids)
            if (!k->fetched && k->place.hasPath() && k->place.kind != shell::Place::Desktop)
                m_probe->ask(k->place.path);
    }

    // Every node not read yet whose folder has been answered for (a folder
    // may stand in two branches), then one new layout if a button changed.
    void applyAnswers() {
        bool changed = false;
        std::function<void(TreeNode*)> walk = [&](TreeNode* n) {
            for (const auto& k : n->kids) {
                if (k->fetched) {
                    walk(k.get());
                    continue;
                }
                const auto it = m_answers.constFind(k->place.path);
                if (it == m_answers.constEnd()) continue;
                const TreeNode::Sub sub = *it ? TreeNode::Sub::Yes : TreeNode::Sub::No;
                changed = changed || sub != k->sub;
                k->sub = sub;
            }
        };
        walk(m_root.get());
        m_answers.clear();
        if (changed) {
            emit layoutAboutToBeChanged();
            emit layoutChanged();
        }
    }

    static bool isUnder(const TreeNode* n, const TreeNode* top) {
        for (; n; n = n->parent)
            if (n == top) return true;
        return false;
    }

    std::unique_ptr<TreeNode> m_root; // invisible; its one child is the desktop
    const TreeNode* m_open = nullptr; // node with the open-folder icon
    shell::SubfolderProbe* m_probe = nullptr;
    int m_loading = 0;                 // nodes whose disk has not answered
    QHash<QByteArray, bool> m_answers; // not yet applied
    QTimer m_applyAnswers;
};

ShellTree::ShellTree(QWidget* parent) : QTreeView(parent) {
    m_model = new ShellTreeModel(this);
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
    connect(m_watcher, &shell::FolderWatcher::changed, this, &ShellTree::onWatchedChanged);
    connect(m_watcher, &shell::FolderWatcher::gone, this, &ShellTree::onWatchedGone);
    connect(m_volumes, &shell::VolumeWatcher::changed, this, &ShellTree::onVolumesChanged);
    connect(m_volumes, &shell::VolumeWatcher::mountRemoved, this, &ShellTree::onMountRemoved);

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

ShellTree::~ShellTree() = default;

void ShellTree::setWatching(bool on) {
    m_watching = on;
    watchSelected();
}

QModelIndex ShellTree::selectedNode() const {
    if (!selectionModel()) return {};
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

shell::Place ShellTree::placeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != m_model) return {};
    return m_model->node(index)->place;
}

shell::Place ShellTree::selectedPlace() const {
    return placeAt(selectedNode());
}

QModelIndex ShellTree::indexOf(const shell::Place& place) const {
    return m_model->find(place);
}

QByteArray ShellTree::selectedFolderPath() const {
    const QModelIndex sel = selectedNode();
    if (!sel.isValid()) return {};
    const shell::Place place = placeAt(sel);
    if (!place.hasPath()) return place.display.toUtf8();
    QByteArray path = place.path;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

void ShellTree::refreshNode(const QModelIndex& node) {
    if (!node.isValid()) return;
    const QPersistentModelIndex top(indexAt(QPoint(1, 1)));
    const QPersistentModelIndex sel(selectedNode());
    const bool hadSelection = sel.isValid();
    const shell::Place selPlace = placeAt(sel);
    ++m_quiet;
    m_model->refresh(node);
    if (m_model->loading(node)) {
        // Its disk is slow to answer: the selection is looked at when it does.
        --m_quiet;
        m_keep = selPlace;
        return;
    }
    // A branch read again in a new order has new nodes: the same folder
    // stays selected where it is still there.
    const QModelIndex again =
        sel.isValid() || !hadSelection ? QModelIndex() : m_model->find(selPlace);
    if (again.isValid()) selectQuietly(again);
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

void ShellTree::refreshSelected() {
    const QModelIndex sel = selectedNode();
    if (sel.isValid()) refreshNode(sel);
}

void ShellTree::showPlace(const shell::Place& place) {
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
void ShellTree::onArrived(const QModelIndex& node) {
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

void ShellTree::showFolder(const QByteArray& path) {
    showPlace(shell::placeForPath(path));
}

bool ShellTree::selectFolder(const QByteArray& path) {
    showFolder(path);
    const QModelIndex now = selectedNode();
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(now, QItemSelectionModel::ClearAndSelect);
    return placeAt(now).path == path;
}

void ShellTree::selectQuietly(const QModelIndex& index) {
    ++m_quiet;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    --m_quiet;
}

void ShellTree::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    const QModelIndex sel = selectedNode();
    m_model->setOpen(sel);
    watchSelected();
    const shell::Place place = placeAt(sel);
    if (sel.isValid() && place.kind == shell::Place::Volume && !place.hasPath()) mountVolume(place);
    if (!m_quiet && sel.isValid()) emit placeSelected(place);
}

void ShellTree::mountVolume(const shell::Place& volume) {
    if (volume.volume.isEmpty() || m_mounting == volume.volume) return;
    m_mounting = volume.volume;
    auto busy = std::make_shared<controls::BusyCursor>();
    shell::mountVolume(volume.volume, this, [this, busy](const QString& error) {
        m_mounting.clear();
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        onVolumesChanged();
    });
}

void ShellTree::onVolumesChanged() {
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

void ShellTree::onMountRemoved(const QByteArray& path) {
    const shell::Place sel = selectedPlace();
    if (!sel.hasPath() || !shell::isUnder(sel.path, path)) return;
    // The folder went with its file system: the computer takes over.
    const QModelIndex computer = m_model->find(shell::computer());
    selectQuietly(computer.isValid() ? computer : m_model->index(0, 0));
    emit placeSelected(placeAt(selectedNode()));
}

void ShellTree::watchSelected() {
    const shell::Place place = selectedPlace();
    const QModelIndex sel = selectedNode();
    m_watcher->watch(m_watching && sel.isValid() && place.hasPath() ? place.path : QByteArray());
}

void ShellTree::onWatchedChanged() {
    refreshSelected();
}

void ShellTree::onWatchedGone() {
    QModelIndex at = selectedNode();
    // Looked at one by one, each with a short wait for its disk.
    while (at.isValid() && !shell::placeExists(placeAt(at)))
        at = at.parent();
    if (!at.isValid()) at = m_model->index(0, 0);
    selectQuietly(at);
    refreshNode(at);
    emit placeSelected(placeAt(at));
}

void ShellTree::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex node = indexAt(event->pos());
    if (node.isValid()) emit contextMenuRequested(placeAt(node), event->globalPos());
    event->accept();
}

void ShellTree::followRename(const QModelIndex& node, const QByteArray& newPath) {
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
void ShellTree::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void ShellTree::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

// ---- drag and drop ----

QByteArray ShellTree::dropFolder(const QModelIndex& node) const {
    const shell::Place place = placeAt(node);
    return place.hasPath() ? place.path : QByteArray();
}

void ShellTree::setDropNode(const QModelIndex& node) {
    if (QPersistentModelIndex(node) == m_dropNode) return;
    m_dropNode = node;
    if (node.isValid())
        m_dropOpen->start();
    else
        m_dropOpen->stop();
    viewport()->update();
}

void ShellTree::dragEnterEvent(QDragEnterEvent* event) {
    m_drops.enter(event);
}

void ShellTree::dragMoveEvent(QDragMoveEvent* event) {
    QTreeView::dragMoveEvent(event); // scrolls near the edges
    const QModelIndex node = indexAt(event->position().toPoint());
    const controls::FileDrop drop = m_drops.answer(event, dropFolder(node));
    setDropNode(drop.action == Qt::IgnoreAction ? QModelIndex() : node);
}

void ShellTree::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeView::dragLeaveEvent(event);
    m_drops.leave();
    setDropNode({});
}

void ShellTree::dropEvent(QDropEvent* event) {
    stopAutoScroll();
    setState(NoState);
    const QModelIndex node = indexAt(event->position().toPoint());
    const controls::FileDrop drop = m_drops.drop(event, dropFolder(node));
    setDropNode({});
    if (drop.action != Qt::IgnoreAction) emit filesDropped(drop, QPersistentModelIndex(node));
}

void ShellTree::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (!m_dropNode.isValid()) return;
    QPainter painter(viewport());
    QStyleOption option;
    option.initFrom(this);
    option.rect = visualRect(m_dropNode);
    style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
}
