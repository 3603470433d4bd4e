// The items' commands on the views: what the menus hold and what each
// command does on disk and in the list and the trees; rename in place.
#include "controls/commandbindings.h"
#include "controls/filelist.h"
#include "controls/foldertree.h"
#include "controls/itemcommands.h"
#include "controls/properties.h"
#include "look/styles.h"
#include "shell/clipboard.h"
#include "shell/trash.h"
#include "tests/common/errors.h"
#include "tests/common/home.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace controls;

namespace {

// The error text a command raises, empty when it raises none.
QString raised(const std::function<void()>& command) {
    // Only std::runtime_error is turned into text; an exception of another type goes on to the
    // caller. An error with an empty message would look the same as no error.
    try {
        command();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Compares the display text of the direct children that the model already holds, and returns the
// first match or an invalid index. It does not fetch: a node whose branch has not been read yet
// needs fetchMore or an expand first, or its children are not found.
QModelIndex childNamed(const FolderTree& tree, const QModelIndex& node, const QString& name) {
    const QAbstractItemModel* m = tree.model();
    for (int i = 0; i < m->rowCount(node); ++i)
        if (m->index(i, 0, node).data().toString() == name) return m->index(i, 0, node);
    return {};
}

// Shows a folder and returns once it has been read, false if that takes over five seconds. The spy
// stands before showFolder because `loaded` may be emitted inside that call; wait() sees only
// signals that come after it starts, hence the count is looked at first.
bool showAndWait(FileList& list, const QByteArray& folder) {
    QSignalSpy loaded(&list, &FileList::loaded);
    list.showFolder(folder);
    return loaded.count() > 0 || loaded.wait(5000);
}

// The editor open on a file or a node, or null.
QLineEdit* editorOn(const QAbstractItemView& view, const QModelIndex& index) {
    // An item without a widget and a widget of another class both give null, so the tests can use
    // one check for "no editor is open".
    return qobject_cast<QLineEdit*>(view.indexWidget(index));
}
// Looks at column 0 of the selected row in the view now shown. The result follows the selection:
// an editor open on a row that is not selected is not found.
QLineEdit* editorOf(const FileList& list) {
    const QAbstractItemView* view = list.currentView();
    return editorOn(*view, view->model()->index(list.selectedIndex(), 0));
}

// The result -1 means absent here, but commandsFor takes -1 as the list's empty space. A name
// missing from the list therefore asks for the folder's menu instead of stopping at this point.
int rowOf(const FileList& list, const QString& name) {
    for (int i = 0; i < list.count(); ++i)
        if (list.itemText(i) == name) return i;
    return -1;
}

// A folder on the desktop, so that it is a node of every tree.
QByteArray onDesktop(const QByteArray& name) {
    // What an earlier test left under the same name is removed first. Both clipboardKeys and
    // deleteKeys use "m-keys", and the second expects an empty list at its end, which a leftover
    // k.txt would spoil.
    const QByteArray path = fx::desktop() + "/" + name;
    fx::removeTree(path);
    fx::makeFolder(path);
    return path;
}

// The entries of the menu that `press` opens (then closed unchosen), as the
// menu shows them: "&Копировать\tCtrl+C".
QStringList menuOpenedBy(const std::function<void()>& press) {
    // Works only if `press` stays inside the open menu's own event loop: the timer fires there,
    // reads the entries and closes the menu, which lets `press` return. If no menu opens and
    // `press` returns at once, the timer never gets to run and the result is empty.
    QStringList shown;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The popup may not be up at the first tick, so the timer keeps repeating until it finds a
        // menu.
        if (!menu) return;
        for (const QAction* a : menu->actions())
            shown.append(a->text());
        menu->close();
    });
    // Must be started before `press`, which does not return while the menu is open.
    look.start(20);
    press();
    return shown;
}

// Every entry has an accelerator, and no two of one menu the same letter.
bool acceleratorsUnique(const QStringList& labels) {
    // Takes the letter after the first "&" without regard to case: "&Копировать\tCtrl+C" gives
    // "к", and a later "От&крыть" would then clash with it. A label with no "&", or with one at
    // its very end, fails.
    QString letters;
    for (const QString& label : labels) {
        const qsizetype amp = label.indexOf(u'&');
        if (amp < 0 || amp + 1 >= label.size()) return false;
        const QChar letter = label[amp + 1].toLower();
        if (letters.contains(letter)) return false;
        letters.append(letter);
    }
    // An empty menu fails too, so a menu that never opened does not pass as one in good order.
    return !labels.isEmpty();
}

// The array must end in nullptr, which is what stops the loop; without it the loop would read past
// the end. The texts are taken as UTF-8.
QStringList allOf(const char* const* texts) {
    QStringList out;
    for (; *texts; ++texts)
        out.append(QString::fromUtf8(*texts));
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. They share one home folder on
// disk, the clipboard and the list of errors, while views and commands are made anew in each test.
// Where a test needs commands, ItemCommands is declared before the CommandBindings that holds a
// pointer to it, and so outlives it.
class TestMenus : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and before every data row. The tests compare the whole
    // list of errors, so a message left from the test before would fail them, and files left on
    // the clipboard would make "Вставить" available where listMenus expects it refused.
    void init() {
        QGuiApplication::clipboard()->clear();
        fx::CatchingApp::errors().clear();
    }

    // Row 0 is the single file of the folder, and -1 stands for the empty space, that is, for the
    // folder being shown. The comparison covers the order of the entries as well as their texts.
    void listMenus() {
        const QByteArray dir = onDesktop("m-list");
        fx::makeFile(dir + "/a.txt", "a");
        FileList list;
        QVERIFY(showAndWait(list, dir));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        static const char* const file[] = {
            "Открыть",       "Открыть с помощью", "Вырезать", "Копировать",
            "Переименовать", "Удалить",           "Свойства", nullptr};
        QCOMPARE(CommandBindings::texts(menus.commandsFor(&list, 0)), allOf(file));
        static const char* const empty[] = {"Вставить", "Создать папку", "Свойства", nullptr};
        QCOMPARE(CommandBindings::texts(menus.commandsFor(&list, -1)), allOf(empty));
        // Paste is offered only with files on the clipboard.
        QVERIFY(!CommandBindings::run(menus.commandsFor(&list, -1), QStringLiteral("Вставить")));
    }

    // Three kinds of node are told apart: a plain folder has all eight commands, the computer two,
    // and a fixed place four. A fixed place can be pasted into and hold new folders, but cannot be
    // cut, copied, renamed or deleted.
    void treeMenus() {
        onDesktop("m-tree");
        FolderTree tree;
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&tree);
        // The desktop is the first top-level node, and the other places used here hang below it.
        const QModelIndex desk = tree.model()->index(0, 0);
        static const char* const folder[] = {"Открыть",       "Вырезать",      "Копировать",
                                             "Вставить",      "Переименовать", "Удалить",
                                             "Создать папку", "Свойства",      nullptr};
        QCOMPARE(CommandBindings::texts(menus.commandsFor(&tree, childNamed(tree, desk, "m-tree"))),
                 allOf(folder));
        static const char* const computer[] = {"Открыть", "Свойства", nullptr};
        QCOMPARE(
            CommandBindings::texts(menus.commandsFor(&tree, childNamed(tree, desk, "Компьютер"))),
            allOf(computer));
        static const char* const fixed[] = {"Открыть", "Вставить", "Создать папку", "Свойства",
                                            nullptr};
        QCOMPARE(CommandBindings::texts(menus.commandsFor(&tree, desk)), allOf(fixed));
        // The desktop's own folder, where it stands under home, is no less fixed.
        const QModelIndex home = childNamed(tree, desk, "Домашняя папка");
        // childNamed sees only loaded rows, so the home branch has to be read before its Desktop
        // folder can be looked for.
        tree.model()->fetchMore(home);
        const QModelIndex deskFolder = childNamed(tree, home, "Desktop");
        QVERIFY(deskFolder.isValid());
        QCOMPARE(CommandBindings::texts(menus.commandsFor(&tree, deskFolder)), allOf(fixed));
        QCOMPARE(CommandBindings::texts(menus.commandsFor(&tree, home)), allOf(fixed));
    }

    // A file copied from the list, pasted on a folder of the tree twice: the
    // second copy gets a free name; the branch shows a pasted folder.
    void copyAndPasteIntoATreeFolder() {
        // The source holds a file and a folder, since the two go different ways below: the file is
        // copied by the list's command, the folder is put on the clipboard directly.
        const QByteArray src = onDesktop("m-src");
        const QByteArray dst = onDesktop("m-dst");
        fx::makeFile(src + "/note.txt", "note");
        fx::makeFolder(src + "/inner");
        FileList list;
        QVERIFY(showAndWait(list, src));
        FolderTree tree;
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        menus.attach(&tree);

        QVERIFY(
            CommandBindings::run(menus.commandsFor(&list, rowOf(list, "note.txt")), "Копировать"));
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        // The same file is offered in two formats. The first has the word "copy", a newline and
        // the URI with nothing after it; the second is a plain list of URIs, where the line ends
        // in CR LF.
        QCOMPARE(clip->data("x-special/gnome-copied-files"),
                 "copy\n" + shell::pathToUri(src + "/note.txt"));
        QCOMPARE(clip->data("text/uri-list"), shell::pathToUri(src + "/note.txt") + "\r\n");

        // The list, not watching, shows the folder pasted into: only the
        // command's own re-read can bring the file in.
        list.setWatching(false);
        QVERIFY(showAndWait(list, dst));
        QCOMPARE(list.count(), 0);
        const QModelIndex node = childNamed(tree, tree.model()->index(0, 0), "m-dst");
        // Made after the folder has been shown, so that the reading counted here comes from the
        // paste and not from showAndWait.
        QSignalSpy loaded(&list, &FileList::loaded);
        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, node), "Вставить"));
        QVERIFY(loaded.count() > 0 || loaded.wait(5000));
        QVERIFY(rowOf(list, "note.txt") >= 0);
        // A copy stays on the clipboard after it is pasted, so the same command works again. The
        // number goes before the extension: note.txt is taken, and the second copy becomes "note
        // (2).txt".
        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, node), "Вставить"));
        QCOMPARE(fx::content(dst + "/note.txt"), QByteArray("note"));
        QCOMPARE(fx::content(dst + "/note (2).txt"), QByteArray("note"));
        QCOMPARE(fx::content(src + "/note.txt"), QByteArray("note"));

        // A folder from another file manager's clipboard.
        QGuiApplication::clipboard()->setMimeData(
            shell::encodeFiles({{src + "/inner"}, false}).release());
        // The branch is open before the paste. childNamed does not fetch, so the pasted folder
        // must already have been added to the model by the time run returns.
        tree.expand(node);
        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, node), "Вставить"));
        QVERIFY(fx::isFolder(dst + "/inner"));
        QVERIFY(childNamed(tree, node, "inner").isValid());
    }

    // Cut in the list, paste into the list's empty space of another folder.
    void cutAndPasteMoves() {
        // The file is moved and not copied: it has to be gone from the source, present at the
        // destination with its content, and shown by the list after the re-read.
        const QByteArray src = onDesktop("m-cut-src");
        const QByteArray dst = onDesktop("m-cut-dst");
        fx::makeFile(src + "/moving.txt", "m");
        FileList list;
        QVERIFY(showAndWait(list, src));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        QVERIFY(
            CommandBindings::run(menus.commandsFor(&list, rowOf(list, "moving.txt")), "Вырезать"));
        // A plain list of URIs cannot say whether the files are to be copied or moved; this
        // separate format carries that, with "1" for a cut.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data("application/x-kde-cutselection"),
                 QByteArray("1"));
        QVERIFY(showAndWait(list, dst));
        QSignalSpy loaded(&list, &FileList::loaded);
        QVERIFY(CommandBindings::run(menus.commandsFor(&list, -1), "Вставить"));
        QVERIFY(loaded.count() > 0 || loaded.wait(5000));
        QVERIFY(!fx::exists(src + "/moving.txt"));
        QCOMPARE(fx::content(dst + "/moving.txt"), QByteArray("m"));
        QVERIFY(rowOf(list, "moving.txt") >= 0);
        QVERIFY(!ItemCommands::clipboardHasFiles()); // the cut is used up
    }

    // Folders copied and cut with the tree's menu: whole at the destination, a
    // paste into the folder itself or below it refused, a failure told.
    void foldersThroughTheTreeMenu() {
        // A nested folder with a file at each level, so that a copy of the top level alone would
        // be noticed.
        const QByteArray src = onDesktop("m-fold-src");
        const QByteArray dst = onDesktop("m-fold-dst");
        fx::makeFolder(src + "/box");
        fx::makeFile(src + "/box/one", "1");
        fx::makeFolder(src + "/box/sub");
        fx::makeFile(src + "/box/sub/two", "2");
        FolderTree tree;
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&tree);
        const QModelIndex desk = tree.model()->index(0, 0);
        const QModelIndex from = childNamed(tree, desk, "m-fold-src");
        // Loads the branch, as box is looked up with childNamed, which finds loaded rows only.
        tree.model()->fetchMore(from);
        // Looked up anew at each call, because the commands run in between may change the rows
        // under m-fold-src.
        auto box = [&] { return childNamed(tree, childNamed(tree, desk, "m-fold-src"), "box"); };
        const QModelIndex to = childNamed(tree, desk, "m-fold-dst");
        QVERIFY(box().isValid() && to.isValid());

        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, box()), "Копировать"));
        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, to), "Вставить"));
        QCOMPARE(fx::content(dst + "/box/sub/two"), QByteArray("2"));
        QCOMPARE(fx::content(src + "/box/one"), QByteArray("1"));

        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, box()), "Вырезать"));
        // Tries the folder itself and a folder inside it. Either paste would put box below itself,
        // so both give the same message, which names the folder being moved and not the target.
        for (const QByteArray& into : {src + "/box", src + "/box/sub"}) {
            QCOMPARE(raised([&] { cmds.pasteInto(into); }),
                     QStringLiteral("Нельзя вставить папку «box» в неё саму"));
            // The contents expected after the refusal are those made above: "two" in sub, "one"
            // and "sub" in box. An extra entry would mean that the paste had begun before it was
            // refused.
            const QList<QByteArray> was =
                into.endsWith("sub") ? QList<QByteArray>{"two"} : QList<QByteArray>{"one", "sub"};
            QCOMPARE(fx::entries(into), was);
        }
        // The refusals leave the cut on the clipboard, and this paste uses it. The copy made
        // earlier already holds the name box at the destination, so the moved folder arrives as
        // "box (2)" and the source is gone.
        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, to), "Вставить"));
        QCOMPARE(fx::content(dst + "/box (2)/sub/two"), QByteArray("2"));
        QVERIFY(!fx::exists(src + "/box"));

        // A folder that cannot be copied whole is not copied at all.
        fx::makeFolder(src + "/bad");
        fx::makeFile(src + "/bad/fine", "f");
        // A named pipe is no regular file, and opening one to read would normally wait until
        // somebody writes to it. The copy has to stop at it with an error and not hang.
        QCOMPARE(::mkfifo((src + "/bad/pipe").constData(), 0644), 0);
        // The false makes this a copy and not a cut.
        cmds.copyToClipboard({src + "/bad"}, false);
        QCOMPARE(raised([&] { cmds.pasteInto(dst); }),
                 QStringLiteral("Не удалось скопировать «bad/pipe» в папку «%1»: это не обычный "
                                "файл")
                     .arg(QString::fromUtf8(dst)));
        // Neither "bad" nor the good file in it may be left behind, whichever of its two entries
        // is reached first. The parentheses keep the commas inside the braces from being read as
        // separate arguments of the macro.
        QCOMPARE(fx::entries(dst), (QList<QByteArray>{"box", "box (2)"}));
    }

    // Ctrl+C and Ctrl+V in the list: a copy beside the original.
    void clipboardKeys() {
        // The source and the destination are the same folder. The name k.txt is taken by the file
        // being copied, so the copy becomes "k (2).txt" beside it.
        const QByteArray dir = onDesktop("m-keys");
        fx::makeFile(dir + "/k.txt", "k");
        FileList list;
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(showAndWait(list, dir));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        list.setSelectedIndex(0);
        list.currentView()->setFocus();
        QTest::keyClick(list.currentView(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(shell::decodeFiles(QGuiApplication::clipboard()->mimeData()).paths,
                 QList<QByteArray>{dir + "/k.txt"});
        QTest::keyClick(list.currentView(), Qt::Key_V, Qt::ControlModifier);
        // Checked without waiting: the paste has to be finished when the key press returns.
        QCOMPARE(fx::content(dir + "/k (2).txt"), QByteArray("k"));
    }

    void deleteFromTheList() {
        const QByteArray dir = onDesktop("m-del");
        fx::makeFile(dir + "/gone.txt", "g");
        fx::makeFile(dir + "/stays.txt", "s");
        FileList list;
        QVERIFY(showAndWait(list, dir));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        QStringList asked;
        // The callback holds this by reference, so changing it later changes the reply to the next
        // question without setting a new callback.
        bool answer = false;
        cmds.setConfirm([&](const QString& q) {
            asked.append(q);
            return answer;
        });
        QVERIFY(
            CommandBindings::run(menus.commandsFor(&list, rowOf(list, "stays.txt")), "Удалить"));
        // Comparing the whole list proves that exactly one question was asked. The answer was no,
        // so the file must still be there.
        QCOMPARE(asked, QStringList{QStringLiteral("Переместить файл «stays.txt» в корзину?")});
        QVERIFY(fx::exists(dir + "/stays.txt"));

        answer = true;
        // Made after the refused attempt, so that it counts only what the second one brings about.
        QSignalSpy loaded(&list, &FileList::loaded);
        QVERIFY(CommandBindings::run(menus.commandsFor(&list, rowOf(list, "gone.txt")), "Удалить"));
        QVERIFY(loaded.count() > 0 || loaded.wait(5000));
        QVERIFY(!fx::exists(dir + "/gone.txt"));
        // A Trash keeps an item in two parts: the content under files, and under info a .trashinfo
        // of the same name that records the full path it came from. Both are needed to restore it.
        QCOMPARE(fx::content(fx::trash() + "/files/gone.txt"), QByteArray("g"));
        QCOMPARE(shell::readTrashInfo(fx::trash() + "/info/gone.txt.trashinfo")->originalPath,
                 dir + "/gone.txt");
        QCOMPARE(rowOf(list, "gone.txt"), -1);
        QVERIFY(rowOf(list, "stays.txt") >= 0);
    }

    // Delete is the menu's "Удалить" (to the Trash, asked first); Shift+Delete
    // deletes for good after a question naming the item.
    void deleteKeys() {
        // Runs through the same keys twice, on files in the list and then on folders in the tree,
        // with one list of questions for both. Items for the Trash and items deleted for good have
        // different names, so each can be looked for in the Trash.
        const QByteArray dir = onDesktop("m-keys");
        fx::makeFile(dir + "/to-trash.txt", "t");
        fx::makeFile(dir + "/for-good.txt", "f");
        fx::makeFolder(dir + "/tree-trash");
        fx::makeFolder(dir + "/tree-gone");
        fx::makeFolder(dir + "/tree-gone/inner");
        fx::makeFile(dir + "/tree-gone/inner/deep.txt", "d");
        FileList list;
        QVERIFY(showAndWait(list, dir));
        FolderTree tree;
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        menus.attach(&tree);
        QStringList asked;
        bool answer = false;
        cmds.setConfirm([&](const QString& q) {
            asked.append(q);
            return answer;
        });
        QAbstractItemView* view = list.listView();

        list.setSelectedIndex(rowOf(list, "for-good.txt"));
        QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(asked, QStringList{QStringLiteral("Удалить файл «for-good.txt» навсегда? Его "
                                                   "нельзя будет вернуть из корзины.")});
        QVERIFY(fx::exists(dir + "/for-good.txt")); // refused

        // From here on every question is answered yes, and the same key press is sent again to the
        // same selected file.
        answer = true;
        QSignalSpy loaded(&list, &FileList::loaded);
        QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(!fx::exists(dir + "/for-good.txt"));
        QVERIFY(!fx::exists(fx::trash() + "/files/for-good.txt"));
        QVERIFY(loaded.count() > 0 || loaded.wait(5000));
        // Without this the signal from the first deletion would satisfy the next wait at once, and
        // the count at the end could be read before the list is up to date.
        loaded.clear();
        list.setSelectedIndex(rowOf(list, "to-trash.txt"));
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(asked.last(), QStringLiteral("Переместить файл «to-trash.txt» в корзину?"));
        QCOMPARE(fx::content(fx::trash() + "/files/to-trash.txt"), QByteArray("t"));
        QVERIFY(loaded.count() > 0 || loaded.wait(5000));
        // The two folders are still in dir at this point, yet the count is zero: the list shows
        // files and leaves folders to the tree.
        QCOMPARE(list.count(), 0);

        // The tree: a folder to the Trash, one with all it holds for good.
        tree.showFolder(dir);
        // showFolder selects the node of dir; expanding it loads the rows that childNamed looks
        // through below.
        tree.expand(tree.selectedNode());
        const QModelIndex folder = tree.selectedNode();
        // ClearAndSelect moves the selection together with the current index, so the key finds one
        // and the same node by either.
        tree.selectionModel()->setCurrentIndex(childNamed(tree, folder, "tree-trash"),
                                               QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&tree, Qt::Key_Delete);
        // Only the beginning is compared, since the question about a folder goes on after its
        // name.
        QVERIFY(asked.last().startsWith(QStringLiteral("Переместить папку «tree-trash»")));
        QVERIFY(fx::isFolder(fx::trash() + "/files/tree-trash"));
        tree.selectionModel()->setCurrentIndex(childNamed(tree, folder, "tree-gone"),
                                               QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&tree, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(asked.last(), QStringLiteral("Удалить папку «tree-gone» со всем её содержимым "
                                              "навсегда? Её нельзя будет вернуть из корзины."));
        // The folder held a file two levels down, so removing it needs the whole tree to be
        // deleted. It must not turn up in the Trash either.
        QVERIFY(!fx::exists(dir + "/tree-gone"));
        QVERIFY(!fx::exists(fx::trash() + "/files/tree-gone"));
        QVERIFY(!childNamed(tree, folder, "tree-gone").isValid());

        // Places that are not deleted are not asked about either.
        const qsizetype questions = asked.size();
        // The desktop node is fixed, and neither key may act on it. The number of questions must
        // not change, though the callback would have said yes.
        tree.selectionModel()->setCurrentIndex(tree.model()->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&tree, Qt::Key_Delete, Qt::ShiftModifier);
        QTest::keyClick(&tree, Qt::Key_Delete);
        QCOMPARE(asked.size(), questions);
        QVERIFY(fx::isFolder(fx::desktop()));
    }

    // Shift+F10 and the menu key open the selected item's menu; every entry
    // has its accelerator and shows its key.
    void menuKeys() {
        // menuOpenedBy returns the labels as the menu shows them, with accelerators and keys,
        // whereas CommandBindings::texts gives them bare. Counts are therefore compared here, and
        // the texts themselves in listMenus and treeMenus.
        const QByteArray dir = onDesktop("m-menukey");
        fx::makeFile(dir + "/a.txt", "a");
        FileList list;
        QVERIFY(showAndWait(list, dir));
        FolderTree tree;
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        menus.attach(&tree);
        list.resize(300, 200);
        list.show();
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setSelectedIndex(0);
        const QStringList file =
            menuOpenedBy([&] { QTest::keyClick(list.listView(), Qt::Key_F10, Qt::ShiftModifier); });
        QCOMPARE(file.size(), 7);
        QVERIFY2(acceleratorsUnique(file), qPrintable(file.join(" | ")));
        // A tab separates the label from its key. The name of the key is built with QKeySequence
        // because its native form depends on the platform and the language.
        QVERIFY(file.contains(QStringLiteral("&Удалить\t") +
                              QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText)));
        QVERIFY(
            file.contains(QStringLiteral("&Копировать\t") +
                          QKeySequence(Qt::CTRL | Qt::Key_C).toString(QKeySequence::NativeText)));
        // With nothing selected, the menu key has to open the menu of the folder itself.
        list.setSelectedIndex(-1);
        const QStringList folder =
            menuOpenedBy([&] { QTest::keyClick(list.listView(), Qt::Key_Menu); });
        QCOMPARE(folder.size(), 3); // the folder's own menu: paste, a new folder, properties
        QVERIFY(acceleratorsUnique(folder));

        // Selects the node of dir, and the key must open the menu of a plain folder, the eight
        // entries of treeMenus.
        tree.showFolder(dir);
        const QStringList node = menuOpenedBy([&] { QTest::keyClick(&tree, Qt::Key_Menu); });
        QCOMPARE(node.size(), 8);
        QVERIFY2(acceleratorsUnique(node), qPrintable(node.join(" | ")));
        // clearSelection leaves the current index where it was. The key must therefore go by the
        // selection: with none, no menu opens and the list of entries is empty.
        tree.selectionModel()->clearSelection();
        QVERIFY(menuOpenedBy([&] {
                    QTest::keyClick(&tree, Qt::Key_F10, Qt::ShiftModifier);
                }).isEmpty());
    }

    // The node goes; the selection elsewhere stays; a refusal deletes nothing.
    void deleteFromTheTree() {
        // The list shows m-keep and the tree has it selected while m-deltree is deleted, so an
        // effect on the views can be told from one on the deleted item.
        const QByteArray dir = onDesktop("m-deltree");
        fx::makeFile(dir + "/inside", "i");
        onDesktop("m-keep");
        FolderTree tree;
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&tree);
        QString asked;
        cmds.setConfirm([&](const QString& q) {
            asked = q;
            return true;
        });
        FileList list;
        // With watching off, only the command can make the list read its folder again, and that is
        // what the spy waits for below.
        list.setWatching(false);
        QVERIFY(showAndWait(list, fx::desktop() + "/m-keep"));
        menus.attach(&list);
        const QModelIndex desk = tree.model()->index(0, 0);
        tree.showFolder(fx::desktop() + "/m-keep");
        QSignalSpy loaded(&list, &FileList::loaded);
        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, childNamed(tree, desk, "m-deltree")),
                                     "Удалить"));
        QVERIFY(loaded.count() > 0 || loaded.wait(5000)); // the list read its folder again
        QVERIFY(asked.contains(QStringLiteral("«m-deltree»")));
        QVERIFY(!fx::exists(dir));
        QCOMPARE(fx::content(fx::trash() + "/files/m-deltree/inside"), QByteArray("i"));
        QVERIFY(!childNamed(tree, desk, "m-deltree").isValid());
        // The deleted node was never the selected one, so the selection must not have moved.
        QCOMPARE(tree.selectedPlace().display, QStringLiteral("m-keep"));

        // A Trash that cannot be made: said so, nothing deleted.
        const QByteArray data = fx::home() + "/nodata";
        // The path is first freed from whatever stands there, then taken by a plain file. No
        // folder can be made below a file, so the Trash cannot be created under this data folder.
        fx::removeTree(data);
        fx::makeFile(data, "a file where the data folder should be");
        qputenv("XDG_DATA_HOME", data);
        bool raised = false;
        // The question is still answered yes, so a refusal here can only come from the Trash. The
        // text of the error must say that nothing was deleted.
        try {
            CommandBindings::run(menus.commandsFor(&tree, childNamed(tree, desk, "m-keep")),
                                 "Удалить");
        } catch (const std::runtime_error& e) {
            raised = QString::fromUtf8(e.what()).contains(QStringLiteral("Ничего не удалено"));
        }
        // Put back before the checks: a failed QVERIFY leaves the function at once, and the tests
        // after this one would run without a usable Trash.
        qputenv("XDG_DATA_HOME", fx::home() + "/.local/share");
        QVERIFY(raised);
        QVERIFY(fx::isFolder(fx::desktop() + "/m-keep"));
        QVERIFY(childNamed(tree, desk, "m-keep").isValid());
    }

    void openCommands() {
        const QByteArray dir = onDesktop("m-open");
        fx::makeFolder(dir + "/deeper");
        // The first bytes are not valid UTF-8, and a space and a "#" have to be escaped in a URI,
        // where "#" would begin a fragment. The name must reach the program byte for byte, so a
        // detour through QString would show.
        const QByteArray odd = "\xcf\xf0\xe8 #1.txt";
        fx::makeFile(dir + "/" + odd, "o");
        const QByteArray log = fx::home() + "/menu-opened.log";
        // Registers a program for text/plain that writes what it is given to the log, so that the
        // test can read which file was opened.
        QVERIFY(fx::installApp("tv-menu-open", fx::recorder(log), "text/plain;"));
        FileList list;
        QVERIFY(showAndWait(list, dir));
        FolderTree tree;
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        menus.attach(&tree);
        // Row 0 is the odd file: the folder "deeper" is not shown in the list. The program runs as
        // a process of its own, so its log is polled.
        QVERIFY(CommandBindings::run(menus.commandsFor(&list, 0), "Открыть"));
        QTRY_COMPARE(fx::recorded(log), QList<QByteArray>{dir + "/" + odd});

        // Opening a node selects it, expands it and must announce the new place exactly once; a
        // second signal would make the linked views load it again.
        QSignalSpy selected(&tree, &FolderTree::placeSelected);
        const QModelIndex node = childNamed(tree, tree.model()->index(0, 0), "m-open");
        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, node), "Открыть"));
        QCOMPARE(tree.selectedPlace().path, dir);
        QVERIFY(tree.isExpanded(node));
        QCOMPARE(selected.count(), 1); // the linked views follow
    }

    void rightClickKeepsTheTreeSelection() {
        // A new tree stands on the desktop. After a right click in the middle of another row the
        // selected place must still be the desktop.
        onDesktop("m-right");
        FolderTree tree;
        tree.resize(250, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&tree);
        const QModelIndex node = childNamed(tree, tree.model()->index(0, 0), "m-right");
        QTest::mousePress(tree.viewport(), Qt::RightButton, {}, tree.visualRect(node).center());
        QTest::mouseRelease(tree.viewport(), Qt::RightButton, {}, tree.visualRect(node).center());
        QCOMPARE(tree.selectedPlace().kind, shell::Place::Desktop);
    }

    // Each row has the new name and the form in which the error message shows it. The two differ
    // only for the NUL character, which appears as the visible symbol U+2400. An empty name leaves
    // two spaces in the message: "Rename to  failed".
    void renameRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("dot") << "."
                             << ".";
        QTest::newRow("dot dot") << ".."
                                 << "..";
        QTest::newRow("slash") << "a/b"
                               << "a/b";
        // The NUL is made with QChar(0), because in a plain string literal it would end the text
        // and leave the name empty.
        QTest::newRow("nul") << QString(QChar(0)) + "x" << QStringLiteral("\u2400x");
        QTest::newRow("taken") << "taken.txt"
                               << "taken.txt";
    }
    void renameRefused() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QByteArray dir = onDesktop("m-ren");
        fx::makeFile(dir + "/mine.txt", "m");
        fx::makeFile(dir + "/taken.txt", "t");
        FileList list;
        QVERIFY(showAndWait(list, dir));
        QAbstractItemModel* m = list.listView()->model();
        // Goes straight to the model, without an editor: setData must return false. The message is
        // not thrown at the caller but reaches CatchingApp later, hence the polling.
        QVERIFY(!m->setData(m->index(rowOf(list, "mine.txt"), 0), name));
        QTRY_COMPARE(fx::CatchingApp::errors(),
                     QStringList{QStringLiteral("Rename to %1 failed").arg(shown)});
        // Both contents are checked, since a rename onto a taken name could lose either file.
        QCOMPARE(fx::content(dir + "/mine.txt"), QByteArray("m"));
        QCOMPARE(fx::content(dir + "/taken.txt"), QByteArray("t"));
    }

    // F2 opens the editor with the name but not its extension selected; Enter
    // applies it (and opens nothing) and the renamed file is selected.
    void renameInPlaceInTheList() {
        const QByteArray dir = onDesktop("m-inplace");
        // Two dots in the name: only the last part, ".txt", counts as the extension, so the editor
        // selects "report.final".
        fx::makeFile(dir + "/report.final.txt", "r");
        // Enter also opens a file when no editor is up. The recording program would show if the
        // key that ends the rename were taken for that as well.
        const QByteArray log = fx::home() + "/rename-opened.log";
        QVERIFY(fx::installApp("tv-rename-open", fx::recorder(log), "text/plain;"));
        FileList list;
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(showAndWait(list, dir));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        list.setSelectedIndex(0);
        list.currentView()->setFocus();
        QTest::keyClick(list.currentView(), Qt::Key_F2);
        QLineEdit* edit = editorOf(list);
        QVERIFY(edit);
        QCOMPARE(edit->selectedText(), QStringLiteral("report.final"));
        edit->setText(QStringLiteral("отчёт.txt"));
        // Has to stand before the Enter key, which starts the rename and with it the re-read
        // awaited below.
        QSignalSpy loaded(&list, &FileList::loaded);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!editorOf(list));
        QCOMPARE(fx::content(dir + "/отчёт.txt"), QByteArray("r"));
        QVERIFY(!fx::exists(dir + "/report.final.txt"));
        QVERIFY(loaded.count() > 0 || loaded.wait(5000));
        // The row is found again under its new name: after the re-read the selection must be on
        // the renamed file and not be lost.
        QCOMPARE(list.itemText(list.selectedIndex()), QStringLiteral("отчёт.txt"));
        QTest::qWait(500); // a program started would have written by now
        QCOMPARE(fx::recorded(log), QList<QByteArray>());

        // Esc leaves the name as it was; the menu's entry opens the same editor.
        QVERIFY(
            CommandBindings::run(menus.commandsFor(&list, list.selectedIndex()), "Переименовать"));
        QVERIFY(editorOf(list));
        // The text is changed before Esc, so that an editor which applied it on closing would
        // leave other.txt on disk.
        editorOf(list)->setText("other.txt");
        QTest::keyClick(editorOf(list), Qt::Key_Escape);
        QTRY_VERIFY(!editorOf(list));
        QVERIFY(fx::exists(dir + "/отчёт.txt"));
        QVERIFY(!fx::exists(dir + "/other.txt"));
        QCOMPARE(fx::CatchingApp::errors(), QStringList());
    }

    // The refusal is told once the editor has closed.
    void renameInPlaceRefusedShowsTheError() {
        const QByteArray dir = onDesktop("m-inplace2");
        fx::makeFile(dir + "/a.txt", "a");
        fx::makeFile(dir + "/b.txt", "b");
        FileList list;
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(showAndWait(list, dir));
        list.setSelectedIndex(rowOf(list, "a.txt"));
        list.currentView()->setFocus();
        QTest::keyClick(list.currentView(), Qt::Key_F2);
        QVERIFY(editorOf(list));
        bool toldLater = false;
        // Notes at the moment the editor closes whether an error has already been told. The flag
        // starts as false, so the check below also fails if the signal never comes.
        connect(list.currentView()->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                [&] { toldLater = fx::CatchingApp::errors().isEmpty(); });
        // The name b.txt is taken, so the rename must fail and both files keep their content.
        editorOf(list)->setText("b.txt");
        QTest::keyClick(editorOf(list), Qt::Key_Return);
        QTRY_COMPARE(fx::CatchingApp::errors(), QStringList{"Rename to b.txt failed"});
        QVERIFY(toldLater);
        QVERIFY(!editorOf(list));
        QCOMPARE(fx::content(dir + "/a.txt"), QByteArray("a"));
        QCOMPARE(fx::content(dir + "/b.txt"), QByteArray("b"));
    }

    void slowSecondClickRenames() {
        // The first click selects and must not edit; a second one on the same name, too late for a
        // double click, opens the editor.
        const QByteArray dir = onDesktop("m-slow");
        fx::makeFile(dir + "/click.me", "c");
        FileList list;
        list.setViewStyle(FileList::Report);
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(showAndWait(list, dir));
        QAbstractItemView* view = list.currentView();
        const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(list.selectedIndex(), 0);
        QVERIFY(!editorOf(list));
        // Within the double-click interval the two clicks would count as one double click; the
        // extra 100 ms keep them apart.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        // Polled, as the view opens the editor only after a delay of its own, in which a double
        // click could still follow.
        QTRY_VERIFY(editorOf(list));
        QCOMPARE(editorOf(list)->selectedText(), QStringLiteral("click"));
    }

    // A slow second click on a selected node's expand button only expands.
    void slowClickOnTheExpandButton() {
        const QByteArray dir = onDesktop("m-branch");
        // Without a subfolder the node would have no expand button to click on.
        fx::makeFolder(dir + "/kid");
        FolderTree tree;
        tree.resize(300, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        const QModelIndex node = childNamed(tree, tree.model()->index(0, 0), "m-branch");
        // Whether the node has children may become known only after a while, so this is polled.
        QTRY_VERIFY(tree.model()->hasChildren(node)); // its expand button
        tree.selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
        tree.setFocus();
        const QRect r = tree.visualRect(node);
        // visualRect begins to the right of the expand button. Half an indentation further left is
        // the middle of the button: with a left edge of 40 and an indentation of 20, x is 30.
        const QPoint button(r.left() - tree.indentation() / 2, r.center().y());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, button);
        // An editor opens only after the double-click interval, so the test waits beyond it; a
        // check made at once would prove nothing.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QVERIFY(!editorOn(tree, node));
        // On the name it does rename.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
        QTRY_VERIFY(editorOn(tree, node));
    }

    // The tree: the folder's name, dots and all, renamed through the menu,
    // and the selection goes with it; the desktop, the computer and home do
    // not open an editor at all.
    void renameInTheTree() {
        const QByteArray dir = onDesktop("m-tree.old");
        fx::makeFolder(dir + "/child");
        // A folder left under the new name would make the rename fail because the name is taken.
        fx::removeTree(fx::desktop() + "/m-tree.new");
        FolderTree tree;
        tree.resize(300, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&tree);
        // The selected folder lies below the one to be renamed. Its own name does not change but
        // its path does, and the selection has to follow.
        tree.showFolder(dir + "/child");
        QSignalSpy selected(&tree, &FolderTree::placeSelected);
        const QModelIndex desk = tree.model()->index(0, 0);
        const QModelIndex node = childNamed(tree, desk, "m-tree.old");
        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, node), "Переименовать"));
        QLineEdit* edit = editorOn(tree, node);
        QVERIFY(edit);
        // For a folder the whole name is selected: ".old" is part of the name and no extension,
        // unlike in the list.
        QCOMPARE(edit->selectedText(), QStringLiteral("m-tree.old"));
        edit->setText("m-tree.new");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(fx::isFolder(fx::desktop() + "/m-tree.new/child"));
        QTRY_VERIFY(childNamed(tree, desk, "m-tree.new").isValid());
        QVERIFY(!childNamed(tree, desk, "m-tree.old").isValid());
        QTRY_COMPARE(tree.selectedPlace().path, fx::desktop() + "/m-tree.new/child");
        QVERIFY(selected.count() >= 1);
        // The last signal counts, as several may come during the rename. Its first argument is the
        // new place, which the linked views go by.
        QCOMPARE(selected.last().at(0).value<shell::Place>().path,
                 fx::desktop() + "/m-tree.new/child");

        const QModelIndex home = childNamed(tree, desk, "Домашняя папка");
        // Two ways are tried on each fixed place: the key, which must open no editor, and the
        // model directly, which must refuse without a message.
        for (const QModelIndex& fixed : {desk, childNamed(tree, desk, "Компьютер"), home}) {
            tree.selectionModel()->setCurrentIndex(fixed, QItemSelectionModel::ClearAndSelect);
            tree.setFocus();
            QTest::keyClick(&tree, Qt::Key_F2);
            QVERIFY(!editorOn(tree, fixed));
            QVERIFY(!tree.model()->setData(fixed, "whatever")); // no message either
        }
        // Errors arrive through the event loop. Without this turn of it, the empty list would say
        // nothing.
        QCoreApplication::processEvents();
        QCOMPARE(fx::CatchingApp::errors(), QStringList());
        QVERIFY(!fx::exists(fx::home() + "/whatever"));
    }

    // "Создать папку" from a node's menu, from the list's empty space and by
    // Ctrl+Shift+N: a free name, the folder selected in the tree with its
    // name open for editing, the linked views following; refused with the
    // reason where it cannot be made.
    void newFolders() {
        const QByteArray dir = onDesktop("m-new");
        // Takes the default name beforehand, so that the first new folder must become "Новая папка
        // (2)".
        fx::makeFolder(dir + "/Новая папка");
        FolderTree tree;
        tree.resize(300, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        FileList list;
        // The list does not notice changes by itself, and the test follows the new folders through
        // the tree.
        list.setWatching(false);
        QVERIFY(showAndWait(list, dir));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&tree);
        menus.attach(&list);
        // Shows that the new folder is announced as the selected place, which is what linked views
        // react to.
        QSignalSpy selected(&tree, &FolderTree::placeSelected);
        const QModelIndex node = childNamed(tree, tree.model()->index(0, 0), "m-new");
        QVERIFY(CommandBindings::run(menus.commandsFor(&tree, node), "Создать папку"));
        const QByteArray second = dir + "/Новая папка (2)";
        QTRY_COMPARE(tree.selectedPlace().path, second);
        QVERIFY(fx::isFolder(second));
        QCOMPARE(selected.last().at(0).value<shell::Place>().path, second);
        QLineEdit* edit = editorOn(tree, tree.selectedNode());
        QVERIFY(edit);
        QCOMPARE(edit->selectedText(), QStringLiteral("Новая папка (2)"));
        edit->setText("Made");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(fx::isFolder(dir + "/Made"));
        QTRY_COMPARE(tree.selectedPlace().path, dir + "/Made");

        // From the list's own menu, then its key, into the list's folder.
        QVERIFY(CommandBindings::run(menus.commandsFor(&list, -1), "Создать папку"));
        // The path is the same as before: the rename to "Made" freed the number 2. Esc then keeps
        // that name, so the folder made by the key gets the number 3.
        QTRY_COMPARE(tree.selectedPlace().path, second);
        QTRY_VERIFY(editorOn(tree, tree.selectedNode()));
        QTest::keyClick(editorOn(tree, tree.selectedNode()), Qt::Key_Escape);
        QTest::keyClick(list.listView(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(fx::isFolder(dir + "/Новая папка (3)"));
        QCOMPARE(fx::entries(dir),
                 (QList<QByteArray>{"Made", "Новая папка", "Новая папка (2)", "Новая папка (3)"}));

        // Nowhere to make it: the reason, and nothing made.
        const QByteArray gone = onDesktop("m-new-gone");
        // The folder is deleted from disk before the command runs. The command does not throw
        // here; its message goes to CatchingApp, names the folder without its path and gives the
        // reason.
        fx::removeTree(gone);
        cmds.newFolder(gone, &tree);
        QTRY_COMPARE(
            fx::CatchingApp::errors(),
            QStringList{QStringLiteral("Не удалось создать папку в «m-new-gone»: файл не найден")});
    }

    // "Корзина" lists what is in the Trash under its original names, with
    // where it came from and when it went; an item is restored to its path
    // or removed for good, and the Trash emptied after a question that
    // counts its items; each through the menus.
    void theTrashPlace() {
        // Each file contains its own name, so that a restored file can later be told from the one
        // that took its place.
        const QByteArray dir = onDesktop("m-trash");
        for (const char* n : {"first.txt", "second.txt", "third.txt"})
            QVERIFY(fx::makeFile(dir + "/" + n, n));
        // The files are thrown away by GLib's gio tool and not by the program's own command, so
        // the place has to read a Trash filled by another program. execute waits for the tool to
        // end, and 0 is success.
        for (const char* n : {"first.txt", "second.txt", "third.txt"})
            QCOMPARE(QProcess::execute("gio", {"trash", QString::fromUtf8(dir + "/" + n)}), 0);
        QVERIFY(!fx::exists(dir + "/first.txt"));
        FileList list;
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        QStringList asked;
        cmds.setConfirm([&](const QString& q) {
            asked.append(q);
            return true;
        });
        list.showPlace(shell::trash());
        // Rows shift as items go, so each one is looked up again by name whenever it is needed.
        auto row = [&](const char* name) { return list.itemOf(name); };
        QTRY_VERIFY_WITH_TIMEOUT(row("first.txt") >= 0 && row("third.txt") >= 0, 10000);
        QCOMPARE(list.itemPath(row("first.txt")),
                 QByteArray("first.txt")); // a place without a path

        list.setViewStyle(FileList::Report);
        QAbstractItemModel* m = list.reportView()->model();
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Исходное расположение"));
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Дата удаления"));
        QCOMPARE(m->index(row("first.txt"), 1).data().toString(), QString::fromUtf8(dir));
        // Only the date is compared, since the time of deletion follows it.
        QVERIFY(m->index(row("first.txt"), 2)
                    .data()
                    .toString()
                    .startsWith(QDate::currentDate().toString(u"dd.MM.yyyy")));
        // Not editable, so an item in the Trash cannot be renamed in place.
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));

        QCOMPARE(CommandBindings::texts(menus.commandsFor(&list, row("first.txt"))),
                 (QStringList{"Восстановить", "Удалить навсегда", "Свойства"}));
        QCOMPARE(CommandBindings::texts(menus.commandsFor(&list, -1)),
                 (QStringList{"Очистить корзину", "Свойства"}));

        // Restored to where it was, numbered beside what took its name.
        QVERIFY(fx::makeFile(dir + "/first.txt", "newer"));
        QVERIFY(CommandBindings::run(menus.commandsFor(&list, row("first.txt")), "Восстановить"));
        QTRY_COMPARE(fx::content(dir + "/first (2).txt"), QByteArray("first.txt"));
        QCOMPARE(fx::content(dir + "/first.txt"), QByteArray("newer"));
        QTRY_VERIFY_WITH_TIMEOUT(row("first.txt") < 0, 10000);

        // For good, by the Delete key, after a question.
        list.setSelectedIndex(row("second.txt"));
        QTest::keyClick(list.currentView(), Qt::Key_Delete);
        // The count of one also shows that restoring asked nothing.
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY(asked[0].contains(QStringLiteral("«second.txt» навсегда")));
        QTRY_VERIFY_WITH_TIMEOUT(row("second.txt") < 0, 10000);
        // Both parts of the item must go, the content and the .trashinfo that describes it.
        QVERIFY(!fx::exists(fx::trash() + "/files/second.txt"));
        QVERIFY(!fx::exists(fx::trash() + "/info/second.txt.trashinfo"));

        // Emptied, after a question that counts what it holds.
        const int left = list.count();
        QVERIFY(left >= 1);
        QVERIFY(CommandBindings::run(menus.commandsFor(&list, -1), "Очистить корзину"));
        QTRY_COMPARE(asked.size(), 2);
        QVERIFY2(asked[1].contains(QStringLiteral("Объектов: %1.").arg(left)),
                 qPrintable(asked[1]));
        QTRY_VERIFY_WITH_TIMEOUT(list.count() == 0, 10000);
        QVERIFY(fx::entries(fx::trash() + "/files").isEmpty());
        QVERIFY(fx::entries(fx::trash() + "/info").isEmpty());
        QCOMPARE(fx::CatchingApp::errors(), QStringList());
    }

    // Read again (F5, or after a command), the Trash's items stay shown
    // while each disk answers again: the list does not empty for a moment.
    void theTrashStaysShownWhileReadAgain() {
        // The count of exactly two below needs a Trash that was empty before; theTrashPlace, which
        // runs just before, leaves it so.
        const QByteArray dir = onDesktop("m-trash-again");
        for (const char* n : {"one.txt", "two.txt"}) {
            QVERIFY(fx::makeFile(dir + "/" + n, n));
            QCOMPARE(QProcess::execute("gio", {"trash", QString::fromUtf8(dir + "/" + n)}), 0);
        }
        FileList list;
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.showPlace(shell::trash());
        QTRY_COMPARE_WITH_TIMEOUT(list.count(), 2, 10000);
        QList<int> shown;
        // Connected after the first reading is complete, so it records just the counts that follow
        // F5, one for each `loaded`.
        connect(&list, &FileList::loaded, &list, [&] { shown.append(list.count()); });
        QTest::keyClick(list.currentView(), Qt::Key_F5);
        // The home Trash, the root disk's and /dev/shm's answer; another
        // disk of the machine may not.
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 3, 10000);
        // Builds a list of as many twos as there were signals. A single moment with no items or
        // one would put another number in its place and fail the comparison.
        QCOMPARE(shown, QList<int>(shown.size(), 2));
    }

    void propertiesByAltEnter() {
        const QByteArray dir = onDesktop("m-props");
        // 1536 bytes are one and a half times 1024, which the window must show as "1,5 КБ" with a
        // decimal comma.
        fx::makeFile(dir + "/p.txt", QByteArray(1536, 'p'));
        FileList list;
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(showAndWait(list, dir));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        list.setSelectedIndex(0);
        list.currentView()->setFocus();
        QTest::keyClick(list.currentView(), Qt::Key_Return, Qt::AltModifier);
        // The window is not handed back by the command, so it is searched for by class among the
        // top-level windows. Hidden ones are passed over.
        PropertiesBox* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PropertiesBox*>(w); p && p->isVisible()) window = p;
        QVERIFY(window);
        QCOMPARE(window->field("Имя"), QStringLiteral("p.txt"));
        // The size may be filled in after the window opens and is polled, whereas the name is
        // expected at once.
        QTRY_COMPARE_WITH_TIMEOUT(window->field("Размер"), QStringLiteral("1536 байт (1,5 КБ)"),
                                  10000);
        QCOMPARE(window->field("Расположение"), QString::fromUtf8(dir));
        window->close(); // deletes itself
    }
};

// CatchingApp has to be the application class here, since the tests read the errors it gathers
// through errors().
FX_TEST_MAIN(TestMenus, fx::CatchingApp)
#include "tst_menus.moc"
