#pragma once
// Files dragged out of the views and dropped onto them: what a drag carries
// and allows, what a drop onto a folder does (the rules are shell/drop.h's),
// and starting a drag from an item of a view.
#include "shell/drop.h"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAbstractItemView;
class QDragEnterEvent;
class QDropEvent;
class QIcon;
class QMimeData;
class QWidget;

namespace controls {

// What a drag of `paths` carries: the formats of the clipboard (the URI
// list, GNOME's copied files, plain-text paths), read by file managers,
// editors and mail programs alike.
std::unique_ptr<QMimeData> dragData(const QList<QByteArray>& paths);
// Copy, and move too where every item may leave where it is.
Qt::DropActions dragActions(const QList<QByteArray>& paths);
// Drags `paths` out of `source` with `icon` as the picture; the action the
// target took. Nothing is removed here: a target that moves the files moves
// them itself.
Qt::DropAction dragFiles(QWidget* source, const QList<QByteArray>& paths, const QIcon& icon);

struct FileDrop {
    QList<QByteArray> items;
    QByteArray folder;
    Qt::DropAction action = Qt::IgnoreAction; // Copy, Move, or Ignore for nothing
    QPointer<QObject> source;                 // the view dragged from, in this program
};

// What a view asks while a drag passes over it: the files it carries (read
// once a drag), and what a drop onto a folder would do with the keys held.
class DropReader {
public:
    // On entering: taken when the drag carries local files. A move follows
    // at once and answers for the spot under the pointer.
    void enter(QDragEnterEvent* event);
    // The drop onto `folder` (empty where there is none); the event is
    // answered with its action or refused, and the pointer shows which.
    FileDrop answer(QDropEvent* event, const QByteArray& folder);
    // The same read afresh from disk, as the drop itself happens; then the drag is over.
    FileDrop drop(QDropEvent* event, const QByteArray& folder);
    void leave();

private:
    void plan(const QByteArray& folder);

    struct Asked {
        QByteArray folder;
        std::optional<shell::DropPlan> plan; // once its disks have answered
    };
    QList<QByteArray> m_paths;
    QByteArray m_folder; // the folder m_plan is for; empty before a plan
    shell::DropPlan m_plan;
    std::shared_ptr<Asked> m_asked; // the plan last asked for
};

// Starts dragging an item of `view` once the pointer has moved far enough
// with the left button held on it; until then the view does not see the
// moves, so a drag never sweeps the selection along. `paths` gives what an
// item stands for (none: it is not dragged). Owned by the view.
class DragStarter : public QObject {
public:
    using Paths = std::function<QList<QByteArray>(const QModelIndex& item)>;
    DragStarter(QAbstractItemView* view, Paths paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* m_view;
    QObject* m_viewport;
    Paths m_paths;
    QPersistentModelIndex m_item;
    QPoint m_from;
};

} // namespace controls
