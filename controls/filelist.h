#pragma once
// The file list: the non-folder items of one folder in four view styles,
// read on a worker thread into a flat model.
#include "controls/dragdrop.h"
#include "shell/jobs.h"
#include "shell/places.h"
#include "shell/rows.h"
#include "shell/trashcan.h"
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <utility>

class QAbstractItemView;
class QItemSelection;
class QItemSelectionModel;
class QListView;
class QStackedLayout;
class QTableView;
namespace shell {
class FolderReader;
class FolderWatcher;
class VolumeWatcher;
} // namespace shell

namespace controls {

class ReportView;
class FileListModel;
class FileListDelegate;

class FileList : public QWidget {
    Q_OBJECT
public:
    enum class ChangeKind { Text, Image, State };
    Q_ENUM(ChangeKind)
    enum ViewStyle { LargeIcons = 0, SmallIcons = 1, List = 2, Report = 3 };
    Q_ENUM(ViewStyle)

    explicit FileList(QWidget* parent = nullptr);
    ~FileList() override;

    // Index of the selected item, -1 when none.
    int selectedIndex() const;
    // Full path bytes of the item at `index`; throws std::runtime_error
    // "List index out of bounds (N)" for a position that does not exist
    // (for an item of a place without a path, the Trash's, its name).
    QByteArray itemPath(int index) const;
    // The Trash's item at `index` while the list shows the Trash.
    std::optional<shell::TrashItem> trashItem(int index) const;
    QString itemText(int index) const; // display name; empty when out of range
    // The item of a file name (bytes, as on disk), -1 when there is none.
    int itemOf(const QByteArray& name) const;
    int count() const;
    // Selects an item (-1 clears the selection), as a click would.
    void setSelectedIndex(int index);

    void setViewStyle(ViewStyle style);
    ViewStyle viewStyle() const { return m_style; }
    void setShowColumnHeaders(bool on);
    bool showColumnHeaders() const { return m_headers; }
    void setGridLines(bool on);
    bool gridLines() const { return m_grid; }

    // Lists a place; nothing when it is the one shown.
    void showPlace(const shell::Place& place);
    void showFolder(const QByteArray& path);
    shell::Place currentPlace() const { return m_place; }
    QByteArray currentFolder() const { return m_place.fullPath(); }
    // Reads the folder again, clearing the selection first.
    void reread();
    // Goes to the parent folder (nothing at the desktop); raises placeChanged.
    void goUp();
    // Opens the selected file with its default application, as a job; what
    // keeps it from opening reaches the error box when the job answers.
    void openSelected();

    void setWatching(bool on);
    bool watching() const { return m_watching; }
    bool isReading() const { return m_reading; }

    QAbstractItemView* currentView() const;
    QListView* listView() const { return m_list; }
    QTableView* reportView() const; // made when first asked for, or when the loop runs
    // The views made so far: the list, and the table once it is made.
    QList<QAbstractItemView*> views() const;

signals:
    // Every change of an item's state (selected, deselected, focused) and a
    // re-read clearing or restoring the selection; item -1 means all items.
    void change(int item, FileList::ChangeKind kind);
    // The list moved itself (Backspace, or its folder went away).
    void placeChanged(const shell::Place& place);
    // A read has finished and every item is in the list.
    void loaded();
    // A right click on a file (item -1: on empty space), for its context menu.
    void contextMenuRequested(int item, const QPoint& globalPos);
    // Files dropped onto the list, to be copied or moved into its folder.
    void filesDropped(const controls::FileDrop& drop);
    // A view was made after the list (the table).
    void viewMade(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setUpView(QAbstractItemView* v);
    ReportView* report() const;
    void startRead(bool again);
    void rereadSelecting(const QByteArray& name);
    bool editing() const;
    void onBatch(const shell::RowBlockPtr& block);
    void onFinished(bool ok);
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onCurrentChanged(int current, int previous);
    void onWatchedGone();
    void onMountRemoved(const QByteArray& path);
    void onTrashChanged();
    void onItemsChanged(const QList<QByteArray>& names);
    void recheckShown();
    void restat(const QList<QByteArray>& names);
    void fillIn();
    std::pair<int, int> shownRows() const;
    void trimPictures();
    void applyStyle();
    void applyColumns();
    void holdModel(QAbstractItemView* view, bool on);
    void showAllColumns(bool all);
    void restoreColumns();
    void setBusy(bool on);
    void releaseLayout();
    // A folder whose layout is worth giving back when the list leaves it.
    static constexpr qsizetype BigFolder = 20000;
    QByteArray dropFolder() const;

    FileListModel* m_model = nullptr;
    QItemSelectionModel* m_selection = nullptr;
    FileListDelegate* m_listDelegate = nullptr;
    FileListDelegate* m_reportDelegate = nullptr;
    QStackedLayout* m_stack = nullptr;
    QListView* m_list = nullptr;
    mutable ReportView* m_report = nullptr;
    shell::FolderReader* m_reader = nullptr;
    shell::FolderWatcher* m_watcher = nullptr;
    shell::VolumeWatcher* m_volumes = nullptr;
    shell::TrashReader* m_trash = nullptr;

    shell::Place m_place;
    ViewStyle m_style = LargeIcons;
    bool m_headers = true;
    bool m_grid = false;
    bool m_watching = true;
    bool m_reading = false;
    bool m_again = false;           // the read replaces the items at its end
    bool m_rereadAfterEdit = false; // a re-read waits for the name being typed
    bool m_busy = false;            // the busy pointer: while a read runs and the list is shown
    // Cells and columns are measured in the list's font, which is loaded for
    // the first window on the screen: a list never shown waits for them.
    bool m_shown = false;
    bool m_columnsChanging = false; // what the selection does meanwhile is no change of a file
    QList<int> m_columnWidths;      // the table's, kept while it is hidden
    std::vector<shell::RowBlockPtr> m_pending; // rows read, not yet in the list
    shell::Rows m_next;                        // a re-read's rows until it ends
    QByteArray m_keepName;                     // item to select again after a re-read
    controls::DropReader m_drops;
    shell::Job m_restat;
    // Unread rows being looked at (fillIn): for the read of this generation.
    quint64 m_fillGeneration = 0;
    int m_filling = 0;  // jobs under way
    int m_fillNext = 0; // the rest are looked at from here on
    QSet<int> m_fillAsked;
    QTimer m_trimPictures; // once scrolling has moved the rows on the screen
};

} // namespace controls
