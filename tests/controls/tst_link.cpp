/*
 * Checks that a folder tree, a folder selector and a file list joined by a ViewLink end up at the
 * same place whichever of them is moved. Most tests put real folders on the test desktop, build a
 * Views, move one view by mouse, key or signal, wait for the list to report its read, and then
 * compare the three. The list reads asynchronously, so a comparison is meaningful only after
 * loadAfter() or a polling check. Two tests use a selector alone, for its entries, depths and text
 * field. Folders must exist before the view that should show them is built or moved.
 */
#include "controls/filelist.h"
#include "controls/foldercombo.h"
#include "controls/foldertree.h"
#include "controls/placeicons.h"
#include "controls/viewlink.h"
#include "look/styles.h"
#include "tests/common/home.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>

#include <functional>
#include <memory>

using namespace controls;

namespace {

// The spy is connected before the action runs, so a read that ends inside the action is already
// counted and no wait follows. Otherwise the event loop runs for up to 5 seconds; false means that
// no read was reported in that time.
bool loadAfter(FileList& list, const std::function<void()>& action) {
    QSignalSpy loaded(&list, &FileList::loaded);
    action();
    return loaded.count() > 0 || loaded.wait(5000);
}

// Compares the displayed text of the direct children only, in row order, and returns the first
// match. An invalid index means there is none, which removedFolderSendsAllViewsUp relies on to see
// a node disappear. Nothing is fetched or expanded here, so only rows the model already has are
// found.
QModelIndex childNamed(const FolderTree& tree, const QModelIndex& node, const QString& name) {
    const QAbstractItemModel* m = tree.model();
    for (int i = 0; i < m->rowCount(node); ++i)
        if (m->index(i, 0, node).data().toString() == name) return m->index(i, 0, node);
    return {};
}

// Finds the first entry whose path has exactly these bytes. Positions shift when the selector is
// rebuilt around another folder, so look the entry up again after each move; -1 is also the
// expected answer where a test checks that a folder is not offered.
int entryOf(const FolderCombo& combo, const QByteArray& path) {
    for (int i = 0; i < combo.count(); ++i)
        if (combo.placeAt(i).path == path) return i;
    return -1;
}

// The three views of the main window, linked, with the folder tree shown.
struct Views {
    // Members are destroyed in reverse order: the link goes first, while the views it was given
    // still exist, and the window then deletes its three children. Moving `link` above `window`
    // would turn that round.
    QWidget window;
    FolderCombo* combo = new FolderCombo(&window);
    FolderTree* tree = new FolderTree(&window);
    FileList* list = new FileList(&window);
    std::unique_ptr<ViewLink> link;

    Views() {
        // Watching is switched on for the tree because removedFolderSendsAllViewsUp expects it to
        // notice a folder deleted on disk.
        tree->setWatching(true);
        combo->setGeometry(0, 0, 226, 22);
        tree->setGeometry(0, 24, 225, 440);
        list->setGeometry(230, 0, 387, 464);
        window.resize(620, 470);
        // The link needs the three views to exist. It is made before the constructor shows the
        // window and before a test runs the event loop, so what the views report from the loop
        // finds it in place.
        link = std::make_unique<ViewLink>(tree, combo, list);
        window.show();
    }
    // All three show `path`.
    bool showAll(const QByteArray& path) const {
        // Looks at the current state without waiting, so callers finish a read or poll first. The
        // last comparison catches a selector whose current entry has moved while its text field
        // still shows the former name.
        return tree->selectedFolderPath() == path && combo->currentPlace().path == path &&
               list->currentFolder() == path &&
               combo->currentText() == combo->currentPlace().display;
    }
};

// Removes what an earlier run left under this name, then makes the folder and its subfolders in
// the order given. Callers name a parent before its child, as in "one", "one/two". Returns the
// full path, which is what showAll() compares with.
QByteArray folders(const QByteArray& name, const QList<QByteArray>& subs) {
    const QByteArray dir = fx::desktop() + "/" + name;
    fx::removeTree(dir);
    fx::makeFolder(dir);
    for (const QByteArray& s : subs)
        fx::makeFolder(dir + "/" + s);
    return dir;
}

} // namespace

class TestLink : public QObject {
    Q_OBJECT
private slots:
    void allStartOnTheDesktop() {
        // The file is made before the views, so the list's very first read already has to find it.
        fx::makeFile(fx::desktop() + "/start.txt");
        Views v;
        QVERIFY(QTest::qWaitForWindowExposed(&v.window));
        // Polls the state instead of using loadAfter(): the first read may have ended while the
        // window was being exposed, before a spy could be connected.
        QTRY_VERIFY_WITH_TIMEOUT(!v.list->isReading(), 5000);
        QVERIFY(v.showAll(fx::desktop()));
        QCOMPARE(v.combo->currentText(), QStringLiteral("Рабочий стол"));
        QCOMPARE(v.combo->currentIndex(), 0);
        QCOMPARE(v.tree->selectedPlace().kind, shell::Place::Desktop);
        QCOMPARE(v.list->currentPlace().kind, shell::Place::Desktop);
        bool listed = false;
        // Scans the whole list because the desktop may hold other files, so neither the position
        // nor the count is known.
        for (int i = 0; i < v.list->count(); ++i)
            listed |= v.list->itemText(i) == "start.txt";
        QVERIFY(listed);
    }

    void selectingInTheTreeMovesTheOthers() {
        const QByteArray dir = folders("from tree", {});
        fx::makeFile(dir + "/in tree folder");
        Views v;
        QVERIFY(QTest::qWaitForWindowExposed(&v.window));
        // Row 0 at the top level is the desktop, and the test folder is looked for among its
        // children.
        const QModelIndex node = childNamed(*v.tree, v.tree->model()->index(0, 0), "from tree");
        // The click goes to the middle of the node's rectangle, which exists only while its parent
        // is open; this therefore also needs the desktop node to be expanded from the start.
        QVERIFY(loadAfter(*v.list, [&] {
            QTest::mouseClick(v.tree->viewport(), Qt::LeftButton, {},
                              v.tree->visualRect(node).center());
        }));
        QVERIFY(v.showAll(dir));
        QCOMPARE(v.list->count(), 1);
        QCOMPARE(v.list->itemText(0), QStringLiteral("in tree folder"));
        // Depth counts from the desktop at 0, so a folder lying directly on it is at 1.
        QCOMPARE(v.combo->depthAt(v.combo->currentIndex()), 1);
    }

    // A choice in the selector takes effect when the drop-down closes: the
    // tree opens down to it and the list lists it.
    void choosingInTheSelectorMovesTheOthers() {
        const QByteArray dir = folders("chosen", {"deeper"});
        Views v;
        QVERIFY(QTest::qWaitForWindowExposed(&v.window));
        // Go deep first, then choose the desktop's folder from the drop-down.
        v.tree->showFolder(dir + "/deeper");
        // The three views are sent to the folder one by one here, with no reliance on the link;
        // only the list's move has a read to wait for.
        QVERIFY(loadAfter(*v.list, [&] { v.list->showFolder(dir + "/deeper"); }));
        v.combo->showFolder(dir + "/deeper");
        const int deeper = entryOf(*v.combo, dir + "/deeper");
        // Position 0 is the desktop and -1 means not found, so "greater than 0" rules out both.
        // Depths run desktop 0, "chosen" 1, "deeper" 2.
        QVERIFY(deeper > 0);
        QCOMPARE(v.combo->depthAt(deeper), 2);
        // Now back at the desktop, choose the folder from the drop-down.
        v.tree->showPlace(shell::desktop());
        v.list->showPlace(shell::desktop());
        v.combo->showPlace(shell::desktop());
        // Looked up afresh, since the selector has been sent back to the desktop and its entries
        // may have moved since `deeper` was found.
        const int chosen = entryOf(*v.combo, dir);
        QVERIFY(chosen > 0);
        v.combo->showPopup();
        QAbstractItemView* popup = v.combo->view();
        // The drop-down is a window of its own and has to be on screen before it can take the
        // click.
        QVERIFY(QTest::qWaitForWindowExposed(popup->window()));
        const QModelIndex entry = popup->model()->index(chosen, 0);
        // The drop-down shows a limited number of entries at once. Without scrolling, the entry's
        // rectangle could lie outside the viewport and the click would miss it.
        popup->scrollTo(entry);
        QVERIFY(v.tree->selectedPlace().kind == shell::Place::Desktop); // nothing yet
        QVERIFY(loadAfter(*v.list, [&] {
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                              popup->visualRect(entry).center());
        }));
        QVERIFY(!popup->isVisible());
        QVERIFY(v.showAll(dir));
        QVERIFY(v.tree->isExpanded(v.tree->selectedNode().parent()));
    }

    void choosingADeepEntryOpensTheTreeDownToIt() {
        const QByteArray dir = folders("deep", {"one", "one/two"});
        Views v;
        QVERIFY(QTest::qWaitForWindowExposed(&v.window));
        // The selector shows the chain of the folder the tree moved to.
        v.tree->showFolder(dir + "/one/two");
        // showFolder() moves the tree, and the signal emitted by hand then stands for the user's
        // choice, which the link passes to the selector and the list.
        QVERIFY(loadAfter(*v.list, [&] { emit v.tree->placeSelected(v.tree->selectedPlace()); }));
        QVERIFY(v.showAll(dir + "/one/two"));
        // The chain is desktop 0, "deep" 1, "one" 2, "two" 3.
        QCOMPARE(v.combo->depthAt(entryOf(*v.combo, dir + "/one/two")), 3);
        // Collapse the tree, send it and the list to the desktop, then pick
        // "one" from the selector's chain.
        v.tree->collapseAll();
        v.tree->showPlace(shell::desktop());
        // The selector is left alone, so its chain still holds "one" for the next step. Waiting
        // here keeps the desktop's read from being taken for the read of "one".
        QVERIFY(loadAfter(*v.list, [&] { v.list->showPlace(shell::desktop()); }));
        const int one = entryOf(*v.combo, dir + "/one");
        QCOMPARE(v.combo->depthAt(one), 2);
        // QComboBox does not emit activated() for setCurrentIndex(), only for a user's choice, so
        // the test makes both halves of that choice itself.
        QVERIFY(loadAfter(*v.list, [&] {
            v.combo->setCurrentIndex(one);
            emit v.combo->activated(one);
        }));
        QVERIFY(v.showAll(dir + "/one"));
        QCOMPARE(v.tree->selectedNode().data().toString(), QStringLiteral("one"));
        QVERIFY(v.tree->isExpanded(v.tree->selectedNode().parent()));
        // The selector was rebuilt around its new folder: "two" is off the chain.
        QCOMPARE(entryOf(*v.combo, dir + "/one/two"), -1);
    }

    void backspaceInTheListMovesTheOthers() {
        const QByteArray dir = folders("parent", {"child"});
        Views v;
        QVERIFY(QTest::qWaitForWindowExposed(&v.window));
        const QModelIndex node = childNamed(*v.tree, v.tree->model()->index(0, 0), "parent");
        v.tree->expand(node);
        const QModelIndex child = childNamed(*v.tree, node, "child");
        QVERIFY(loadAfter(*v.list, [&] {
            // ClearAndSelect moves the selection together with the current node; with NoUpdate
            // only the current node would move.
            v.tree->selectionModel()->setCurrentIndex(child, QItemSelectionModel::ClearAndSelect);
        }));
        QVERIFY(v.showAll(dir + "/child"));
        QVERIFY(
            loadAfter(*v.list, [&] { QTest::keyClick(v.list->listView(), Qt::Key_Backspace); }));
        QVERIFY(v.showAll(dir));
        QVERIFY(
            loadAfter(*v.list, [&] { QTest::keyClick(v.list->listView(), Qt::Key_Backspace); }));
        // Two presses climb "child" to "parent" to the desktop, which is entry 0 of the selector.
        QCOMPARE(v.tree->selectedPlace().kind, shell::Place::Desktop);
        QCOMPARE(v.combo->currentIndex(), 0);
    }

    // Alt+Up goes to the folder above, Alt+Left and Alt+Right back and
    // forward through the folders shown, from any of the views; a new folder
    // chosen after going back ends the way forward.
    void altArrowsWalkTheHistory() {
        const QByteArray dir = folders("walk", {"a", "b"});
        Views v;
        v.link->bindKeys(&v.window);
        QVERIFY(QTest::qWaitForWindowExposed(&v.window));
        // The first read has to be over, or its signal could satisfy the wait of the next step.
        QTRY_VERIFY_WITH_TIMEOUT(!v.list->isReading(), 5000);
        auto go = [&](QWidget* from, Qt::Key key) {
            return loadAfter(*v.list, [&] { QTest::keyClick(from, key, Qt::AltModifier); });
        };
        QVERIFY(!v.link->canGoBack());
        QVERIFY(loadAfter(*v.list, [&] { v.list->showFolder(dir + "/a"); }));
        // Emitted by hand after the list was moved by a call, so that the link learns of the new
        // place and records it. The history is now desktop, a.
        emit v.list->placeChanged(v.list->currentPlace());
        QVERIFY(v.showAll(dir + "/a"));
        // Going up is itself a step in the history: desktop, a, walk. That is why the next
        // Alt+Left returns to "a" and the one after it to the desktop.
        QVERIFY(go(v.list->listView(), Qt::Key_Up));
        QVERIFY(v.showAll(dir));
        QVERIFY(go(v.tree, Qt::Key_Left));
        QVERIFY(v.showAll(dir + "/a"));
        QVERIFY(go(v.tree, Qt::Key_Left));
        QVERIFY(v.showAll(fx::desktop()));
        QVERIFY(!v.link->canGoBack());
        QVERIFY(go(v.list->listView(), Qt::Key_Right));
        QVERIFY(v.showAll(dir + "/a"));
        // With the position at "a", choosing "b" replaces the "walk" ahead of it. The history
        // becomes desktop, a, b, so there is nothing forward and Alt+Left leads to "a".
        v.tree->showFolder(dir + "/b");
        QVERIFY(loadAfter(*v.list, [&] { emit v.tree->placeSelected(v.tree->selectedPlace()); }));
        QVERIFY(!v.link->canGoForward());
        QVERIFY(go(v.list->listView(), Qt::Key_Left));
        QVERIFY(v.showAll(dir + "/a"));
        // At the desktop there is nothing above.
        v.link->goUp();
        v.link->goUp();
        // Two steps up were asked for in a row, so one loaded signal could belong to the first of
        // them; polling waits for the final place.
        QTRY_VERIFY_WITH_TIMEOUT(v.showAll(fx::desktop()), 5000);
        v.link->goUp();
        QVERIFY(v.showAll(fx::desktop()));
        // Backspace keeps its meaning.
        QVERIFY(go(v.list->listView(), Qt::Key_Left));
        QVERIFY(v.showAll(dir));
        QVERIFY(
            loadAfter(*v.list, [&] { QTest::keyClick(v.list->listView(), Qt::Key_Backspace); }));
        QVERIFY(v.showAll(fx::desktop()));
    }

    // Asking a view for what it shows does nothing: the list keeps its
    // selection and reads nothing.
    void showingTheSameFolderDoesNothing() {
        const QByteArray dir = folders("same", {});
        fx::makeFile(dir + "/f");
        Views v;
        QVERIFY(loadAfter(*v.list, [&] {
            v.tree->showFolder(dir);
            emit v.tree->placeSelected(v.tree->selectedPlace());
        }));
        v.list->setSelectedIndex(0);
        // The spies are connected after the folder is read and the file selected, so only what the
        // repeated requests cause is counted.
        QSignalSpy loaded(v.list, &FileList::loaded);
        QSignalSpy change(v.list, &FileList::change);
        emit v.tree->placeSelected(v.tree->selectedPlace());
        v.list->showFolder(dir);
        // Nothing is expected to happen, so there is no signal to wait for; the pause gives an
        // unwanted read the time to show itself.
        QTest::qWait(50);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(change.count(), 0);
        QCOMPARE(v.list->selectedIndex(), 0);
    }

    // The computer has no items of its own: the list is empty.
    void computerShowsAnEmptyList() {
        Views v;
        // An empty action just waits for the starting read of the desktop, so that the next wait
        // sees the read caused by selecting the computer.
        QVERIFY(loadAfter(*v.list, [] {}));
        const QModelIndex computer = v.tree->model()->index(0, 0, v.tree->model()->index(0, 0));
        QCOMPARE(computer.data().toString(), QStringLiteral("Компьютер"));
        QVERIFY(loadAfter(*v.list, [&] {
            v.tree->selectionModel()->setCurrentIndex(computer,
                                                      QItemSelectionModel::ClearAndSelect);
        }));
        QCOMPARE(v.list->count(), 0);
        QCOMPARE(v.combo->currentText(), QStringLiteral("Компьютер"));
        // The computer has no folder on disk, and its display name stands in the path.
        QCOMPARE(v.tree->selectedFolderPath(), QByteArray("Компьютер"));
    }

    void selectorEntries() {
        const QByteArray dir = folders("listed", {"below", ".hid", ".hid/under"});
        folders(".hidden on desktop", {});
        FolderCombo combo;
        combo.show(); // its entries and text field are made when it is first shown
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QCOMPARE(combo.maxVisibleItems(), 8);
        QVERIFY(combo.isEditable());
        auto depthOf = [&](const QByteArray& path) {
            // A missing entry becomes -1 here, so depthAt() is not asked about a position that
            // does not exist.
            const int i = entryOf(combo, path);
            return i < 0 ? -1 : combo.depthAt(i);
        };
        QCOMPARE(combo.itemText(0), QStringLiteral("Рабочий стол"));
        QCOMPARE(combo.depthAt(0), 0);
        QCOMPARE(combo.itemText(1), QStringLiteral("Компьютер"));
        QCOMPARE(combo.depthAt(1), 1);
        // The volume hangs under the computer: desktop 0, computer 1, "/" 2. The home folder hangs
        // directly under the desktop, at 1.
        QCOMPARE(depthOf("/"), 2);
        QCOMPARE(depthOf(fx::home()), 1);
        QCOMPARE(depthOf(dir), 1);
        QCOMPARE(depthOf(dir + "/below"), -1); // not on the chain
        QCOMPARE(depthOf(fx::desktop() + "/.hidden on desktop"), -1);
        // The chain down to the current folder, a hidden one among it.
        combo.showFolder(dir + "/.hid/under");
        QCOMPARE(depthOf(dir), 1);
        QCOMPARE(depthOf(dir + "/.hid"), 2);
        QCOMPARE(depthOf(dir + "/.hid/under"), 3);
        // A chain entry stands right after its parent, so the order of the entries is checked as
        // well as their depth.
        QCOMPARE(entryOf(combo, dir + "/.hid"), entryOf(combo, dir) + 1);
        QCOMPARE(combo.currentIndex(), entryOf(combo, dir + "/.hid/under"));
        QCOMPARE(combo.currentText(), QStringLiteral("under"));
        // A folder elsewhere on the computer hangs under its volume.
        combo.showFolder("/usr/share");
        // "/" is at depth 2, so "/usr" is at 3 and "/usr/share" at 4.
        QCOMPARE(depthOf("/usr"), 3);
        QCOMPARE(entryOf(combo, "/usr"), entryOf(combo, "/") + 1);
        QCOMPARE(depthOf("/usr/share"), 4);
    }

    void typedTextDoesNotNavigate() {
        const QByteArray dir = folders("typed", {});
        FolderCombo combo;
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QSignalSpy chosen(&combo, &FolderCombo::placeChosen);
        // The text is selected first, so the typed letters would replace the shown name rather
        // than be added to it.
        combo.lineEdit()->selectAll();
        QTest::keyClicks(&combo, "typed");
        QTest::keyClick(&combo, Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(combo.currentPlace().kind, shell::Place::Desktop);
        QCOMPARE(combo.currentText(), QStringLiteral("Рабочий стол"));
        // The folder really is among the entries, so the absence of navigation is not merely due
        // to "typed" matching nothing.
        QCOMPARE(entryOf(combo, dir) >= 0, true);
    }

    void removedFolderSendsAllViewsUp() {
        const QByteArray dir = folders("removed", {"inner"});
        Views v;
        v.tree->showFolder(dir + "/inner");
        QVERIFY(loadAfter(*v.list, [&] { emit v.tree->placeSelected(v.tree->selectedPlace()); }));
        QVERIFY(v.showAll(dir + "/inner"));
        // Deletes the shown folder together with its parent, so the nearest place left to go to is
        // the desktop.
        fx::removeTree(dir);
        QTRY_VERIFY_WITH_TIMEOUT(v.showAll(fx::desktop()), 5000);
        // Polled separately, because the tree may drop the node later than the views change place.
        QTRY_VERIFY_WITH_TIMEOUT(
            !childNamed(*v.tree, v.tree->model()->index(0, 0), "removed").isValid(), 5000);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it, in this
// same unit.
FX_TEST_MAIN(TestLink, QApplication, look::installLook())
#include "tst_link.moc"
