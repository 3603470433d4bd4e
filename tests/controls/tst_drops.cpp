// Files dropped onto the views from another program, and what a drag out of
// them carries: what the pointer is told over a folder, what lands on disk,
// what is refused.
#include "controls/commandbindings.h"
#include "controls/dragdrop.h"
#include "controls/filelist.h"
#include "controls/foldertree.h"
#include "controls/itemcommands.h"
#include "shell/clipboard.h"
#include "tests/common/home.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace controls;

namespace {

QByteArray onDesktop(const QByteArray& name) {
    const QByteArray path = fx::desktop() + "/" + name;
    fx::removeTree(path);
    fx::makeFolder(path);
    return path;
}

QModelIndex childNamed(const FolderTree& tree, const QModelIndex& node, const QString& name) {
    const QAbstractItemModel* m = tree.model();
    for (int i = 0; i < m->rowCount(node); ++i)
        if (m->index(i, 0, node).data().toString() == name) return m->index(i, 0, node);
    return {};
}

// What another program offers: URIs as it writes them, names escaped byte by byte.
std::unique_ptr<QMimeData> uris(const QByteArray& text) {
    auto data = std::make_unique<QMimeData>();
    data->setData("text/uri-list", text);
    data->setData("text/plain", "dragged text");
    return data;
}

struct Answer {
    bool taken = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Another program's drag entering `target` at `pos` and moving there: what
// the pointer is told. Then dropped there, or taken away again.
Answer dragOver(QWidget* target, QPoint pos, const QMimeData* data, Qt::KeyboardModifiers keys,
                bool drop) {
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, offered, data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return {};
    QDragMoveEvent move(pos, offered, data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &move);
    const Answer over{move.isAccepted(), move.isAccepted() ? move.dropAction() : Qt::IgnoreAction};
    if (!drop) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return over;
    }
    QDropEvent dropped(pos, offered, data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &dropped);
    if (dropped.isAccepted() != over.taken || dropped.dropAction() != over.action) return {};
    return over;
}

QPoint centreOf(const FolderTree& tree, const QModelIndex& node) {
    return tree.visualRect(node).center();
}

// A list and a tree on the screen, reaching the items' commands as in a window.
struct Views {
    FileList list;
    FolderTree tree;
    ItemCommands cmds;
    CommandBindings bindings{&cmds};

    Views() {
        list.resize(400, 300);
        tree.resize(300, 600);
        list.show();
        tree.show();
        bindings.attach(&list);
        bindings.attach(&tree);
    }
    bool show(const QByteArray& folder) {
        QSignalSpy loaded(&list, &FileList::loaded);
        list.showFolder(folder);
        return QTest::qWaitForWindowExposed(&tree) && QTest::qWaitForWindowExposed(&list) &&
               (loaded.count() > 0 || loaded.wait(5000));
    }
    QModelIndex onDesktop(const QString& name) const {
        return childNamed(tree, tree.model()->index(0, 0), name);
    }
    QWidget* listSpot() const { return list.currentView()->viewport(); }
};

} // namespace

class TestDrops : public QObject {
    Q_OBJECT
private slots:
    // Another program's files onto a folder of the tree: copied, a name that
    // is taken made free as a paste makes it, the source left as it was.
    void copiedOntoATreeFolder() {
        const QByteArray src = onDesktop("d-src"), dst = onDesktop("d-dst");
        const QByteArray odd = "\xcf\xf0\xe8.txt"; // not UTF-8
        QVERIFY(fx::makeFile(src + "/" + odd, "new"));
        QVERIFY(fx::makeFile(dst + "/" + odd, "old"));
        Views v;
        QVERIFY(v.show(src));
        const QModelIndex node = v.onDesktop("d-dst");
        QVERIFY(node.isValid());
        const auto data = uris("# from another program\r\nfile://" + shell::escapePath(src) +
                               "/%CF%F0%E8.txt\r\n");

        const Answer a =
            dragOver(v.tree.viewport(), centreOf(v.tree, node), data.get(), Qt::NoModifier, true);
        QVERIFY(a.taken);
        QCOMPARE(a.action, Qt::CopyAction);
        QTRY_COMPARE(fx::content(dst + "/\xcf\xf0\xe8 (2).txt"), QByteArray("new"));
        QCOMPARE(fx::content(dst + "/" + odd), QByteArray("old"));
        QCOMPARE(fx::content(src + "/" + odd), QByteArray("new"));
    }

    // Asked for a move, onto the list: the file leaves its folder and the
    // list, not watching, shows it all the same.
    void movedOntoTheList() {
        const QByteArray src = onDesktop("d-msrc"), dst = onDesktop("d-mdst");
        QVERIFY(fx::makeFile(src + "/m.txt", "m"));
        Views v;
        v.list.setWatching(false);
        QVERIFY(v.show(dst));

        // Shift held in the other program: it proposes a move.
        const auto data = uris(shell::pathToUri(src + "/m.txt") + "\r\n");
        const Answer a = dragOver(v.listSpot(), {350, 250}, data.get(), Qt::ShiftModifier, true);
        QVERIFY(a.taken);
        QCOMPARE(a.action, Qt::MoveAction);
        QTRY_COMPARE(fx::content(dst + "/m.txt"), QByteArray("m"));
        QVERIFY(!fx::exists(src + "/m.txt"));
        QTRY_COMPARE(v.list.count(), 1);
        QCOMPARE(v.list.itemText(0), QStringLiteral("m.txt"));
    }

    // Nothing is taken onto the item's own folder, onto itself or below
    // itself, nor what carries no file.
    void refused() {
        const QByteArray dir = onDesktop("d-own");
        QVERIFY(fx::makeFile(dir + "/f.txt", "f"));
        QVERIFY(fx::makeFolder(dir + "/sub"));
        Views v;
        QVERIFY(v.show(dir));
        const FolderTree& tree = v.tree;
        const QModelIndex node = v.onDesktop("d-own");
        v.tree.expand(node);
        const QModelIndex sub = childNamed(tree, node, "sub");
        QVERIFY(sub.isValid());

        const auto file = uris(shell::pathToUri(dir + "/f.txt"));
        QVERIFY(!dragOver(v.listSpot(), {350, 250}, file.get(), Qt::ControlModifier, true).taken);
        const auto folder = uris(shell::pathToUri(dir));
        QVERIFY(!dragOver(tree.viewport(), centreOf(tree, node), folder.get(), {}, true).taken);
        QVERIFY(!dragOver(tree.viewport(), centreOf(tree, sub), folder.get(), {}, true).taken);
        auto text = std::make_unique<QMimeData>();
        text->setText(QString::fromUtf8(dir + "/f.txt"));
        QVERIFY(!dragOver(tree.viewport(), centreOf(tree, sub), text.get(), {}, true).taken);
        // The computer has no folder to put a file in.
        const QModelIndex computer = v.onDesktop("Компьютер");
        QVERIFY(!dragOver(tree.viewport(), centreOf(tree, computer), file.get(), {}, true).taken);
        // Over another folder the same file is taken.
        QVERIFY(dragOver(tree.viewport(), centreOf(tree, sub), file.get(), {}, false).taken);

        QCoreApplication::processEvents();
        QCOMPARE(fx::entries(dir), (QList<QByteArray>{"f.txt", "sub"}));
        QCOMPARE(fx::entries(dir + "/sub"), QList<QByteArray>{});
    }

    // A drag out of the program carries what other programs read, the exact
    // bytes of a name that is not UTF-8 among them in the URIs, the name as
    // shown in the plain text (UTF8_STRING on X11); a move is allowed only
    // where the item may leave.
    void whatADragCarries() {
        const QByteArray dir = onDesktop("d-out");
        const QByteArray path = dir + "/\xcf\xf0\xe8 1.txt";
        QVERIFY(fx::makeFile(path, "x"));
        const auto data = controls::dragData({path});
        const QByteArray uri = "file://" + shell::escapePath(dir) + "/%CF%F0%E8%201.txt";
        QCOMPARE(data->data("text/uri-list"), uri + "\r\n");
        QCOMPARE(data->data("x-special/gnome-copied-files"), "copy\n" + uri);
        QCOMPARE(QString::fromUtf8(data->data("text/plain")),
                 QString::fromUtf8(dir) + QStringLiteral("/При 1.txt"));
        QVERIFY(!data->hasFormat("application/x-kde-cutselection"));
        QCOMPARE(shell::decodeUriFiles(data.get()).paths, QList<QByteArray>{path});

        QCOMPARE(controls::dragActions({path}), Qt::CopyAction | Qt::MoveAction);
        QCOMPARE(controls::dragActions({fx::desktop()}), Qt::DropActions(Qt::CopyAction));
        QCOMPARE(controls::dragActions({path, fx::home()}), Qt::DropActions(Qt::CopyAction));
    }
};

FX_TEST_MAIN(TestDrops, QApplication)
#include "tst_drops.moc"
