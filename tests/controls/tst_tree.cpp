#include "controls/foldertree.h"
#include "controls/placeicons.h"
#include "look/styles.h"
#include "shell/icons.h"
#include "tests/common/home.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>

using namespace controls;

namespace {

// A fresh folder on the desktop with the given sub-folders ("a/b" nests).
QByteArray treeWith(const QByteArray& name, const QList<QByteArray>& folders) {
    // Only the folder of this name is wiped, so a test starts clean while the folders of other
    // tests stay on the desktop. Callers list a parent before its child, so "a" exists by the time
    // "a/b" is created.
    const QByteArray dir = fx::desktop() + "/" + name;
    fx::removeTree(dir);
    fx::makeFolder(dir);
    for (const QByteArray& f : folders)
        fx::makeFolder(dir + "/" + f);
    return dir;
}

QStringList childNames(const FolderTree& tree, const QModelIndex& node) {
    QStringList out;
    const QAbstractItemModel* m = tree.model();
    for (int i = 0; i < m->rowCount(node); ++i)
        out << m->index(i, 0, node).data().toString();
    return out;
}

QModelIndex childNamed(const FolderTree& tree, const QModelIndex& node, const QString& name) {
    const QAbstractItemModel* m = tree.model();
    for (int i = 0; i < m->rowCount(node); ++i)
        if (m->index(i, 0, node).data().toString() == name) return m->index(i, 0, node);
    return {};
}

} // namespace

class TestTree : public QObject {
    Q_OBJECT
private slots:
    void startsWithTheDesktopExpandedAndSelected() {
        treeWith("visible", {});
        treeWith(".secret", {});
        FolderTree tree;
        QCOMPARE(tree.model()->rowCount(), 1);
        const QModelIndex top = tree.model()->index(0, 0);
        QCOMPARE(top.data().toString(), QStringLiteral("Рабочий стол"));
        QVERIFY(tree.isExpanded(top));
        QCOMPARE(tree.selectedNode(), top);
        QVERIFY(!tree.rootIsDecorated());
        QCOMPARE(tree.indentation(), 19);
        QCOMPARE(tree.selectedFolderPath(), fx::desktop());
        const QStringList kids = childNames(tree, top);
        QCOMPARE(kids.mid(0, 3), QStringList({"Компьютер", "Корзина", "Домашняя папка"}));
        // The Trash has no sub-folders, so no expand button.
        QVERIFY(!tree.model()->hasChildren(tree.model()->index(1, 0, top)));
        QVERIFY(kids.contains("visible"));
        QVERIFY(kids.contains(".secret")); // hidden folders are included
        QVERIFY(!tree.watching());
    }

    void selectedFolderPath_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("computer") << 0 << QByteArray("Компьютер");
        QTest::newRow("root volume") << 1 << QByteArray("/");
        QTest::newRow("folder") << 2 << QByteArray(fx::desktop() + "/pathy");
        QTest::newRow("nothing selected") << 3 << QByteArray();
    }
    void selectedFolderPath() {
        QFETCH(int, which);
        QFETCH(QByteArray, expected);
        treeWith("pathy", {});
        FolderTree tree;
        switch (which) {
        case 0:
            tree.showPlace(shell::computer());
            break;
        case 1:
            tree.showFolder("/");
            break;
        case 2:
            tree.showFolder(fx::desktop() + "/pathy/"); // a trailing "/" is dropped
            break;
        default:
            tree.selectionModel()->clearSelection();
            break;
        }
        QCOMPARE(tree.selectedFolderPath(), expected);
        QCOMPARE(tree.hasSelectedNode(), which != 3);
    }

    void subFoldersAreReadOnFirstExpansion() {
        const QByteArray dir = treeWith("lazy", {"inner", "inner/deep", "leaf"});
        FolderTree tree;
        const QModelIndex top = tree.model()->index(0, 0);
        const QModelIndex lazy = childNamed(tree, top, "lazy");
        QVERIFY(lazy.isValid());
        // An expand button once its disk has said it holds a folder.
        QTRY_VERIFY(tree.model()->hasChildren(lazy));
        QCOMPARE(tree.model()->rowCount(lazy), 0); // not read yet
        fx::makeFolder(dir + "/made before expanding");
        tree.expand(lazy);
        QCOMPARE(childNames(tree, lazy), QStringList({"inner", "leaf", "made before expanding"}));
        // Before it is read, an expand button only on a folder with sub-folders.
        const QModelIndex inner = childNamed(tree, lazy, "inner");
        const QModelIndex leaf = childNamed(tree, lazy, "leaf");
        QTRY_VERIFY(tree.model()->hasChildren(inner));
        QVERIFY(!tree.model()->hasChildren(leaf));
        QCOMPARE(tree.model()->rowCount(inner), 0);
        tree.expand(leaf);
        QVERIFY(!tree.model()->hasChildren(leaf));
        // Refreshing the branch asks again.
        const QModelIndex made = childNamed(tree, lazy, "made before expanding");
        QTRY_VERIFY(!tree.model()->hasChildren(made));
        fx::makeFolder(dir + "/made before expanding/sub");
        tree.refreshNode(lazy);
        QTRY_VERIFY(tree.model()->hasChildren(childNamed(tree, lazy, "made before expanding")));
        // Once read, a branch is not read again by expanding it.
        fx::makeFolder(dir + "/later");
        tree.collapse(lazy);
        tree.expand(lazy);
        QVERIFY(!childNames(tree, lazy).contains("later"));
    }

    void showFolderExpandsDownAndSelectsQuietly() {
        const QByteArray dir = treeWith("down", {"a", "a/b", "a/b/c"});
        FolderTree tree;
        QSignalSpy selected(&tree, &FolderTree::placeSelected);
        tree.showFolder(dir + "/a/b/c");
        QCOMPARE(tree.selectedFolderPath(), dir + "/a/b/c");
        QCOMPARE(tree.selectedNode().data().toString(), QStringLiteral("c"));
        QVERIFY(tree.isExpanded(tree.selectedNode().parent()));
        QVERIFY(tree.isExpanded(tree.selectedNode().parent().parent()));
        QCOMPARE(selected.count(), 0);
    }

    void userSelectionIsReported() {
        const QByteArray dir = treeWith("clicked", {});
        FolderTree tree;
        tree.resize(250, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QSignalSpy selected(&tree, &FolderTree::placeSelected);
        const QModelIndex node = childNamed(tree, tree.model()->index(0, 0), "clicked");
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).value<shell::Place>().path, dir);
        QTest::keyClick(&tree, Qt::Key_Up);
        QCOMPARE(selected.count(), 2);
    }

    void selectedNodeShowsTheOpenFolderIcon() {
        treeWith("iconic", {});
        FolderTree tree;
        const QModelIndex node = childNamed(tree, tree.model()->index(0, 0), "iconic");
        auto key = [&] { return node.data(Qt::DecorationRole).value<QIcon>().cacheKey(); };
        const qint64 closed = shell::Icons::standard(shell::Icons::Folder).cacheKey();
        const qint64 open = shell::Icons::standard(shell::Icons::OpenFolder).cacheKey();
        QCOMPARE(key(), closed);
        tree.showPlace(tree.placeAt(node));
        QCOMPARE(key(), open);
        tree.showPlace(shell::desktop());
        QCOMPARE(key(), closed);
    }

    // Refreshing re-reads the branch: new folders appear, also inside an
    // expanded sub-branch; removed ones go; expansion and selection stay.
    void refreshKeepsExpansionAndSelection() {
        const QByteArray dir =
            treeWith("refresh", {"keep", "keep/inside", "gone", "closed", "closed/x"});
        FolderTree tree;
        tree.showFolder(dir);
        const QPersistentModelIndex node = tree.selectedNode();
        tree.expand(node);
        const QPersistentModelIndex keep = childNamed(tree, node, "keep");
        tree.expand(keep);
        QCOMPARE(childNames(tree, keep), QStringList({"inside"}));

        fx::makeFolder(dir + "/added");
        fx::makeFolder(dir + "/keep/also");
        fx::makeFolder(dir + "/closed/y");
        fx::removeTree(dir + "/gone");
        QSignalSpy selected(&tree, &FolderTree::placeSelected);
        tree.refreshSelected();

        QCOMPARE(childNames(tree, node), QStringList({"added", "closed", "keep"}));
        QVERIFY(keep.isValid());
        QVERIFY(tree.isExpanded(node));
        QVERIFY(tree.isExpanded(keep));
        QCOMPARE(childNames(tree, keep), QStringList({"also", "inside"}));
        QCOMPARE(tree.selectedNode(), QModelIndex(node));
        QCOMPARE(tree.selectedFolderPath(), dir);
        QCOMPARE(selected.count(), 0);
        // A branch that was read but is closed is read again when opened.
        const QModelIndex closed = childNamed(tree, node, "closed");
        tree.expand(closed);
        QCOMPARE(childNames(tree, closed), QStringList({"x", "y"}));
    }

    void refreshKeepsTheTopNode() {
        QList<QByteArray> many;
        for (int i = 0; i < 60; ++i)
            many << QByteArray("f") + QByteArray::number(100 + i);
        const QByteArray dir = treeWith("scrolled", many);
        FolderTree tree;
        tree.resize(250, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        tree.showFolder(dir);
        tree.expand(tree.selectedNode());
        const QModelIndex f130 = childNamed(tree, tree.selectedNode(), "f130");
        tree.scrollTo(f130, QAbstractItemView::PositionAtTop);
        QCOMPARE(tree.indexAt(QPoint(1, 1)).data().toString(), QStringLiteral("f130"));
        fx::makeFolder(dir + "/f000 before");
        tree.refreshSelected();
        QCOMPARE(tree.indexAt(QPoint(1, 1)).data().toString(), QStringLiteral("f130"));
        QVERIFY(childNamed(tree, tree.selectedNode(), "f000 before").isValid());
    }

    void refreshWithNothingSelectedDoesNothing() {
        FolderTree tree;
        tree.selectionModel()->clearSelection();
        const int before = tree.model()->rowCount(tree.model()->index(0, 0));
        tree.refreshSelected();
        QCOMPARE(tree.model()->rowCount(tree.model()->index(0, 0)), before);
        QVERIFY(!tree.hasSelectedNode());
    }

    // The main window's tree follows changes in its folder; a dialog's tree
    // does not watch.
    void watchingTreeSeesNewFolders() {
        const QByteArray dir = treeWith("watching", {"first"});
        FolderTree watching;
        watching.setWatching(true);
        FolderTree still;
        watching.showFolder(dir);
        still.showFolder(dir);
        watching.expand(watching.selectedNode());
        still.expand(still.selectedNode());
        QAbstractItemModel* m = watching.model();
        QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
        QCOMPARE(
            QProcess::execute("/bin/sh", {"-c", "mkdir \"$0/second\"", QFile::decodeName(dir)}), 0);
        QVERIFY(inserted.wait(5000));
        QCOMPARE(childNames(watching, watching.selectedNode()), QStringList({"first", "second"}));
        QCOMPARE(childNames(still, still.selectedNode()), QStringList({"first"}));
    }

    void removedFolderSelectsItsParent() {
        const QByteArray dir = treeWith("vanishing", {"child"});
        FolderTree tree;
        tree.setWatching(true);
        tree.showFolder(dir + "/child");
        QSignalSpy selected(&tree, &FolderTree::placeSelected);
        fx::removeTree(dir);
        QVERIFY(selected.wait(5000));
        QCOMPARE(tree.selectedPlace().kind, shell::Place::Desktop);
        QVERIFY(!childNamed(tree, tree.model()->index(0, 0), "vanishing").isValid());
    }

    void doubleClickExpandsAndCollapses() {
        treeWith("twice", {"inner"});
        FolderTree tree;
        tree.resize(250, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        const QModelIndex node = childNamed(tree, tree.model()->index(0, 0), "twice");
        QTRY_VERIFY(tree.model()->hasChildren(node));
        const QPoint at = tree.visualRect(node).center();
        QVERIFY(!tree.isExpanded(node));
        QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
        QVERIFY(tree.isExpanded(node));
        QCOMPARE(childNames(tree, node), QStringList({"inner"}));
        QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!tree.isExpanded(node));
    }

    void contextMenuHookLeavesTheSelection() {
        treeWith("menu", {});
        FolderTree tree;
        tree.resize(250, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QSignalSpy menu(&tree, &FolderTree::contextMenuRequested);
        const QModelIndex node = childNamed(tree, tree.model()->index(0, 0), "menu");
        const QPoint at = tree.visualRect(node).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &event);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.first().at(0).value<shell::Place>().display, QStringLiteral("menu"));
        QCOMPARE(tree.selectedPlace().kind, shell::Place::Desktop);
    }

    void highlightHiddenWithoutFocus() {
        FolderTree tree;
        tree.resize(250, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        const QRect r = tree.visualRect(tree.selectedNode());
        // A pixel right of the text, inside the row's selection.
        auto hasHighlight = [&] {
            const QImage img = tree.viewport()->grab().toImage();
            const QColor hl = tree.palette().color(QPalette::Active, QPalette::Highlight);
            for (int x = r.left(); x < r.right(); ++x)
                if (img.pixelColor(x, r.center().y()) == hl) return true;
            return false;
        };
        tree.clearFocus();
        QVERIFY(!hasHighlight());
        tree.activateWindow();
        tree.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&tree));
        QTRY_VERIFY(hasHighlight());
    }
};

FX_TEST_MAIN(TestTree, QApplication, look::installLook())
#include "tst_tree.moc"
