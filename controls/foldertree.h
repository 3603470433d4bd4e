#pragma once
// The folder tree: the desktop namespace as one top node, read lazily.
#include "controls/dragdrop.h"
#include "shell/places.h"
#include <QTreeView>
#include <memory>

class QTimer;

namespace shell {
class FolderWatcher;
class VolumeWatcher;
} // namespace shell

namespace controls {

class FolderTreeModel;

class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);
    ~FolderTree() override;

    // Whether the tree watches its selected folder and refreshes that branch
    // on a change (the main window's tree does, the dialogs' trees do not).
    void setWatching(bool on);
    bool watching() const { return m_watching; }

    // The selected node; invalid when nothing is selected.
    QModelIndex selectedNode() const;
    bool hasSelectedNode() const { return selectedNode().isValid(); }
    // The selected node's place; a default Place when nothing is selected.
    shell::Place selectedPlace() const;
    shell::Place placeAt(const QModelIndex& index) const;
    QModelIndex indexOf(const shell::Place& place) const; // among nodes read so far

    // Full path bytes of the selected folder, without a trailing "/" except
    // for "/" itself; the display name (UTF-8) for a place without a path;
    // empty when nothing is selected.
    QByteArray selectedFolderPath() const;

    // Re-reads the sub-folders of a node: expanded sub-branches stay expanded
    // (and are re-read too), the same folder stays selected, the same node
    // stays at the top of the view.
    void refreshNode(const QModelIndex& node);
    void refreshSelected(); // nothing when nothing is selected

    // Expands down to a place and selects it, without raising placeSelected.
    // Nothing when it is already selected.
    void showPlace(const shell::Place& place);
    void showFolder(const QByteArray& path);
    // Expands down to a folder and selects it as a click would, so that the
    // views linked to the tree follow; false when its node is not (yet) there.
    bool selectFolder(const QByteArray& path);

signals:
    // The user (or the watcher, when the folder went away) selected a folder.
    void placeSelected(const shell::Place& place);
    // A right click on a folder, for its context menu; the selection is left
    // as it is.
    void contextMenuRequested(const shell::Place& place, const QPoint& globalPos);
    // Files dropped onto the folder of `node`, to be copied or moved there.
    void filesDropped(const controls::FileDrop& drop, const QPersistentModelIndex& node);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Files are dragged from a folder's node and dropped onto one.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void selectQuietly(const QModelIndex& index);
    void watchSelected();
    void onWatchedChanged();
    void onArrived(const QModelIndex& node);
    void onWatchedGone();
    // After a folder was renamed in place: its branch shows the new name, and
    // a selection inside it goes along.
    void followRename(const QModelIndex& node, const QByteArray& newPath);
    // Opening a volume that is not mounted mounts it; the views follow once
    // it is, a failure goes to the error box.
    void mountVolume(const shell::Place& volume);
    void onVolumesChanged();
    void onMountRemoved(const QByteArray& path);
    QByteArray dropFolder(const QModelIndex& node) const;
    void setDropNode(const QModelIndex& node);

    FolderTreeModel* m_model = nullptr;
    shell::FolderWatcher* m_watcher = nullptr;
    shell::VolumeWatcher* m_volumes = nullptr;
    QByteArray m_mounting;  // the volume being mounted
    shell::Place m_pending; // asked for while a disk on its way has not answered
    int m_pendingTries = 0;
    shell::Place m_keep; // selected before a slow refresh
    bool m_watching = false;
    int m_quiet = 0;           // selection changes made by the program itself
    bool m_refreshing = false; // a branch read again, its selection put back
    controls::DropReader m_drops;
    QPersistentModelIndex m_dropNode; // where a drop would go, outlined
    QTimer* m_dropOpen = nullptr;     // opens the node a drag rests on
};

} // namespace controls
