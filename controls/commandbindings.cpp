/*
 * Turns menu requests, key presses and right clicks on the attached lists and trees into runs of
 * the item commands. Menus and most keys go through the same list, built afresh by commandsFor()
 * for the item concerned, so that a key does only what the menu would offer at that moment. An
 * entry is known by its plain text: popup() looks up its label by it, and a key is first turned
 * into a text, which run() then finds in the list. The entries may run long after they were built,
 * so they hold paths by value, and views and nodes through guarded pointers and persistent
 * indexes.
 */
#include "controls/commandbindings.h"
#include "controls/filelist.h"
#include "controls/foldertree.h"
#include "controls/itemcommands.h"
#include "controls/opening.h"
#include "shell/apps.h"
#include "shell/jobs.h"
#include "shell/paths.h"

#include <QAbstractItemView>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTimer>

namespace controls {

namespace {

// These texts, without accelerators, are what run() and handleKey() compare, so they serve as the
// entries' identities as well as their wording. They stand above kBindings because its rows copy
// them when the program starts, in the order of definition.
const QString kOpen = QStringLiteral("Открыть");
const QString kOpenWith = QStringLiteral("Открыть с помощью");
const QString kOtherApp = QStringLiteral("Другая программа...");
const QString kEject = QStringLiteral("Извлечь");
const QString kCut = QStringLiteral("Вырезать");
const QString kCopy = QStringLiteral("Копировать");
const QString kPaste = QStringLiteral("Вставить");
const QString kRename = QStringLiteral("Переименовать");
const QString kDelete = QStringLiteral("Удалить");
const QString kNewFolder = QStringLiteral("Создать папку");
const QString kRestore = QStringLiteral("Восстановить");
const QString kDeleteForGood = QStringLiteral("Удалить навсегда");
const QString kEmptyTrash = QStringLiteral("Очистить корзину");
const QString kProperties = QStringLiteral("Свойства");

// Each entry as the menus show it: its accelerator (one letter per menu)
// and the key that runs it in the views, the same in every view.
struct Binding {
    QString text;
    QString label;
    // Left at its default, the entry has no key and its label shows none.
    QKeyCombination key;
};
// The first row with a matching key wins. Delete stands in two rows, so entryForKey() answers with
// kDelete, and handleKey() changes that to kDeleteForGood when the list shows the Trash. The key
// in the second of these rows serves the label.
const Binding kBindings[] = {
    {kOpen, QStringLiteral("&Открыть"), {}},
    {kOpenWith, QStringLiteral("Открыть с &помощью"), {}},
    {kOtherApp, QStringLiteral("&Другая программа..."), {}},
    {kEject, QStringLiteral("&Извлечь"), {}},
    {kCut, QStringLiteral("Вы&резать"), Qt::ControlModifier | Qt::Key_X},
    {kCopy, QStringLiteral("&Копировать"), Qt::ControlModifier | Qt::Key_C},
    {kPaste, QStringLiteral("Вст&авить"), Qt::ControlModifier | Qt::Key_V},
    {kRename, QStringLiteral("Переименова&ть"), Qt::Key_F2},
    {kDelete, QStringLiteral("&Удалить"), Qt::Key_Delete},
    {kNewFolder, QStringLiteral("&Создать папку"),
     Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_N},
    {kRestore, QStringLiteral("&Восстановить"), {}},
    {kDeleteForGood, QStringLiteral("&Удалить навсегда"), Qt::Key_Delete},
    {kEmptyTrash, QStringLiteral("О&чистить корзину"), {}},
    {kProperties, QStringLiteral("Сво&йства"), Qt::AltModifier | Qt::Key_Enter},
};

// Brings the two Enter keys and the keypad to one form, so that the table needs one row for each.
// Alt+Return becomes Alt+Enter and finds kProperties; so does Alt with the keypad's Enter, once
// the keypad flag is taken off.
QKeyCombination combination(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key() == Qt::Key_Return ? int(Qt::Key_Enter) : key->key();
    return QKeyCombination(mods, Qt::Key(k));
}

// The menu entry a key runs; empty for other keys.
QString entryForKey(const QKeyEvent* key) {
    const QKeyCombination pressed = combination(key);
    // The default combination has to be skipped: it stands for Qt::Key_unknown, and a key Qt
    // cannot name would otherwise run the first entry that has no key.
    for (const Binding& b : kBindings)
        // F2 the menu only shows: it is the views' own key for their editor.
        if (b.key != QKeyCombination() && b.key == pressed && b.text != kRename) return b.text;
    return {};
}

// "&Копировать\tCtrl+C": the key is shown, not bound, so that a key pressed
// in the open menu is the menu's.
QString menuLabel(const QString& text) {
    for (const Binding& b : kBindings) {
        if (b.text != text) continue;
        if (b.key == QKeyCombination()) return b.label;
        return b.label + QLatin1Char('\t') + QKeySequence(b.key).toString(QKeySequence::NativeText);
    }
    // Names from outside the table, such as an application's, are shown as they are.
    return text;
}

// How long a menu waits for the applications of a file's type before it
// opens without them (they come into it when they come).
constexpr std::chrono::milliseconds AppsBudget(50);

// "Открыть с помощью": the applications for the file's type, the default
// first, then the chooser.
void openWithEntries(const QByteArray& path, QObject* context, QWidget* parent,
                     const ItemCommand::Fill& fill) {
    QPointer<QWidget> guard(parent);
    // Captures by value, since the late answer may call it after this function has returned. The
    // identifier of each application is copied too, as `found` belongs to the caller.
    auto entries = [path, guard](const shell::AppsForFile& found) {
        ItemCommandList out;
        for (const shell::App& app : found.apps)
            out.append({app.name, true, [path, id = app.id] { controls::openWith(path, id); },
                        controls::appIcon(app)});
        out.append({kOtherApp, true, [path, guard] { controls::chooseApplication(path, guard); }});
        return out;
    };
    // Either the answer comes within the budget and is returned, or the last function gets it
    // later.
    const std::optional<shell::AppsForFile> now = shell::runJobWithin(
        path, context, AppsBudget, [path] { return shell::appsForFile(path); },
        [fill, entries](const shell::AppsForFile& found) { fill(entries(found)); });
    // Without an answer in time this gives the chooser alone, and the later call of `fill`
    // replaces that with the full list. So `fill` must bear being called twice.
    fill(entries(now.value_or(shell::AppsForFile{})));
}

} // namespace

// Being a child of the commands, this object is deleted with them, which is why m_commands can be
// a plain pointer.
CommandBindings::CommandBindings(ItemCommands* commands)
    : QObject(commands), m_commands(commands) {}

// ---- attaching ----

void CommandBindings::attach(FileList* list) {
    m_lists.append(list);
    m_commands->keepInStep(list);
    connect(list, &FileList::contextMenuRequested, this, [this, list](int item, const QPoint& pos) {
        popup(commandsFor(list, item), pos, list);
    });
    // Keys arrive at the view and mouse events at its viewport, so both are watched; listOf()
    // recognises either.
    auto watch = [this](QAbstractItemView* v) {
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
    };
    for (QAbstractItemView* v : list->views())
        watch(v);
    // A view the list makes later gets the same filters; without this its keys would not reach the
    // commands.
    connect(list, &FileList::viewMade, this, watch);
    // A drop pastes once it is over: the program it came from waits for the
    // answer meanwhile.
    connect(list, &FileList::filesDropped, this, [c = m_commands](const controls::FileDrop& drop) {
        QTimer::singleShot(0, c, [c, drop] { c->dropInto(drop); });
    });
}

void CommandBindings::attach(FolderTree* tree) {
    m_trees.append(tree);
    m_commands->keepInStep(tree);
    connect(tree, &FolderTree::contextMenuRequested, this,
            [this, tree](const shell::Place& place, const QPoint& pos) {
                // The node under the pointer: a folder can stand in two branches.
                QModelIndex node = tree->indexAt(tree->viewport()->mapFromGlobal(pos));
                // The signal gives a place and not a node, so the node is looked up by position
                // first. If another place or nothing lies there, the first guess is dropped for
                // the node the tree finds by place.
                if (!node.isValid() || !shell::samePlace(tree->placeAt(node), place))
                    node = tree->indexOf(place);
                if (node.isValid()) popup(commandsFor(tree, node), pos, tree);
            });
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    connect(tree, &FolderTree::filesDropped, this,
            [c = m_commands, guard = QPointer<FolderTree>(tree)](
                const controls::FileDrop& drop, const QPersistentModelIndex& node) {
                // By the time this runs the tree may be gone or its rows moved: the guard becomes
                // null and the persistent index follows its row.
                QTimer::singleShot(0, c,
                                   [c, drop, guard, node] { c->dropInto(drop, guard, node); });
            });
}

FileList* CommandBindings::listOf(QObject* watched) const {
    for (const QPointer<FileList>& list : m_lists) {
        // A destroyed list leaves a null pointer behind in m_lists.
        if (!list) continue;
        for (QAbstractItemView* v : list->views())
            if (watched == v || watched == v->viewport()) return list;
    }
    return nullptr;
}

FolderTree* CommandBindings::treeOf(QObject* watched) const {
    for (const QPointer<FolderTree>& tree : m_trees)
        if (tree && (watched == tree || watched == tree->viewport())) return tree;
    return nullptr;
}

// ---- menus ----

ItemCommandList CommandBindings::commandsFor(FileList* list, int item) {
    ItemCommandList out;
    ItemCommands* c = m_commands;
    const shell::Place place = list->currentPlace();
    QPointer<FileList> guard(list);
    // Tested before the path, so that the Trash gets its own entries whether or not its place has
    // one.
    if (place.kind == shell::Place::Trash) return trashCommands(list, item);
    // An empty list means no menu in popup() and false from run().
    if (!place.hasPath()) return out;
    // Covers -1, for empty space or no selection, and an index past the end: in a list of 5 files,
    // item 5 gives the folder's entries.
    if (item < 0 || item >= list->count()) {
        // The list's own folder, from its empty space.
        const QByteArray folder = place.path;
        out.append(
            {kPaste, ItemCommands::clipboardHasFiles(), [c, folder] { c->pasteInto(folder); }});
        out.append({kNewFolder, true, [c, folder] { c->newFolder(folder); }});
        out.append(
            {kProperties, true, [place, guard] { ItemCommands::showProperties(place, guard); }});
        return out;
    }
    const QByteArray path = list->itemPath(item);
    out.append({kOpen, true, [path, guard] { ItemCommands::openFile(path, guard); }});
    ItemCommand with{kOpenWith};
    // Called by popup() as it builds the menu, so the applications are looked up when the menu is
    // wanted and not for each key that passes through here.
    with.submenu = [this, path, guard](const ItemCommand::Fill& fill) {
        openWithEntries(path, this, guard, fill);
    };
    out.append(with);
    out.append({kCut, true, [path] { ItemCommands::copyToClipboard({path}, true); }});
    out.append({kCopy, true, [path] { ItemCommands::copyToClipboard({path}, false); }});
    out.append({kRename, true, [guard, path] {
                    if (!guard) return;
                    // Found again by name: the list may have been read again meanwhile.
                    const int i = guard->itemOf(shell::fileName(path));
                    // The name alone is not enough: if the list has moved from /a to /b meanwhile,
                    // /b/x would be found for /a/x, and the wrong file renamed.
                    if (i < 0 || guard->itemPath(i) != path) return;
                    QAbstractItemView* view = guard->currentView();
                    view->edit(view->model()->index(i, 0));
                }});
    out.append({kDelete, true, [c, guard, path] { c->trashFile(guard, path); }});
    // The list gives a path and a text, while the properties take a place, so one is put together
    // from the two.
    shell::Place file;
    file.path = path;
    file.display = list->itemText(item);
    out.append({kProperties, true, [file, guard] { ItemCommands::showProperties(file, guard); }});
    return out;
}

// The Trash's: an item is restored or removed for good; the place itself
// emptied.
ItemCommandList CommandBindings::trashCommands(FileList* list, int item) {
    ItemCommands* c = m_commands;
    QPointer<FileList> guard(list);
    const std::optional<shell::TrashItem> trashed = list->trashItem(item);
    // No trashed item stands behind this index, so the entries are for the Trash itself. Emptying
    // is off while the list shows nothing.
    if (!trashed) {
        const shell::Place place = list->currentPlace();
        return {
            {kEmptyTrash, list->count() > 0, [c] { c->emptyTrash(); }},
            {kProperties, true, [place, guard] { ItemCommands::showProperties(place, guard); }}};
    }
    shell::Place where;
    where.path = trashed->file;
    where.display = list->itemText(item);
    // The record is copied into each command, as `trashed` ends with this call.
    return {{kRestore, true, [c, i = *trashed] { c->restore(i); }},
            {kDeleteForGood, true, [c, i = *trashed] { c->removeForGood(i); }},
            {kProperties, true, [where, guard] { ItemCommands::showProperties(where, guard); }}};
}

ItemCommandList CommandBindings::commandsFor(FolderTree* tree, const QModelIndex& node) {
    ItemCommandList out;
    ItemCommands* c = m_commands;
    const shell::Place place = tree->placeAt(node);
    // No node, no entries: a key pressed in a tree without a selection then does nothing.
    if (!node.isValid()) return out;
    QPointer<FolderTree> guard(tree);
    // Follows the node when rows are added or removed around it, and turns invalid when the node
    // goes, which the commands below test before they use it.
    const QPersistentModelIndex at(node);
    out.append({kOpen, true, [guard, at] {
                    if (guard && at.isValid()) ItemCommands::openFolder(guard, at);
                }});
    if (place.kind == shell::Place::Volume && place.ejectable)
        out.append({kEject, true, [c, id = place.volume] { c->eject(id); }});
    if (place.kind == shell::Place::Trash)
        out.append({kEmptyTrash, true, [c] { c->emptyTrash(); }});
    if (place.hasPath()) {
        const QByteArray path = place.path;
        const bool fixed = shell::isFixed(place);
        // A fixed place can be pasted into and given new folders, but not cut, copied, renamed or
        // deleted. Shift+Delete relies on this too: handleKey() looks for kDelete among these
        // entries before it deletes.
        if (!fixed) {
            out.append({kCut, true, [path] { ItemCommands::copyToClipboard({path}, true); }});
            out.append({kCopy, true, [path] { ItemCommands::copyToClipboard({path}, false); }});
        }
        out.append({kPaste, ItemCommands::clipboardHasFiles(),
                    [c, guard, at, path] { c->pasteInto(path, guard, at); }});
        if (!fixed) {
            out.append({kRename, true, [guard, at] {
                            if (guard && at.isValid()) guard->edit(at);
                        }});
            out.append({kDelete, true, [c, guard, at, path] { c->trashFolder(guard, at, path); }});
        }
        out.append({kNewFolder, true, [c, guard, path] {
                        if (guard) c->newFolder(path, guard);
                    }});
    }
    out.append({kProperties, true, [place, guard] { ItemCommands::showProperties(place, guard); }});
    return out;
}

QStringList CommandBindings::texts(const ItemCommandList& commands) {
    QStringList out;
    for (const ItemCommand& c : commands)
        out.append(c.text);
    return out;
}

bool CommandBindings::run(const ItemCommandList& commands, const QString& text) {
    for (const ItemCommand& c : commands) {
        if (c.text != text) continue;
        // An entry that is off counts as not run, the same as a missing one.
        if (!c.enabled) return false;
        c.run();
        return true;
    }
    return false;
}

void CommandBindings::popup(const ItemCommandList& commands, const QPoint& globalPos,
                            QWidget* parent) {
    if (commands.isEmpty()) return;
    QMenu menu(parent);
    // What each entry runs, for the one chosen; a submenu's entries may come
    // after the menu has opened, and after it has closed.
    auto runs = std::make_shared<QHash<QAction*, std::function<void()>>>();
    // Copied into the submenu's fill function, and with it a share of `runs`, which therefore
    // lives on if the answer comes after popup() has returned.
    auto addPlain = [runs](QMenu* into, const ItemCommand& c) {
        QAction* a = into->addAction(c.icon, menuLabel(c.text));
        a->setEnabled(c.enabled);
        runs->insert(a, c.run);
    };
    for (const ItemCommand& c : commands) {
        if (!c.submenu) {
            addPlain(&menu, c);
            continue;
        }
        QPointer<QMenu> sub = menu.addMenu(c.icon, menuLabel(c.text));
        sub->setEnabled(c.enabled);
        c.submenu([sub, runs, addPlain](const ItemCommandList& entries) {
            // The submenu is destroyed with the menu when popup() returns; a later answer finds
            // the pointer null.
            if (!sub) return;
            // Before clear(), which deletes these actions: afterwards they could no longer be
            // listed, and `runs` would keep keys to deleted objects.
            for (QAction* a : sub->actions())
                runs->remove(a);
            sub->clear();
            for (const ItemCommand& entry : entries) // no submenus of their own
                addPlain(sub, entry);
        });
    }
    // The command runs after the menu has closed, so that an error it raises
    // comes out of this handler, not out of the menu's own loop.
    QAction* chosen = menu.exec(globalPos);
    // Null when the menu was closed without a choice.
    if (!chosen) return;
    // Copied out first, because clear() destroys the stored functions. An entry chosen in a
    // submenu is found here as well, as exec() returns it and all entries share one table.
    const std::function<void()> run = runs->value(chosen);
    runs->clear();
    if (run) run();
}

// ---- keys and clicks ----

bool CommandBindings::handleKey(QObject* watched, QKeyEvent* key) {
    // True means the key is used up and the view does not see it. That holds even when nothing
    // could be run, such as Delete with no file selected, so the view's own handling does not step
    // in.
    const QKeyCombination pressed = combination(key);
    if (pressed == (Qt::ShiftModifier | Qt::Key_F10) || pressed == QKeyCombination(Qt::Key_Menu)) {
        // The menu of the selected item, over it.
        if (FileList* list = listOf(watched)) {
            QAbstractItemView* v = list->currentView();
            const int item = list->selectedIndex();
            // With nothing selected the rectangle stays invalid, and the folder's menu opens near
            // the view's top left corner, at 8, 8.
            const QRect r = item >= 0 ? v->visualRect(v->model()->index(item, 0)) : QRect();
            const QPoint at = r.isValid() ? r.center() : QPoint(8, 8);
            popup(commandsFor(list, item), v->viewport()->mapToGlobal(at), list);
            return true;
        }
        if (FolderTree* tree = treeOf(watched)) {
            const QModelIndex node = tree->selectedNode();
            const QRect r = tree->visualRect(node);
            if (node.isValid())
                popup(commandsFor(tree, node), tree->viewport()->mapToGlobal(r.center()), tree);
            return true;
        }
        return false;
    }
    if (pressed == (Qt::ShiftModifier | Qt::Key_Delete)) {
        // For good, after a question; only what the menus would delete.
        if (FileList* list = listOf(watched)) {
            const int item = list->selectedIndex();
            // Inside the Trash this is the menu's own entry; elsewhere the file is deleted
            // directly, `true` asking for good instead of into the Trash. A place without a path
            // does neither.
            if (item >= 0 && list->currentPlace().kind == shell::Place::Trash)
                run(commandsFor(list, item), kDeleteForGood);
            else if (item >= 0 && list->currentPlace().hasPath())
                m_commands->trashFile(list, list->itemPath(item), true);
            return true;
        }
        if (FolderTree* tree = treeOf(watched)) {
            const QPersistentModelIndex node(tree->selectedNode());
            const shell::Place place = tree->placeAt(node);
            if (node.isValid() && texts(commandsFor(tree, node)).contains(kDelete))
                m_commands->trashFolder(tree, node, place.path, true);
            return true;
        }
        return false;
    }
    QString entry = entryForKey(key);
    // Other keys, F2 among them, go on to the view.
    if (entry.isEmpty()) return false;
    if (FileList* list = listOf(watched)) {
        // What leaves the Trash leaves it for good.
        if (entry == kDelete && list->currentPlace().kind == shell::Place::Trash)
            entry = kDeleteForGood;
        // Paste and a new folder go into the list's folder, the others to the
        // selected file.
        const int item = entry == kPaste || entry == kNewFolder ? -1 : list->selectedIndex();
        // Where the place has no path commandsFor() is empty and run() gives false, so Alt+Enter
        // with nothing selected shows the place's properties from here.
        if (!run(commandsFor(list, item), entry) && entry == kProperties && item < 0)
            ItemCommands::showProperties(list->currentPlace(), list); // a place without a path
        return true;
    }
    if (FolderTree* tree = treeOf(watched)) {
        // Unlike in a list, paste and a new folder also go by the selection, which in a tree is
        // itself a folder.
        run(commandsFor(tree, tree->selectedNode()), entry);
        return true;
    }
    return false;
}

bool CommandBindings::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // Returning true from the filter keeps the event from the view.
        if (handleKey(watched, static_cast<QKeyEvent*>(event))) return true;
        break;
    // Press, release and double click are all held back, or the tree would still act on part of
    // the click. The menu comes all the same, as Qt sends its request as a separate event, which
    // passes here.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The menu is for the folder under the pointer; the selection stays.
        if (FolderTree* tree = treeOf(watched);
            tree && watched == tree->viewport() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace controls
