/*
 * Gives the attached lists and trees their context menus, clipboard and rename keys, and
 * slow-click renaming. A menu or key press is turned into closures that carry paths and guarded
 * pointers, so they can run after the view has changed. File operations go to the shell functions,
 * then the affected views are read again, and a failure is thrown as a runtime_error. One name
 * editor and one armed click are shared by the attached views, so opening an editor closes the
 * previous one and disarms the click.
 */
#include "controls/shellcommands.h"
#include "controls/shelllist.h"
#include "controls/shellplace.h"
#include "controls/shellproperties.h"
#include "controls/shelltree.h"
#include "shell/clipboard.h"
#include "shell/launch.h"
#include "shell/paste.h"
#include "shell/paths.h"
#include "shell/rename.h"
#include "shell/trash.h"
#include "shell/volumes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>

#include <memory>
#include <stdexcept>

namespace {

// The texts also serve as keys: run() finds a command by comparing them, and the key handler asks
// for kPaste and kProperties that way. Two commands of one list must therefore not share a text.
const QString kOpen = QStringLiteral("Открыть");
const QString kEject = QStringLiteral("Извлечь");
const QString kCut = QStringLiteral("Вырезать");
const QString kCopy = QStringLiteral("Копировать");
const QString kPaste = QStringLiteral("Вставить");
const QString kRename = QStringLiteral("Переименовать");
const QString kDelete = QStringLiteral("Удалить");
const QString kProperties = QStringLiteral("Свойства");

// Never returns, so code after a failed check may count on success. Whatever has to happen despite
// the failure, such as reading the views again, must come before the call.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// The default answer to confirmations, replaceable through setConfirm. Enter means yes, as that is
// the default button; Esc or closing the box picks the No button, so the result is false.
bool askQuestion(const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Тарвидон"), question,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// Where the extension of a shown name starts, by the rules of the paste
// names: leading dots belong to the name, ".tar.*" goes together.
qsizetype extensionOf(const QString& name) {
    // Counts the leading dots, so that ".bashrc" (one leading dot, last dot at 0) is taken as a
    // name without an extension.
    qsizetype lead = 0;
    while (lead < name.size() && name[lead] == u'.')
        ++lead;
    const qsizetype dot = name.lastIndexOf(u'.');
    // No dot gives -1, which is below any lead, and a closing dot has nothing after it. Both
    // return the full length, meaning no extension.
    if (dot < lead || dot == name.size() - 1) return name.size();
    const qsizetype before = name.left(dot).lastIndexOf(u'.');
    // For "a.tar.gz" the last dot is at 5 and the one before at 1; the text between is ".tar", so
    // 1 is returned and "a" is the bare name. For "a.b.gz" it is ".b", and the result is 3.
    if (before > lead && name.mid(before, dot - before).compare(u".tar", Qt::CaseInsensitive) == 0)
        return before;
    return dot;
}

// The one-line editor over an item: Enter or leaving it applies, Esc cancels.
class RenameEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Must be set before the editor is shown or focused, since keys and focus changes call it
    // without a check. It can be called twice for one edit, because hiding the editor takes its
    // focus away; the function itself has to ignore the second call.
    std::function<void(bool apply)> finish;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Escape:
            finish(false);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            finish(true);
            return;
        default:
            QLineEdit::keyPressEvent(event);
        }
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        // The editor's own context menu takes the focus for a moment.
        if (event->reason() != Qt::PopupFocusReason) finish(true);
    }
};

} // namespace

ShellCommands::ShellCommands(QObject* parent) : QObject(parent) {
    m_confirm = askQuestion;
    m_slowClick.setSingleShot(true);
    connect(&m_slowClick, &QTimer::timeout, this, [this] {
        // Copied and cleared first, so the click is used up whichever way this handler ends.
        const SlowClick armed = m_armed;
        m_armed = {};
        if (!armed.view || !armed.index.isValid()) return;
        // The selection can move during the wait, by a key for instance; the rename is then
        // dropped.
        if (!armed.view->selectionModel()->isSelected(armed.index)) return;
        if (ShellTree* tree = qobject_cast<ShellTree*>(armed.view.data())) {
            startRename(tree, armed.index);
            return;
        }
        if (ShellList* list = listOf(armed.view)) startRename(list, armed.index.row());
    });
}

ShellCommands::~ShellCommands() {
    // The editor is a child of the view's viewport, not of this object, and its finish function
    // holds `this`. Closing it here keeps it from calling back into a destroyed object.
    closeEditor();
}

void ShellCommands::setConfirm(std::function<bool(const QString&)> confirm) {
    m_confirm = std::move(confirm);
}

// Tells which places may not be cut, copied, renamed or trashed in the tree: whatever is not a
// plain folder, and the desktop and home folders wherever they stand.
bool ShellCommands::isFixed(const shell::Place& place) {
    if (place.kind != shell::Place::Folder) return true;
    // The desktop's and home's folders also stand under other nodes.
    QByteArray path = place.path;
    // Trailing slashes would defeat the comparison below; the size test leaves the root "/" as it
    // is.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path == shell::desktopPath() || path == shell::homePath();
}

// ---- attaching ----

void ShellCommands::attachList(ShellList* list) {
    // Kept as a QPointer: a list destroyed later reads as null in the loops here, so nothing has
    // to detach it.
    m_lists.append(list);
    connect(
        list, &ShellList::contextMenuRequested, this,
        [this, list](int item, const QPoint& pos) { popup(commandsFor(list, item), pos, list); });
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(list->listView()),
                                 static_cast<QAbstractItemView*>(list->reportView())}) {
        // Keys reach the view itself while mouse events reach its viewport, so both are watched,
        // for the icon view and the report alike.
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
    }
}

void ShellCommands::attachTree(ShellTree* tree) {
    m_trees.append(tree);
    connect(tree, &ShellTree::contextMenuRequested, this,
            [this, tree](const shell::Place& place, const QPoint& pos) {
                // The node under the pointer: a folder can stand in two branches.
                QModelIndex node = tree->indexAt(tree->viewport()->mapFromGlobal(pos));
                // Falls back to a search by place when the position does not lie on a node of that
                // place, as can happen with a menu opened from the keyboard.
                if (!node.isValid() || !shell::samePlace(tree->placeAt(node), place))
                    node = tree->indexOf(place);
                if (node.isValid()) popup(commandsFor(tree, node), pos, tree);
            });
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
}

// Maps a watched view or viewport back to its list; null for anything else, which the key handler
// uses to go on to the trees.
ShellList* ShellCommands::listOf(QObject* watched) const {
    for (const QPointer<ShellList>& list : m_lists) {
        if (!list) continue;
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(list->listView()),
                                     static_cast<QAbstractItemView*>(list->reportView())})
            if (watched == v || watched == v->viewport()) return list;
    }
    return nullptr;
}

ShellTree* ShellCommands::treeOf(QObject* watched) const {
    for (const QPointer<ShellTree>& tree : m_trees)
        if (tree && (watched == tree || watched == tree->viewport())) return tree;
    return nullptr;
}

// ---- menus ----

ShellCommandList ShellCommands::commandsFor(ShellList* list, int item) {
    ShellCommandList out;
    const shell::Place place = list->currentPlace();
    // A place without a path offers no commands, and popup() shows no menu for an empty list.
    if (!place.hasPath()) return out;
    // Any index outside the rows, such as -1, stands for the empty space and gets the folder's own
    // commands.
    if (item < 0 || item >= list->count()) {
        // The list's own folder, from its empty space.
        const QByteArray folder = place.path;
        // Whether pasting is enabled is settled when the list is built; pasteInto reads the
        // clipboard again and does nothing if the files have gone by then.
        out.append({kPaste, clipboardHasFiles(), [this, folder] { pasteInto(folder); }});
        out.append({kProperties, true, [this, place, guard = QPointer<ShellList>(list)] {
                        showProperties(place, guard);
                    }});
        return out;
    }
    const QByteArray path = list->itemPath(item);
    // The commands run later, when the list may be gone or its rows may have moved. They therefore
    // hold a guarded pointer and the path, never the row number.
    QPointer<ShellList> guard(list);
    out.append({kOpen, true, [path] {
                    const shell::LaunchOutcome opened = shell::openWithDefault(path);
                    if (!opened) fail(opened.message);
                }});
    out.append({kCut, true, [this, path] { copyToClipboard({path}, true); }});
    out.append({kCopy, true, [this, path] { copyToClipboard({path}, false); }});
    out.append({kRename, true, [this, guard, path] {
                    if (!guard) return;
                    // The row is looked up again by path; if the file has left the list, nothing
                    // happens.
                    for (int i = 0; i < guard->count(); ++i)
                        if (guard->itemPath(i) == path) return startRename(guard, i);
                }});
    out.append({kDelete, true, [this, guard, path] {
                    if (trash(path, false) && guard) guard->reread();
                }});
    shell::Place file;
    file.path = path;
    file.display = list->itemText(item);
    out.append({kProperties, true, [this, file, guard] { showProperties(file, guard); }});
    return out;
}

ShellCommandList ShellCommands::commandsFor(ShellTree* tree, const QModelIndex& node) {
    ShellCommandList out;
    const shell::Place place = tree->placeAt(node);
    if (!node.isValid()) return out;
    QPointer<ShellTree> guard(tree);
    // Persistent, so it follows the node when rows are inserted or removed around it and turns
    // invalid when the node itself goes.
    const QPersistentModelIndex at(node);
    out.append({kOpen, true, [guard, at] {
                    if (!guard || !at.isValid()) return;
                    guard->selectionModel()->setCurrentIndex(at,
                                                             QItemSelectionModel::ClearAndSelect);
                    guard->expand(at);
                }});
    if (place.kind == shell::Place::Volume && place.ejectable) {
        out.append({kEject, true, [this, id = place.volume] {
                        // The callback shares ownership of the busy cursor, which so lasts beyond
                        // this function, until the callback itself is released.
                        auto busy = std::make_shared<controls::BusyCursor>();
                        shell::ejectVolume(id, this, [busy](const QString& error) {
                            if (!error.isEmpty()) fail(error);
                        });
                    }});
    }
    if (place.hasPath()) {
        const QByteArray path = place.path;
        // Fixed places keep Open, Paste and Properties but get none of the commands that would
        // move, copy or rename the folder.
        const bool fixed = isFixed(place);
        if (!fixed) out.append({kCut, true, [this, path] { copyToClipboard({path}, true); }});
        if (!fixed) out.append({kCopy, true, [this, path] { copyToClipboard({path}, false); }});
        out.append(
            {kPaste, clipboardHasFiles(), [this, guard, at, path] { pasteInto(path, guard, at); }});
        if (!fixed) {
            out.append({kRename, true, [this, guard, at] {
                            if (guard && at.isValid()) startRename(guard, at);
                        }});
            out.append({kDelete, true, [this, guard, at, path] {
                            if (!trash(path, true)) return;
                            // The parent is read again, since the trashed folder was one of its
                            // children. The lists follow, as one of them may have been showing
                            // that folder among its items.
                            if (guard && at.isValid()) guard->refreshNode(at.parent());
                            rereadLists();
                        }});
        }
    }
    out.append({kProperties, true, [this, place, guard] { showProperties(place, guard); }});
    return out;
}

QStringList ShellCommands::texts(const ShellCommandList& commands) {
    QStringList out;
    for (const ShellCommand& c : commands)
        out.append(c.text);
    return out;
}

// Returns whether a command was run: false when the text is not in the list or its command is
// disabled. A failing command throws instead of returning false.
bool ShellCommands::run(const ShellCommandList& commands, const QString& text) {
    for (const ShellCommand& c : commands) {
        if (c.text != text) continue;
        if (!c.enabled) return false;
        c.run();
        return true;
    }
    return false;
}

void ShellCommands::popup(const ShellCommandList& commands, const QPoint& globalPos,
                          QWidget* parent) {
    if (commands.isEmpty()) return;
    QMenu menu(parent);
    for (const ShellCommand& c : commands)
        menu.addAction(c.text)->setEnabled(c.enabled);
    // The command runs after the menu has closed, so that an error it raises
    // comes out of this handler, not out of the menu's own loop.
    QAction* chosen = menu.exec(globalPos);
    if (!chosen) return;
    // Actions were added in the order of the commands and nothing else is in the menu, so the
    // action's position is the command's index. A separator would break this.
    const int at = int(menu.actions().indexOf(chosen));
    if (at >= 0 && at < commands.size()) commands[at].run();
}

// ---- the commands ----

void ShellCommands::copyToClipboard(const QList<QByteArray>& paths, bool cut) {
    // The clipboard takes ownership of the data, hence release(). Cutting moves nothing by itself:
    // the flag travels with the paths and takes effect at the paste.
    QGuiApplication::clipboard()->setMimeData(shell::encodeFiles({paths, cut}).release());
}

bool ShellCommands::clipboardHasFiles() {
    return !shell::decodeFiles(QGuiApplication::clipboard()->mimeData()).paths.isEmpty();
}

void ShellCommands::pasteInto(const QByteArray& folder) {
    pasteInto(folder, nullptr, {});
}

// `from` and `node` name the branch the paste was started on, and may be null and invalid. They
// matter because a folder can stand under two nodes of a tree, and a search by path might refresh
// the other one.
void ShellCommands::pasteInto(const QByteArray& folder, ShellTree* from,
                              const QPersistentModelIndex& node) {
    const shell::ClipboardFiles files =
        shell::decodeFiles(QGuiApplication::clipboard()->mimeData());
    if (files.paths.isEmpty()) return;
    shell::PasteOutcome outcome;
    {
        // The inner block restores the cursor before the views are read again and before an error
        // is raised.
        controls::BusyCursor busy;
        outcome = shell::paste(files, folder);
    }
    // After a cut the files are no longer where the clipboard says.
    if (files.cut && outcome.ok()) QGuiApplication::clipboard()->clear();
    // The folder's branch is read again even when the paste stopped part-way.
    for (const QPointer<ShellTree>& tree : m_trees) {
        if (!tree) continue;
        const QModelIndex at = tree == from && node.isValid()
                                   ? QModelIndex(node)
                                   : tree->indexOf(shell::placeForPath(folder));
        if (at.isValid()) tree->refreshNode(at);
    }
    // A tree that was never attached is not reached by the loop above, so its node is refreshed
    // here.
    if (from && node.isValid() && !m_trees.contains(from)) from->refreshNode(node);
    rereadLists();
    // Raised last, so that files pasted before the failure already show in the trees and lists.
    if (!outcome.ok()) fail(outcome.message);
}

// Has three endings: false when the user declines, an exception when the move fails, true when it
// is done. Callers refresh on true alone. `folder` picks the wording of the question and nothing
// else.
bool ShellCommands::trash(const QByteArray& path, bool folder) {
    const QString name = shell::decodeName(shell::fileName(path));
    const QString question = folder ? QStringLiteral("Переместить папку «%1» со всем её содержимым "
                                                     "в корзину?")
                                          .arg(name)
                                    : QStringLiteral("Переместить файл «%1» в корзину?").arg(name);
    if (!m_confirm(question)) return false;
    shell::TrashOutcome outcome;
    {
        controls::BusyCursor busy;
        outcome = shell::moveToTrash(path);
    }
    if (!outcome) fail(outcome.message);
    return true;
}

void ShellCommands::rereadLists() {
    for (const QPointer<ShellList>& list : m_lists)
        if (list) list->reread();
}

void ShellCommands::renameInList(ShellList* list, int item, const QString& newName) {
    if (!list->currentPlace().hasPath() || item < 0 || item >= list->count()) return;
    const QByteArray path = list->itemPath(item);
    // An unchanged name is not an error and touches neither the disk nor the list.
    if (newName == list->itemText(item)) return;
    const shell::RenameOutcome r = shell::renameItem(path, newName.toUtf8());
    if (!r) fail(shell::renameFailedText(newName));
    // The renamed file is selected again once the list has read it.
    QPointer<ShellList> guard(list);
    // The handler has to disconnect itself, but its connection exists only after connect()
    // returns. The shared holder lets it read the handle later. Without the disconnect, each later
    // reading would select this file again.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(list, &ShellList::loaded, this, [guard, once, newPath = r.newPath] {
        QObject::disconnect(*once);
        if (!guard) return;
        for (int i = 0; i < guard->count(); ++i)
            if (guard->itemPath(i) == newPath) {
                guard->setSelectedIndex(i);
                break;
            }
    });
    // Comes after the connect, so that the signal is caught however soon the reading ends.
    list->reread();
}

void ShellCommands::renameInTree(ShellTree* tree, const QModelIndex& node, const QString& newName) {
    const shell::Place place = tree->placeAt(node);
    if (!node.isValid() || isFixed(place) || newName == place.display) return;
    // Taken before the rename, while the old paths still match the tree.
    const shell::Place selected = tree->selectedPlace();
    // The added "/" keeps siblings apart: with "/a/b" renamed, "/a/b/c" is under it but "/a/bc" is
    // not.
    const bool under = selected.hasPath() &&
                       (selected.path == place.path || selected.path.startsWith(place.path + "/"));
    const QPersistentModelIndex parent(node.parent());
    const shell::RenameOutcome r = shell::renameItem(place.path, newName.toUtf8());
    if (!r) fail(shell::renameFailedText(newName));
    // Done before showFolder, so the tree already knows the new name when it is asked for it.
    if (parent.isValid()) tree->refreshNode(parent);
    if (under) {
        // The selection goes along with the folder, and the views linked to
        // the tree follow.
        tree->showFolder(r.newPath + selected.path.mid(place.path.size()));
        const QModelIndex now = tree->selectedNode();
        // Selecting a node that is already selected emits no selectionChanged. Clearing first
        // makes the selection really change, which is what linked views hear.
        tree->selectionModel()->clearSelection();
        tree->selectionModel()->setCurrentIndex(now, QItemSelectionModel::ClearAndSelect);
    }
}

ShellProperties* ShellCommands::showProperties(const shell::Place& place, QWidget* parent) {
    // Owned by the top-level window rather than the view, and without an owner when `parent` is
    // null. show() does not block, so the caller goes on while the window is open.
    QWidget* owner = parent ? parent->window() : nullptr;
    auto* window = place.hasPath() ? new ShellProperties(place.path, owner)
                                   : new ShellProperties(place, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// ---- rename in place ----

void ShellCommands::startRename(ShellList* list, int item) {
    if (!list->currentPlace().hasPath() || item < 0 || item >= list->count()) return;
    QAbstractItemView* view = list->currentView();
    const QModelIndex index = view->model()->index(item, 0);
    const QByteArray path = list->itemPath(item);
    QPointer<ShellList> guard(list);
    // The old name goes to the editor as the text to compare with; the callback below is reached
    // only with a different one.
    openEditor(view, index, list->itemText(item), false, [this, guard, path](const QString& name) {
        if (!guard) return;
        // Found again by path: the list may have been read again meanwhile.
        for (int i = 0; i < guard->count(); ++i)
            if (guard->itemPath(i) == path) {
                renameInList(guard, i, name);
                return;
            }
        fail(shell::renameFailedText(name));
    });
}

void ShellCommands::startRename(ShellTree* tree, const QModelIndex& node) {
    const shell::Place place = tree->placeAt(node);
    // Stops F2 and the slow click on fixed places, which do not pass through the menu that leaves
    // Rename out.
    if (!node.isValid() || isFixed(place)) return;
    QPointer<ShellTree> guard(tree);
    openEditor(tree, node, place.display, true, [this, guard, place](const QString& name) {
        if (!guard) return;
        // The tree may have been refreshed while the editor was open, so the node is found anew by
        // its place instead of keeping the index.
        const QModelIndex now = guard->indexOf(place);
        if (!now.isValid()) fail(shell::renameFailedText(name));
        renameInTree(guard, now, name);
    });
}

void ShellCommands::openEditor(QAbstractItemView* view, const QModelIndex& index,
                               const QString& name, bool folder,
                               std::function<void(const QString&)> apply) {
    // Drops an edit still open without applying it. The armed click goes too, or its timer could
    // open a second editor over this one.
    closeEditor();
    m_armed = {};
    m_slowClick.stop();
    // Before visualRect, which gives viewport coordinates that scrolling changes.
    view->scrollTo(index);
    auto* edit = new RenameEdit(view->viewport());
    edit->setText(name);
    edit->setFont(view->font());
    const QFontMetrics fm(view->font());
    QRect r = view->visualRect(index);
    const QSize icon = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    const auto* listView = qobject_cast<QListView*>(view);
    if (listView && icon.height() >= 32) {
        // Large icons: the name is under the icon.
        r = QRect(r.left(), r.top() + icon.height() + 4, qMax(r.width(), 100), fm.height() + 6);
    } else {
        // Moving the left edge keeps the right one: an item 200 wide with a 16-pixel icon leaves
        // 180. The width then grows if the name plus 24 pixels needs more, beyond the item if it
        // must.
        r.setLeft(r.left() + icon.width() + 4);
        r.setWidth(qMax(r.width(), fm.horizontalAdvance(name) + 24));
        r.setHeight(qMax(r.height(), fm.height() + 4));
    }
    edit->setGeometry(r);
    // "report.txt" starts with "report" selected, so typing replaces the name and keeps the
    // extension; a folder's name is selected whole.
    edit->setSelection(0, int(folder ? name.size() : extensionOf(name)));
    QPointer<QAbstractItemView> back(view);
    edit->finish = [this, edit, name, back, apply](bool ok) {
        if (m_editor != edit) return; // already finished
        const QString text = edit->text();
        // Cleared before hide(), because hiding a focused editor sends a focus-out that calls
        // finish again; the check at the top then ignores it.
        m_editor = nullptr;
        edit->hide();
        // Deferred, as this runs inside the editor's own key or focus handler.
        edit->deleteLater();
        if (back) back->setFocus();
        // Last, since apply may throw; by now the editor is closed and the focus is back in the
        // view.
        if (ok && text != name) apply(text);
    };
    m_editor = edit;
    edit->show();
    edit->setFocus();
}

void ShellCommands::closeEditor() {
    if (QLineEdit* e = m_editor) {
        // Cleared first for the same reason as in finish: the focus-out caused by hide() would
        // otherwise apply the typed name.
        m_editor = nullptr;
        e->hide();
        e->deleteLater();
    }
}

// ---- keys and clicks ----

bool ShellCommands::handleKey(QObject* watched, QKeyEvent* key) {
    // The keypad's Enter carries a modifier of its own, which would make Alt+Enter from there fail
    // the exact comparisons below.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (ShellList* list = listOf(watched)) {
        const int sel = list->selectedIndex();
        const shell::Place place = list->currentPlace();
        if (mods == Qt::NoModifier && k == Qt::Key_F2) {
            startRename(list, sel);
            return true;
        }
        if (mods == Qt::AltModifier && enter) {
            if (sel >= 0)
                run(commandsFor(list, sel), kProperties);
            else
                showProperties(place, list);
            return true;
        }
        if (mods == Qt::ControlModifier && (k == Qt::Key_C || k == Qt::Key_X)) {
            if (sel >= 0 && place.hasPath()) copyToClipboard({list->itemPath(sel)}, k == Qt::Key_X);
            // Consumed even with nothing to copy: left to the view, Ctrl+C would put the current
            // item's text on the clipboard in place of files.
            return true;
        }
        if (mods == Qt::ControlModifier && k == Qt::Key_V) {
            if (place.hasPath()) pasteInto(place.path);
            return true;
        }
        return false;
    }
    if (ShellTree* tree = treeOf(watched)) {
        const QModelIndex node = tree->selectedNode();
        const shell::Place place = tree->placeAt(node);
        if (mods == Qt::NoModifier && k == Qt::Key_F2) {
            startRename(tree, node);
            return true;
        }
        if (mods == Qt::AltModifier && enter) {
            if (node.isValid()) showProperties(place, tree);
            return true;
        }
        if (mods == Qt::ControlModifier && (k == Qt::Key_C || k == Qt::Key_X)) {
            if (node.isValid() && !isFixed(place)) copyToClipboard({place.path}, k == Qt::Key_X);
            return true;
        }
        if (mods == Qt::ControlModifier && k == Qt::Key_V) {
            // Goes through the menu command, which knows the selected node and refreshes that
            // branch; it is not run when disabled.
            if (node.isValid()) run(commandsFor(tree, node), kPaste);
            return true;
        }
    }
    return false;
}

bool ShellCommands::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (handleKey(watched, static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        ShellTree* tree = treeOf(watched);
        if (tree && watched == tree->viewport() && mouse->button() == Qt::RightButton)
            return true; // the menu is for the folder under the pointer; the selection stays
        QObject* owner = watched->parent();
        auto* view = qobject_cast<QAbstractItemView*>(owner);
        // Slow clicks count on the viewport of an item view with the left button; other events go
        // on untouched.
        if (!view || watched != view->viewport() || mouse->button() != Qt::LeftButton) break;
        // The filter runs before the view handles the press, so the selection seen below is the
        // one from before this click. That is how a second click is told from the first.
        const QModelIndex at = view->indexAt(mouse->position().toPoint());
        // A click in another column of the report counts for its row; column 0 holds the name and
        // is what gets compared and edited.
        const QModelIndex row = at.isValid() ? at.sibling(at.row(), 0) : QModelIndex();
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_armed = {};
            m_slowClick.stop();
        } else if (event->type() == QEvent::MouseButtonPress) {
            // A second click on the item already selected renames it, unless it
            // turns out to be a double click.
            m_slowClick.stop();
            // On the item itself: a tree's expand button is not part of it.
            const bool again = row.isValid() && mouse->modifiers() == Qt::NoModifier &&
                               view->visualRect(at).contains(mouse->position().toPoint()) &&
                               view->selectionModel()->isSelected(row) &&
                               view->selectionModel()->currentIndex().siblingAtColumn(0) == row &&
                               view->hasFocus() && !m_editor;
            // Arming happens at the press and the timer starts at the release, so holding the
            // button does not use up the wait.
            m_armed = again ? SlowClick{view, row} : SlowClick{};
        } else if (m_armed.view == view && m_armed.index == row) {
            // Waits a little longer than a double click may take: with an interval of 400 ms, 450.
            // A second press within that time stops the timer. A release on another row, as after
            // a drag, disarms instead.
            m_slowClick.start(QApplication::doubleClickInterval() + 50);
        } else {
            m_armed = {};
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
