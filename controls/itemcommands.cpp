/*
 * Carries out the views' file commands: questions go through m_confirm, and the operations behind
 * paste, drop, Trash and restore go through run(), which uses the set runner or else a job under a
 * local event loop. An operation leaves its result in a shared holder, which is read only when
 * run() says that the operation ended. Registered views are kept as QPointers, since one may be
 * destroyed while a loop serves events, and are re-read after a change. Failures are thrown as
 * std::runtime_error, some from callbacks that run after the command has returned.
 */
#include "controls/itemcommands.h"
#include "controls/busycursor.h"
#include "controls/dragdrop.h"
#include "controls/filelist.h"
#include "controls/foldertree.h"
#include "controls/opening.h"
#include "controls/properties.h"
#include "shell/clipboard.h"
#include "shell/jobs.h"
#include "shell/paste.h"
#include "shell/paths.h"
#include "shell/rename.h"
#include "shell/trash.h"
#include "shell/trashcan.h"
#include "shell/volumes.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace controls {

namespace {

// The text travels as UTF-8, which is what toStdString gives, so whoever shows what() must decode
// it as UTF-8.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Runs `work` as a job on `where`'s disk, the UI thread serving events
// under the busy pointer until it is done (the forms run the operations in
// their progress windows instead).
void whileServing(const QByteArray& where, const std::function<void()>& work) {
    const controls::BusyCursor busy;
    QEventLoop loop;
    // The lambdas refer to work and loop on this frame, so the frame has to stay until the job's
    // answer quits the loop.
    shell::runJob(
        where, &loop,
        [&work] {
            work();
            return true;
        },
        [&loop](bool) { loop.quit(); });
    loop.exec();
}

// Enter agrees, as Yes is the default button; closing the box counts as a no.
bool askQuestion(const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Тарвидон"), question,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// m_run stays empty here, which makes run() fall back on whileServing().
ItemCommands::ItemCommands(QObject* parent) : QObject(parent), m_confirm(askQuestion) {}

void ItemCommands::setConfirm(std::function<bool(const QString&)> confirm) {
    m_confirm = std::move(confirm);
}

void ItemCommands::setRunner(Runner run) {
    m_run = std::move(run);
}

// Without a runner, op gets default options and has finished when the loop returns, hence true.
// With one, false means op may still be running, so op must hold copies or shared holders of what
// it uses, not references to its caller's locals.
bool ItemCommands::run(Work work, const QByteArray& where, const Op& op) {
    if (m_run) return m_run(work, where, op);
    whileServing(where, [&op] { op({}); });
    return true;
}

// Duplicates are not checked: a list given twice is re-read twice. A destroyed one leaves a null
// entry that the loops skip.
void ItemCommands::keepInStep(FileList* list) {
    m_lists.append(list);
}

void ItemCommands::keepInStep(FolderTree* tree) {
    m_trees.append(tree);
}

// The qualifier matters: a bare openFile would find this member again and recurse without end.
void ItemCommands::openFile(const QByteArray& path, QWidget* parent) {
    controls::openFile(path, parent);
}

void ItemCommands::openFolder(FolderTree* tree, const QModelIndex& node) {
    tree->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    tree->expand(node);
}

void ItemCommands::eject(const QByteArray& volume) {
    // The callback shares the busy pointer, so it outlasts this call and ends when the last copy
    // of the callback is let go.
    auto busy = std::make_shared<controls::BusyCursor>();
    shell::ejectVolume(volume, this, [busy](const QString& error) {
        if (!error.isEmpty()) fail(error);
    });
}

void ItemCommands::copyToClipboard(const QList<QByteArray>& paths, bool cut) {
    // The clipboard takes ownership of the data, hence release().
    QGuiApplication::clipboard()->setMimeData(shell::encodeFiles({paths, cut}).release());
}

bool ItemCommands::clipboardHasFiles() {
    return !shell::decodeFiles(QGuiApplication::clipboard()->mimeData()).paths.isEmpty();
}

void ItemCommands::pasteInto(const QByteArray& folder, FolderTree* from,
                             const QPersistentModelIndex& node) {
    const shell::ClipboardFiles files =
        shell::decodeFiles(QGuiApplication::clipboard()->mimeData());
    if (files.paths.isEmpty()) return;
    // put() refreshes the views before it returns, so a failure thrown below comes after they have
    // been re-read.
    const shell::PasteOutcome outcome = put(files, folder, from, node);
    // After a cut the files are no longer where the clipboard says.
    if (files.cut && outcome.ok()) QGuiApplication::clipboard()->clear();
    if (!outcome.message.isEmpty()) fail(outcome.message);
}

void ItemCommands::dropInto(const controls::FileDrop& drop, FolderTree* tree,
                            const QPersistentModelIndex& node) {
    if (drop.items.isEmpty() || drop.action == Qt::IgnoreAction) return;
    // Only MoveAction moves; whatever else is left at this point, LinkAction included, is carried
    // out as a copy.
    const shell::PasteOutcome outcome =
        put({drop.items, drop.action == Qt::MoveAction}, drop.folder, tree, node, drop.source);
    if (!outcome.message.isEmpty()) fail(outcome.message);
}

shell::PasteOutcome ItemCommands::put(const shell::ClipboardFiles& files, const QByteArray& folder,
                                      FolderTree* from, const QPersistentModelIndex& node,
                                      QObject* source) {
    // Shared with the operation, which may outlive this call.
    const auto outcome = std::make_shared<shell::PasteOutcome>();
    // files and folder are captured by value because a stopped operation may still need them after
    // this frame is gone.
    const bool ended = run(files.cut ? Work::Move : Work::Copy, folder,
                           [files, folder, outcome](const fileops::Options& options) {
                               *outcome = shell::paste(files, folder, options);
                           });
    // Copies of the registered views, so that the tree pasted into and the view dragged from are
    // re-read this once without being registered for later commands.
    QList<QPointer<FolderTree>> trees = m_trees;
    QList<QPointer<FileList>> lists = m_lists;
    if (from && !trees.contains(from)) trees.append(from);
    // Walks up from the source, so that a widget inside a view, such as its viewport, leads to the
    // view it belongs to. The nearest tree or list ends the search.
    for (QObject* o = source; o; o = o->parent()) {
        if (auto* tree = qobject_cast<FolderTree*>(o)) {
            if (!trees.contains(tree)) trees.append(tree);
            break;
        }
        if (auto* list = qobject_cast<FileList*>(o)) {
            if (!lists.contains(list)) lists.append(list);
            break;
        }
    }
    // The folder's branch is read again even when the paste stopped part-way.
    for (const QPointer<FolderTree>& tree : trees) {
        if (!tree) continue;
        // The given node is preferred while it is valid; being persistent, it follows its row and
        // turns invalid if the row is removed during the operation. Otherwise the folder is looked
        // up by its path, and a tree that has no node for it is left alone.
        const QModelIndex at = tree == from && node.isValid()
                                   ? QModelIndex(node)
                                   : tree->indexOf(shell::placeForPath(folder));
        if (at.isValid()) tree->refreshNode(at);
        if (!files.cut) continue;
        // Moving /home/a/x and /home/a/y into /home/b refreshes b first and then a twice, once for
        // each item.
        for (const QByteArray& item : files.paths) {
            const QModelIndex left = tree->indexOf(shell::placeForPath(shell::parentPath(item)));
            if (left.isValid()) tree->refreshNode(left);
        }
    }
    for (const QPointer<FileList>& list : lists)
        if (list) list->reread();
    // A stopped operation may still be writing to *outcome, so a fresh one marked as stopped is
    // returned in its place.
    if (!ended) {
        shell::PasteOutcome left;
        left.stopped = true;
        return left;
    }
    return *outcome;
}

// True means that the user agreed, even if the operation was then stopped part-way, so the callers
// re-read their views on it. A failure throws instead of returning.
bool ItemCommands::trash(const QByteArray& path, bool folder, bool forGood) {
    const QString name = shell::decodeName(shell::fileName(path));
    QString question;
    if (forGood)
        question = folder ? QStringLiteral("Удалить папку «%1» со всем её содержимым навсегда? "
                                           "Её нельзя будет вернуть из корзины.")
                                .arg(name)
                          : QStringLiteral("Удалить файл «%1» навсегда? Его нельзя будет вернуть "
                                           "из корзины.")
                                .arg(name);
    else
        question = folder ? QStringLiteral("Переместить папку «%1» со всем её содержимым "
                                           "в корзину?")
                                .arg(name)
                          : QStringLiteral("Переместить файл «%1» в корзину?").arg(name);
    if (!m_confirm(question)) return false;
    const auto failure = std::make_shared<QString>();
    const bool ended = run(Work::Remove, shell::parentPath(path),
                           [path, forGood, failure](const fileops::Options& options) {
                               *failure = forGood ? shell::deleteForGood(path, options).message
                                                  : shell::moveToTrash(path, options).message;
                           });
    if (ended && !failure->isEmpty()) fail(*failure);
    return true;
}

void ItemCommands::trashFile(FileList* list, const QByteArray& path, bool forGood) {
    QPointer<FileList> guard(list); // the question box runs a loop of its own
    if (trash(path, false, forGood) && guard) guard->reread();
}

void ItemCommands::trashFolder(FolderTree* tree, const QPersistentModelIndex& node,
                               const QByteArray& path, bool forGood) {
    QPointer<FolderTree> guard(tree);
    // The parent is refreshed because the node stands for the folder that goes. If the tree or the
    // node is already gone, only the lists are re-read.
    auto reread = [&] {
        if (guard && node.isValid()) guard->refreshNode(node.parent());
        rereadLists();
    };
    try {
        if (!trash(path, true, forGood)) return;
    } catch (const std::runtime_error&) {
        // A folder removed for good part-way has lost some of what it held.
        if (forGood) reread();
        throw;
    }
    reread();
}

void ItemCommands::newFolder(const QByteArray& folder, FolderTree* tree) {
    // The first registered tree may have been destroyed, which leaves a null pointer here; the
    // job's answer then takes the branch without a tree.
    if (!tree && !m_trees.isEmpty()) tree = m_trees.first();
    QPointer<FolderTree> guard(tree);
    shell::runJob(
        folder, this, [folder] { return shell::makeNewFolder(folder); },
        [this, guard](const shell::NewFolderOutcome& made) {
            if (!made) fail(made.message);
            // With no tree to select the new folder in, the lists are re-read directly.
            if (!guard) {
                rereadLists();
                return;
            }
            // Its name is edited where it now stands; a disk too slow to
            // show it at once leaves it to the watcher.
            if (guard->selectFolder(made.path)) guard->edit(guard->selectedNode());
        });
}

void ItemCommands::restore(const shell::TrashItem& item) {
    const QByteArray folder = shell::parentPath(item.originalPath);
    const auto outcome = std::make_shared<shell::RestoreOutcome>();
    const bool ended = run(Work::Move, folder, [item, outcome](const fileops::Options& options) {
        *outcome = shell::restoreItem(item, options);
    });
    // The views are re-read before the outcome is looked at, since a restore that failed or was
    // stopped may already have put something back.
    rereadLists();
    for (const QPointer<FolderTree>& tree : m_trees) {
        const QModelIndex at = tree ? tree->indexOf(shell::placeForPath(folder)) : QModelIndex();
        if (at.isValid()) tree->refreshNode(at);
    }
    if (ended && !*outcome) fail(outcome->message);
}

void ItemCommands::removeForGood(const shell::TrashItem& item) {
    const QString name = shell::decodeName(item.name());
    // The mode only chooses the wording; the removal below is the same for files and folders.
    const QString question =
        S_ISDIR(item.mode)
            ? QStringLiteral("Удалить папку «%1» со всем её содержимым навсегда? Её нельзя "
                             "будет вернуть.")
                  .arg(name)
            : QStringLiteral("Удалить «%1» навсегда? Его нельзя будет вернуть.").arg(name);
    if (!m_confirm(question)) return;
    const auto failure = std::make_shared<QString>();
    // This works in the folder of item.file, whereas restore() works in that of item.originalPath.
    const bool ended = run(Work::Remove, shell::parentPath(item.file),
                           [item, failure](const fileops::Options& options) {
                               *failure = shell::removeItem(item, options);
                           });
    rereadLists();
    if (ended && !failure->isEmpty()) fail(*failure);
}

// The items are those every Trash gives within a short while: a disk that
// does not answer keeps its own, and they are not counted.
void ItemCommands::emptyTrash() {
    auto* reader = new shell::TrashReader(this);
    // Both the reader's signal and the timer can call ask, and the first call wins. deleteLater
    // does not take effect inside the question's own loop, so the timer can still fire while the
    // box is open; the flag keeps it from asking a second time.
    auto asked = std::make_shared<bool>(false);
    auto ask = [this, reader, asked] {
        if (*asked) return;
        *asked = true;
        // The list is fixed here: what reaches the Trash while the question is open is neither
        // counted nor removed.
        const shell::TrashItems items = reader->items();
        reader->deleteLater();
        if (items.isEmpty()) return;
        if (!m_confirm(QStringLiteral("Удалить навсегда всё, что лежит в корзине? Объектов: %1. "
                                      "Их нельзя будет вернуть.")
                           .arg(items.size())))
            return;
        const auto failure = std::make_shared<QString>();
        const bool ended = run(Work::Remove, shell::homeTrashPath(),
                               [items, failure](const fileops::Options& options) {
                                   // The first failure ends the run: if the second of three items
                                   // fails, the first is gone, the third stays and the second's
                                   // message is reported. Cancelling is checked before each item,
                                   // and cancel may be null.
                                   for (const shell::TrashItem& item : items) {
                                       if (options.cancel && options.cancel->load()) return;
                                       *failure = shell::removeItem(item, options);
                                       if (!failure->isEmpty()) return;
                                   }
                               });
        rereadLists();
        if (ended && !failure->isEmpty()) fail(*failure);
    };
    // Queued: the question runs a loop of its own, not inside a job's answer.
    connect(
        reader, &shell::TrashReader::changed, this,
        [reader, ask] {
            if (reader->complete()) ask();
        },
        Qt::QueuedConnection);
    // After two seconds the question goes ahead with the items read so far. With the reader as its
    // context, the timer does nothing once the reader is deleted.
    QTimer::singleShot(2000, reader, ask);
    // Started after the connection is made, so that no change is signalled before anyone listens.
    reader->start(false);
}

void ItemCommands::rereadLists() {
    for (const QPointer<FileList>& list : m_lists)
        if (list) list->reread();
}

PropertiesBox* ItemCommands::showProperties(const shell::Place& place, QWidget* parent) {
    // The owner is the whole window rather than the view inside it; without a parent the box has
    // no owner.
    QWidget* owner = parent ? parent->window() : nullptr;
    auto* window =
        place.hasPath() ? new PropertiesBox(place.path, owner) : new PropertiesBox(place, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace controls
