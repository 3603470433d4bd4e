#pragma once
// The folder tree's model: the namespace below the desktop, one column,
// each folder read when it is first expanded.
#include "controls/busycursor.h"
#include "controls/placeicons.h"
#include "controls/renaming.h"
#include "shell/places.h"
#include "shell/subfolders.h"
#include <QAbstractItemModel>
#include <QHash>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace controls {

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

inline void renumber(TreeNode* n, size_t from = 0) {
    for (size_t i = from; i < n->kids.size(); ++i)
        n->kids[i]->row = int(i);
}

// The namespace below the desktop, one column, nodes read on first expansion.
class FolderTreeModel : public QAbstractItemModel {
public:
    explicit FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {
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
        connect(&m_applyAnswers, &QTimer::timeout, this, &FolderTreeModel::applyAnswers);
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
        auto* self = const_cast<FolderTreeModel*>(this);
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

} // namespace controls
