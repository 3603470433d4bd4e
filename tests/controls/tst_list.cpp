/*
 * Exercises a single file list against real files on the test desktop: what it reads, how it
 * selects, opens and renames, its four view styles, and how it follows changes on disk. A test
 * makes a folder, shows it through loadAfter() because reading is asynchronous, and then drives
 * the list by calls, keys or clicks. Results are read from its accessors, its signals, or the
 * models of its two inner views, the list view and the report table. Checks of geometry, drawing
 * or types found by content also need the list on screen. Where a change on disk should be noticed
 * without being asked for, the tests wait or poll; where it must not be, they turn watching off.
 */
#include "controls/appchooser.h"
#include "controls/filelist.h"
#include "controls/placeicons.h"
#include "look/styles.h"
#include "shell/columns.h"
#include "shell/paths.h"
#include "shell/types.h"
#include "tests/common/errors.h"
#include "tests/common/home.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMimeDatabase>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace controls;

using Kind = FileList::ChangeKind;

namespace {

// Runs `action` and waits until the list has read its folder.
bool loadAfter(FileList& list, const std::function<void()>& action) {
    // The spy comes before the action, so a read that finishes inside it is counted and not waited
    // for in vain. False means no read was reported within 5 seconds.
    QSignalSpy loaded(&list, &FileList::loaded);
    action();
    return loaded.count() > 0 || loaded.wait(5000);
}

// Gives the displayed names in the list's own order, so tests can check the order and use a name's
// position as its row.
QStringList names(const FileList& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.itemText(i);
    return out;
}

// A fresh folder on the desktop holding the given files.
QByteArray folderWith(const QByteArray& name, const QList<QByteArray>& files) {
    // Whatever is left under this name is removed first: "typing", for one, is used by two tests,
    // and the files of the earlier would upset the counts of the later. Each file holds one byte,
    // which the size checks in the report build on.
    const QByteArray dir = fx::desktop() + "/" + name;
    fx::removeTree(dir);
    fx::makeFolder(dir);
    for (const QByteArray& f : files)
        fx::makeFile(dir + "/" + f, "x");
    return dir;
}

// Picks the positions out of recorded change signals, argument 0 being the item and argument 1 the
// kind. Other kinds are skipped; order and repeats are kept, so a test can ask whether an item's
// selection state was reported at all.
QList<int> changedItems(const QSignalSpy& spy) {
    QList<int> out;
    for (const QList<QVariant>& args : spy) {
        if (args.at(1).value<Kind>() == Kind::State) out << args.at(0).toInt();
    }
    return out;
}

} // namespace

class TestList : public QObject {
    Q_OBJECT
private slots:
    void startsOnTheDesktopWithLargeIcons() {
        fx::makeFile(fx::desktop() + "/on desktop.txt");
        FileList list;
        // With an empty action this waits for the read that the new list starts by itself.
        QVERIFY(loadAfter(list, [] {}));
        QCOMPARE(list.currentPlace().kind, shell::Place::Desktop);
        QCOMPARE(list.currentFolder(), fx::desktop());
        // Only the presence of the name is checked, as other tests leave their own files on the
        // desktop.
        QVERIFY(names(list).contains("on desktop.txt"));
        QCOMPARE(list.viewStyle(), FileList::LargeIcons);
        QCOMPARE(list.currentView(), list.listView());
        QCOMPARE(list.listView()->iconSize(), QSize(32, 32));
        QVERIFY(list.showColumnHeaders());
        QVERIFY(!list.gridLines());
        QCOMPARE(list.selectedIndex(), -1);
    }

    // Files, hidden files and broken links are listed; folders and links to
    // folders never are.
    void listsNonFoldersOnly() {
        const QByteArray dir = folderWith("mixed", {"b.txt", ".hidden", "A.png"});
        fx::makeFolder(dir + "/sub");
        fx::makeFolder(dir + "/.hiddensub");
        // The link's target comes first and its own path second. "sub" is relative to the link's
        // folder, so this link leads to a folder and must be left out; "nowhere" leads to nothing,
        // so that link counts as a file.
        fx::makeLink("sub", dir + "/link to sub");
        fx::makeLink("nowhere", dir + "/broken");
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        QStringList got = names(list);
        // Sorted here so that the check concerns which names are listed, whatever order the list
        // has them in.
        got.sort(Qt::CaseInsensitive);
        QCOMPARE(got, QStringList({".hidden", "A.png", "b.txt", "broken"}));
    }

    void placeWithoutItemsShowsAnEmptyList() {
        FileList list;
        QVERIFY(loadAfter(list, [] {}));
        QVERIFY(loadAfter(list, [&] { list.showPlace(shell::computer()); }));
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.currentFolder(), QByteArray("Компьютер"));
        // On an empty list even position 0 is out of bounds, and the answer is an exception rather
        // than an empty path.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, list.itemPath(0));
    }

    void itemPathIsTheFullPathBytes() {
        // Byte E9 followed by a space is not valid UTF-8, so a path that went through a text
        // conversion and back would come out with different bytes.
        const QByteArray odd = "caf\xe9 1251.txt"; // not UTF-8
        const QByteArray dir = folderWith("paths", {odd, "plain.txt"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        QCOMPARE(list.count(), 2);
        QList<QByteArray> paths{list.itemPath(0), list.itemPath(1)};
        // Sorting the bytes makes the comparison independent of how the list orders a name it
        // cannot decode.
        std::sort(paths.begin(), paths.end());
        QCOMPARE(paths, QList<QByteArray>({dir + "/" + odd, dir + "/plain.txt"}));
    }

    void outOfBounds_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("minus one") << -1;
        // With two files the valid positions are 0 and 1, so 2 is the first one past the end.
        QTest::newRow("count") << 2;
        QTest::newRow("far") << 1000;
    }
    void outOfBounds() {
        QFETCH(int, index);
        const QByteArray dir = folderWith("bounds", {"one", "two"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        QCOMPARE(list.count(), 2);
        try {
            // The call has to throw. QFAIL records the failure and leaves the test if it returns,
            // while the handler checks that the message carries the offending position, such as
            // "(-1)".
            list.itemPath(index);
            QFAIL("no error for a position that does not exist");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("List index out of bounds (%1)").arg(index));
        }
    }

    void changeOnSelectAndDeselect() {
        const QByteArray dir = folderWith("change", {"a", "b", "c"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        // Connected once the folder is read, so changes raised by the read itself are not counted.
        QSignalSpy change(&list, &FileList::change);

        list.setSelectedIndex(1);
        QCOMPARE(list.selectedIndex(), 1);
        QVERIFY(changedItems(change).contains(1));

        change.clear();
        // Moving the selection changes two items, the one left and the one reached, and both have
        // to be reported.
        list.setSelectedIndex(2);
        QCOMPARE(list.selectedIndex(), 2);
        QVERIFY(changedItems(change).contains(1)); // deselected
        QVERIFY(changedItems(change).contains(2)); // selected

        // A click on empty space deselects, and that is a change too.
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        change.clear();
        // The list is 400 by 300 and its three icons are laid out from the top left, so a point 10
        // pixels from the far corner hits none of them.
        QTest::mouseClick(list.listView()->viewport(), Qt::LeftButton, {}, QPoint(390, 290));
        QCOMPARE(list.selectedIndex(), -1);
        QVERIFY(changedItems(change).contains(2));
    }

    // The re-read clears the selection first (a change), then selects the
    // same file again (another change).
    void rereadClearsAndRestoresTheSelection() {
        const QByteArray dir = folderWith("reread", {"a", "b"});
        FileList list;
        // Watching is off, so the file made below cannot start a read by itself; the only one
        // comes from reread().
        list.setWatching(false);
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.setSelectedIndex(1);
        int seen = 0;
        bool clearedFirst = false;
        // The state is examined inside the signal, as it is gone afterwards: the first report has
        // to name item 1 at a moment when nothing is selected any more.
        connect(&list, &FileList::change, this, [&](int item) {
            if (seen++ == 0 && item == 1 && list.selectedIndex() == -1) clearedFirst = true;
        });
        QSignalSpy change(&list, &FileList::change);
        // A name that sorts ahead of "a" moves "b" from position 1 to 2, so a selection restored
        // by position would land on the wrong file.
        fx::makeFile(dir + "/0 first");
        QVERIFY(loadAfter(list, [&] { list.reread(); }));
        QVERIFY(clearedFirst);
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.itemText(list.selectedIndex()), QStringLiteral("b"));
        QVERIFY(changedItems(change).contains(list.selectedIndex()));
    }

    // A file made by another program appears by itself; the selection is
    // cleared first, which raises the change event.
    void fileCreatedFromOutsideAppears() {
        const QByteArray dir = folderWith("watched", {"old.txt"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.setSelectedIndex(0);
        QSignalSpy change(&list, &FileList::change);
        QSignalSpy loaded(&list, &FileList::loaded);
        // A separate process makes the file. The folder is passed as the script's $0 and quoted
        // there, so spaces in the path do no harm; exit code 0 confirms that the file was made.
        QCOMPARE(QProcess::execute("/bin/sh",
                                   {"-c", "touch \"$0/new \xd1\x84.txt\"", QFile::decodeName(dir)}),
                 0);
        // execute() blocks without running the event loop, so the list handles the news from the
        // watcher inside this wait.
        QVERIFY(loaded.wait(5000));
        QVERIFY(names(list).contains(QStringLiteral("new ф.txt")));
        QVERIFY(!change.isEmpty());
        // The first change concerns position 0, where the selection was, and not the new file.
        QCOMPARE(change.first().at(0).toInt(), 0);
    }

    void removedFolderSendsTheListUp() {
        const QByteArray dir = folderWith("doomed", {"f"});
        fx::makeFolder(dir + "/inner");
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir + "/inner"); }));
        QSignalSpy moved(&list, &FileList::placeChanged);
        // Removes "doomed" with "inner" in it, so the folder directly above is gone too and the
        // list has to climb on to the desktop.
        fx::removeTree(dir);
        QVERIFY(moved.wait(5000));
        QCOMPARE(list.currentPlace().kind, shell::Place::Desktop);
    }

    void backspaceGoesUp() {
        const QByteArray dir = folderWith("upper", {"u"});
        fx::makeFolder(dir + "/lower");
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir + "/lower"); }));
        QSignalSpy moved(&list, &FileList::placeChanged);
        // The key goes to the inner view, which is what holds the focus when a user presses it.
        QVERIFY(loadAfter(list, [&] { QTest::keyClick(list.listView(), Qt::Key_Backspace); }));
        QCOMPARE(list.currentFolder(), dir);
        // One step up is announced exactly once, and the signal already carries the new place.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.first().at(0).value<shell::Place>().path, dir);
        QCOMPARE(names(list), QStringList({"u"}));

        // At the desktop nothing happens.
        QVERIFY(loadAfter(list, [&] { list.showPlace(shell::desktop()); }));
        moved.clear();
        // No read is expected, so this key is sent without loadAfter(), which would wait its full
        // 5 seconds.
        QTest::keyClick(list.listView(), Qt::Key_Backspace);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(list.currentPlace().kind, shell::Place::Desktop);
    }

    void f5Rereads() {
        const QByteArray dir = folderWith("f5", {"one"});
        FileList list;
        list.setWatching(false);
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        fx::makeFile(dir + "/two");
        // The new file is on disk but not in the list, which shows that the F5 below is what
        // brings it in.
        QCOMPARE(list.count(), 1);
        QVERIFY(loadAfter(list, [&] { QTest::keyClick(list.listView(), Qt::Key_F5); }));
        QCOMPARE(names(list), QStringList({"one", "two"}));
    }

    void typingSelectsByPrefixIgnoringCase() {
        // "Beta" and "bravo" share their first letter, so "br" reaches "bravo" only if the two
        // keys are joined into one prefix.
        const QByteArray dir = folderWith("typing", {"alpha", "Beta", "bravo", "gamma"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        for (auto style : {FileList::LargeIcons, FileList::Report}) {
            list.setViewStyle(style);
            // Each style starts with nothing selected, so the result of the previous round cannot
            // pass for this one's.
            list.setSelectedIndex(-1);
            QTest::keyClicks(list.currentView(), "br");
            QCOMPARE(list.itemText(list.selectedIndex()), QStringLiteral("bravo"));
            // Keys typed within the input interval extend the prefix. Without the pause "G" would
            // continue the search as "brG" and match nothing.
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            QTest::keyClicks(list.currentView(), "G");
            QCOMPARE(list.itemText(list.selectedIndex()), QStringLiteral("gamma"));
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
        }
    }

    // Enter and double-click hand the file's exact bytes to its default
    // application, also when they are not UTF-8; a file no program takes is
    // told in the error the handler raises.
    void openingUsesTheExactBytes() {
        const QByteArray log = fx::home() + "/list-opened.log";
        QVERIFY(fx::installApp("tv-list-open", fx::recorder(log), "text/plain;"));
        // Beside bytes that are not UTF-8, the name has a space, "#" and "%". These mean something
        // in a URL, so a slip in encoding or decoding would change the recorded path.
        const QByteArray odd = "\xcf\xf0\xe8\xe2\xe5\xf2 #1 %.txt"; // Windows-1251
        const QByteArray dir = folderWith("open", {odd});
        // The length is given because the content begins with a zero byte, at which a C string
        // would end.
        QVERIFY(fx::makeFile(dir + "/\xff\xff.tvdata", QByteArray("\x00\x01", 2))); // "яя"
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.setSelectedIndex(0);
        QTest::keyClick(list.listView(), Qt::Key_Return);
        // The recorder is a separate program that writes its log some time after the key press,
        // hence the polling.
        QTRY_COMPARE(fx::recorded(log).size(), 1);
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QRect r = list.listView()->visualRect(list.listView()->model()->index(0, 0));
        // A real double-click starts with a press, as QTest does not send one.
        QTest::mousePress(list.listView()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list.listView()->viewport(), Qt::LeftButton, {}, r.center());
        // Two equal records: one from Enter, one from the double-click. A double-click that opened
        // the file twice would add a third.
        QTRY_COMPARE(fx::recorded(log), (QList<QByteArray>{dir + "/" + odd, dir + "/" + odd}));

        // Without an application for the type, once GIO, off the UI thread,
        // has answered: the chooser says so, in place of the error box.
        list.setSelectedIndex(1);
        // Emptied first, so the last check of this test sees only errors raised by this opening.
        fx::CatchingApp::errors().clear();
        list.openSelected();
        AppChooser* chooser = nullptr;
        // The lookup is repeated until a visible chooser turns up among the top-level windows, and
        // the assignment inside the condition keeps the one found for the lines below.
        QTRY_VERIFY(chooser = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<AppChooser*>(w); c && c->isVisible()) return c;
            return static_cast<AppChooser*>(nullptr);
        }());
        QVERIFY(chooser->prompt().startsWith(
            QStringLiteral("Не удалось открыть «яя.tvdata»: нет программы для файлов этого типа")));
        chooser->close();
        // The chooser took the place of the error box, so no error may have reached the
        // application as well.
        QCOMPARE(fx::CatchingApp::errors(), QStringList());
    }

    void viewStyles_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("report");
        QTest::addColumn<int>("iconSize");
        // The first column is the number cast to ViewStyle, so these rows also pin the values of
        // the enum from 0 to 3.
        QTest::newRow("large icons") << 0 << false << 32;
        QTest::newRow("small icons") << 1 << false << 16;
        QTest::newRow("list") << 2 << false << 16;
        QTest::newRow("report") << 3 << true << 16;
    }
    void viewStyles() {
        QFETCH(int, style);
        QFETCH(bool, report);
        QFETCH(int, iconSize);
        const QByteArray dir = folderWith("styles", {"a", "b", "c"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        // Selected before the style is set, so the switch has something to lose.
        list.setSelectedIndex(2);
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setViewStyle(FileList::ViewStyle(style));
        QCOMPARE(int(list.viewStyle()), style);
        QCOMPARE(list.currentView()->isVisible(), true);
        QCOMPARE(list.reportView()->isVisible(), report);
        QCOMPARE(list.listView()->isVisible(), !report);
        // The icon size is a property of the list view, which is hidden in the report, so the
        // report's row leaves it unchecked.
        if (!report) QCOMPARE(list.listView()->iconSize(), QSize(iconSize, iconSize));
        // Same folder, same selection, whatever the style.
        QCOMPARE(list.currentFolder(), dir);
        QCOMPARE(list.selectedIndex(), 2);
        QCOMPARE(list.count(), 3);
    }

    void listFlowsInColumnsIconsInRows() {
        QList<QByteArray> files;
        for (int i = 0; i < 30; ++i)
            files << QByteArray("file ") + QByteArray::number(i);
        const QByteArray dir = folderWith("flow", files);
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.resize(500, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Asks the view for the rectangle on each call, because switching the style lays the items
        // out anew.
        auto rect = [&](int row) {
            return list.listView()->visualRect(list.listView()->model()->index(row, 0));
        };
        for (auto style : {FileList::LargeIcons, FileList::SmallIcons}) {
            list.setViewStyle(style);
            // Equal tops mean that item 1 stands in the same line as item 0; the next check puts
            // it to the right.
            QCOMPARE(rect(1).top(), rect(0).top()); // side by side
            QVERIFY(rect(1).left() > rect(0).left());
        }
        list.setViewStyle(FileList::List);
        QCOMPARE(rect(1).left(), rect(0).left()); // one under the other
        QVERIFY(rect(1).top() > rect(0).top());
    }

    void reportColumns() {
        const QByteArray dir = folderWith("columns", {"a.txt"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.setViewStyle(FileList::Report);
        list.show(); // columns are measured in the list's font once it is shown
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QHeaderView* header = list.reportView()->horizontalHeader();
        QStringList captions;
        for (int i = 0; i < header->count(); ++i)
            captions << header->model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(captions, QStringList({"Имя", "Размер", "Тип", "Изменён"}));
        // Column widths are described in characters and turned into pixels by the width of "X": 10
        // characters at 8 pixels each would make 80. The font has to be the table's own, and
        // final, when this is measured.
        const int x = list.reportView()->fontMetrics().horizontalAdvance('X');
        const shell::Columns described = shell::describeColumns(true);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(header->sectionSize(i), described[i].widthChars * x);
        // The headers are captions only; a click on one must not sort.
        QVERIFY(!header->sectionsClickable());
        QCOMPARE(list.reportView()->model()->index(0, 0).data().toString(),
                 QStringLiteral("a.txt"));
    }

    // Files whose names say nothing are typed by their first bytes once
    // their rows are drawn; a name that says something is believed.
    void typesByContent() {
        const QByteArray dir = folderWith("typed", {});
        // The bytes include zeros, so the length is given: 8 for the signature, 4 for the chunk
        // length and 4 for its name make 16.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QVERIFY(fx::makeFile(dir + "/photo", png));
        QVERIFY(fx::makeFile(dir + "/build", "#!/bin/sh\nmake\n"));
        // The same picture bytes under a name ending in .txt: the name has to win over the
        // content.
        QVERIFY(fx::makeFile(dir + "/notes.txt", png));
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.setViewStyle(FileList::Report);
        list.resize(600, 300);
        // Types are looked up by content for rows that are drawn, so without showing the list
        // "photo" and "build" would never get theirs.
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QAbstractItemModel* m = list.reportView()->model();
        auto row = [&](const QString& name) { return names(list).indexOf(name); };
        auto typeText = [&](const QString& name) {
            return m->index(row(name), 2).data().toString();
        };
        // Copies of one QIcon share their cache key, so equal keys mean that the row carries the
        // very icon kept for the type, with no pixels to compare.
        auto iconKey = [&](const QString& name) {
            return m->index(row(name), 0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
        };
        const QMimeDatabase db;
        // The content is examined after the row is first drawn, so the type arrives late and has
        // to be polled for.
        QTRY_COMPARE(typeText("photo"), db.mimeTypeForName("image/png").comment());
        QTRY_COMPARE(typeText("build"), db.mimeTypeForName("application/x-shellscript").comment());
        QCOMPARE(iconKey("photo"),
                 shell::Types::icon(shell::Types::byMime("image/png")).cacheKey());
        // Checked last, when the two nameless files have been typed, so an override of this one by
        // its content has had a chance to show.
        QCOMPARE(typeText("notes.txt"), db.mimeTypeForName("text/plain").comment());
    }

    // In "Иконки" pictures show their thumbnails, also one whose name says
    // nothing; an empty one, other files and the other styles keep the
    // type's icon; a picture that changes shows its new look.
    void picturesAsThumbnails() {
        const QByteArray dir = folderWith("pictures", {});
        // Makes a 64 by 48 picture of one colour and returns it as PNG bytes, so a thumbnail can
        // be recognised by a single pixel.
        auto picture = [](QColor colour) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(colour);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
        QVERIFY(fx::makeFile(dir + "/red.png", picture(Qt::red)));
        QVERIFY(fx::makeFile(dir + "/photo", picture(Qt::green)));
        // Named as a picture but empty: there is nothing to make a thumbnail of, so the icon of
        // the type has to stay.
        QVERIFY(fx::makeFile(dir + "/empty.png"));
        QVERIFY(fx::makeFile(dir + "/notes.txt", "hello"));
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto icon = [&](const char* name) {
            const int row = list.itemOf(name);
            // Goes through the current view, so the same helper still works after the switch to
            // the report at the end.
            return list.currentView()
                ->model()
                ->index(row, 0)
                .data(Qt::DecorationRole)
                .value<QIcon>();
        };
        // The middle of the lower part of the icon, where a wide picture stands.
        auto colour = [&](const char* name) {
            // Scaled to a width of 32, the 64 by 48 picture is 24 high. Standing at the bottom of
            // the 32 by 32 icon it covers rows 8 to 31, and (16, 24) is well inside.
            return QColor(icon(name).pixmap(32, 32).toImage().pixel(16, 24));
        };
        auto typeIcon = [](const char* mime) {
            return shell::Types::icon(shell::Types::byMime(QString::fromLatin1(mime))).cacheKey();
        };
        QTRY_COMPARE(colour("red.png"), QColor(Qt::red));
        QTRY_COMPARE(colour("photo"), QColor(Qt::green));
        // Checked once both thumbnails have arrived, so that the files without one are not judged
        // before the work has begun.
        QCOMPARE(icon("empty.png").cacheKey(), typeIcon("image/png"));
        QCOMPARE(icon("notes.txt").cacheKey(), typeIcon("text/plain"));

        QVERIFY(fx::writeFile(dir + "/red.png", picture(Qt::blue)));
        const struct timespec later[2] = {{UTIME_OMIT, 0}, {time(nullptr) + 60, 0}};
        // Puts the modification time 60 seconds ahead, so it differs from the former one even if
        // both writes fell within the same tick of the clock.
        QVERIFY(::utimensat(AT_FDCWD, (dir + "/red.png").constData(), later, 0) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(colour("red.png"), QColor(Qt::blue), 8000);

        list.setViewStyle(FileList::Report);
        // The thumbnail exists by now, yet the report has to show the icon of the type.
        QCOMPARE(icon("red.png").cacheKey(), typeIcon("image/png"));
    }

    // A file written, touched: its row follows in place, the selection stays,
    // the folder is not read again.
    void liveSizesAndTimes() {
        const QByteArray dir = folderWith("live", {"grows.log", "other.txt"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.setViewStyle(FileList::Report);
        list.resize(600, 300);
        list.show();
        const int row = names(list).indexOf("grows.log");
        list.setSelectedIndex(row);
        // Connected after the folder is read, and expected to stay at 0: size and time must be
        // updated in the row without a new read.
        QSignalSpy loaded(&list, &FileList::loaded);
        const QAbstractItemModel* m = list.reportView()->model();
        QCOMPARE(m->index(row, 1).data().toString(), QStringLiteral("1 байт"));
        // The descriptor stays open through the test, because the second half writes to the file
        // at a time when no new one can be opened.
        const int fd = ::open((dir + "/grows.log").constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const QByteArray more(5000, 'x');
        QCOMPARE(::write(fd, more.constData(), size_t(more.size())), ssize_t(more.size()));
        // The file had 1 byte and gets 5000 more: 5001 / 1024 = 4.88, shown as 4,9.
        QTRY_COMPARE(m->index(row, 1).data().toString(), QStringLiteral("4,9 КБ"));
        QCOMPARE(QProcess::execute(
                     "touch", {"-d", "2001-02-03 04:05", QString::fromUtf8(dir + "/grows.log")}),
                 0);
        // Here only the time changes and not the size, so the row has to follow that kind of
        // change too.
        QTRY_COMPARE(m->index(row, 3).data().toString(), QStringLiteral("03.02.2001 04:05"));
        QCOMPARE(list.selectedIndex(), row);
        QCOMPARE(loaded.count(), 0);

        // Where the kernel has no inotify left (here: this process has no
        // descriptor to spare), the rows on screen are looked at instead.
        struct rlimit saved;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        // dup() returns the lowest free number, so the numbers below it are in use. If it is 23,
        // then 0 to 22 are taken, and a limit of 23 leaves no number for a new descriptor.
        const int lowest = ::dup(0);
        ::close(lowest);
        struct rlimit none = saved;
        none.rlim_cur = rlim_t(lowest);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
        list.setWatching(true); // watches afresh
        // The result is kept and checked once the limit is restored; a QVERIFY failing here would
        // leave the test with the limit still lowered.
        const bool wrote = ::write(fd, more.constData(), size_t(more.size())) == more.size();
        // 5001 + 5000 = 10001 bytes, and 10001 / 1024 = 9.77, shown as 9,8.
        const QString grown = QStringLiteral("9,8 КБ");
        QTRY_COMPARE_WITH_TIMEOUT(m->index(row, 1).data().toString(), grown, 8000);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
        ::close(fd);
        QVERIFY(wrote);
        QCOMPARE(list.selectedIndex(), row);
        QCOMPARE(loaded.count(), 0);
    }

    // In a folder too big for the kernel to watch its entries' own changes
    // (a folder file of more than 8 MB), a file written still shows its new
    // size within a few seconds, the folder not read again.
    void liveSizesInAHugeFolder() {
        const QByteArray dir = folderWith("huge", {"a.log"});
        // Long names make the folder file grow quickly. With up to 6 digits added they reach 246
        // bytes, below the 255 that common Linux file systems allow.
        const QByteArray filler(240, 'z');
        struct stat st {};
        // The folder is measured before each new file, and the loop ends once it passes 8 << 20 =
        // 8388608 bytes. At about 250 bytes an entry that takes some 33,500 files; 120000 is the
        // stop for file systems where the size does not grow this way.
        for (int i = 0; i < 120000 && (::stat(dir.constData(), &st) != 0 || st.st_size <= 8 << 20);
             ++i) {
            QVERIFY(fx::makeFile(dir + "/" + filler + QByteArray::number(i)));
        }
        if (st.st_size <= 8 << 20) QSKIP("the folder file stays small on this file system");
        FileList list;
        list.setViewStyle(FileList::Report);
        list.resize(600, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        // "a.log" sorts ahead of the names beginning with "z", so it is row 0 and on screen, where
        // its size can be followed.
        QCOMPARE(list.itemText(0), QStringLiteral("a.log"));
        QSignalSpy loaded(&list, &FileList::loaded);
        const QAbstractItemModel* m = list.reportView()->model();
        QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("1 байт"));
        QVERIFY(fx::writeFile(dir + "/a.log", QByteArray(5000, 'x')));
        // The content is replaced, not added to: 5000 / 1024 = 4.88, shown as 4,9. The time
        // allowed covers a periodic look at the rows.
        QTRY_COMPARE_WITH_TIMEOUT(m->index(0, 1).data().toString(), QStringLiteral("4,9 КБ"), 8000);
        QCOMPARE(loaded.count(), 0);
        // Tens of thousands of files would otherwise stay on the test desktop for the tests that
        // follow.
        fx::removeTree(dir);
    }

    // At the main window's size and font the table opens without a
    // horizontal scroll bar, its dates whole in the program's own form.
    void reportFitsItsWidth() {
        QList<QByteArray> files;
        // Forty rows are more than the list's height holds, so a vertical scroll bar appears and
        // takes its share of the width.
        for (int i = 0; i < 40; ++i)
            files << "Квартальный отчёт о продажах " + QByteArray::number(i) + ".odt";
        const QByteArray dir = folderWith("fits", files);
        const QByteArray dated = dir + "/" + files[0];
        // UTIME_OMIT in the nanoseconds leaves the access time alone; only the modification time
        // is set, from a local date, so the column shows the same digits in any time zone.
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
        times[1].tv_sec = QDateTime(QDate(2026, 12, 22), QTime(6, 28)).toSecsSinceEpoch();
        QVERIFY(::utimensat(AT_FDCWD, dated.constData(), times, 0) == 0);
        QWidget window;
        FileList* list = new FileList(&window);
        list->setGeometry(259, 40, 387, 464);
        look::apply(list, look::TextStyle::SystemText);
        window.resize(792, 566);
        QVERIFY(loadAfter(*list, [&] { list->showFolder(dir); }));
        list->setViewStyle(FileList::Report);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* table = list->reportView();
        // The bar narrows the viewport, so the widths are compared only once it is there; before
        // that the columns would have more room than a user gets.
        QTRY_VERIFY(table->verticalScrollBar()->isVisible());
        QHeaderView* header = table->horizontalHeader();
        QVERIFY(header->length() <= table->viewport()->width());
        const QModelIndex date = table->model()->index(0, 3);
        QCOMPARE(date.data().toString(), QStringLiteral("22.12.2026 06:28"));
        // Drawn whole: the text with the item's margins fits its section.
        const QFontMetrics fm(table->font());
        const int margin =
            table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        // The text needs its own width plus a margin on either side: 100 pixels of text with a
        // margin of 3 take 106. In a narrower section the date would be cut short.
        QVERIFY(fm.horizontalAdvance(date.data().toString()) + 2 * margin <=
                header->sectionSize(3));
        QVERIFY(!table->horizontalScrollBar()->isVisible());
    }

    // A font set after the list is made: cells and columns follow.
    void fontSetLaterResizesCellsAndColumns() {
        const QByteArray dir = folderWith("font", {"a.txt"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QFont big = list.font();
        big.setPixelSize(30);
        // Taken before the font changes; the icon grid has to grow with the larger letters.
        const QSize before = list.listView()->gridSize();
        list.setFont(big);
        QVERIFY(list.listView()->gridSize().height() > before.height());
        // The table is hidden while the font is set, so this checks that its columns are measured
        // in the new font all the same.
        list.setViewStyle(FileList::Report);
        QCOMPARE(list.reportView()->horizontalHeader()->sectionSize(0),
                 shell::describeColumns(true)[0].widthChars *
                     list.reportView()->fontMetrics().horizontalAdvance('X'));
    }

    // Unticking the headers in the report, going to icons and back: the
    // table still has no headers, and the list stays in its folder.
    void headersStayHiddenAcrossStyles() {
        const QByteArray dir = folderWith("headers", {"a"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setViewStyle(FileList::Report);
        QVERIFY(list.reportView()->horizontalHeader()->isVisible());
        list.setShowColumnHeaders(false);
        QVERIFY(!list.reportView()->horizontalHeader()->isVisible());
        QCOMPARE(list.currentFolder(), dir);
        // The header's state must outlast the time during which the table is hidden, so the
        // setting is checked again after the round trip.
        list.setViewStyle(FileList::LargeIcons);
        list.setViewStyle(FileList::Report);
        QVERIFY(!list.showColumnHeaders());
        QVERIFY(!list.reportView()->horizontalHeader()->isVisible());
        // Shows that the setting still works in both directions after the switches, and that the
        // folder and its file are still there.
        list.setShowColumnHeaders(true);
        QVERIFY(list.reportView()->horizontalHeader()->isVisible());
        QCOMPARE(list.currentFolder(), dir);
        QCOMPARE(list.count(), 1);
    }

    // A column the user widened, the selected and the current file stay
    // across a trip through the other styles; keys go on from that file.
    void reportKeepsItsStateAcrossStyles() {
        const QByteArray dir = folderWith("report trip", {"a", "b", "c", "d"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.resize(400, 300);
        list.setViewStyle(FileList::Report);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QHeaderView* header = list.reportView()->horizontalHeader();
        // The column is made 37 pixels wider than it was measured, so measuring the columns again
        // on a switch would be noticed.
        header->resizeSection(1, header->sectionSize(1) + 37);
        // Read back rather than computed, so the comparison holds for the width the header really
        // took.
        const int widened = header->sectionSize(1);
        const int name = header->sectionSize(0);
        list.setSelectedIndex(2);
        for (auto style : {FileList::LargeIcons, FileList::List, FileList::Report}) {
            list.setViewStyle(style);
            QCOMPARE(list.selectedIndex(), 2);
            // The selected and the current item are separate in Qt's views. Keys start from the
            // current one, so it has to be carried over as well.
            QCOMPARE(list.currentView()->currentIndex().row(), 2);
        }
        QCOMPARE(header->sectionSize(1), widened);
        QCOMPARE(header->sectionSize(0), name);
        QCOMPARE(list.reportView()->model()->index(2, 0).data().toString(), QStringLiteral("c"));
        list.reportView()->setFocus();
        QTest::keyClick(list.reportView(), Qt::Key_Down);
        // Down from "c" at 2 leads to "d" at 3, which confirms that the table goes on from the
        // carried-over row and not from its top.
        QCOMPARE(list.selectedIndex(), 3);
        // And the icons the same, from what the table left.
        list.setViewStyle(FileList::SmallIcons);
        QCOMPARE(list.listView()->currentIndex().row(), 3);
        // A new read while the icons are shown must not lose the selection, nor the column width
        // checked after the return to the report.
        QVERIFY(loadAfter(list, [&] { list.reread(); }));
        QCOMPARE(list.selectedIndex(), 3);
        list.setViewStyle(FileList::Report);
        QCOMPARE(list.reportView()->currentIndex().row(), 3);
        QCOMPARE(header->sectionSize(1), widened);
    }

    // The table answers as the tree view it replaced: a row, a page, Home
    // and End to the ends of the list, the arrows sideways scroll a table
    // wider than the list, Tab goes on to the next control; a click on any
    // column selects the row, and typing or F2 then still go by the name.
    void keysAndClicksInTheReport() {
        QList<QByteArray> files;
        // Numbers from 100 to 159 have equal length, so sorting by name keeps them in order and
        // row i holds "row " followed by 100 + i.
        for (int i = 0; i < 60; ++i)
            files << "row " + QByteArray::number(100 + i);
        const QByteArray dir = folderWith("report keys", files);
        QWidget window;
        auto* list = new FileList(&window);
        // Created after the list and so behind it in the Tab order, which the last step of this
        // test depends on.
        auto* next = new QLineEdit(&window);
        list->setGeometry(0, 0, 400, 300);
        next->setGeometry(0, 310, 100, 20);
        QVERIFY(loadAfter(*list, [&] { list->showFolder(dir); }));
        list->setViewStyle(FileList::Report);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* report = list->reportView();
        report->setFocus();
        // The whole row cell has to be inside the viewport; a key that moved the selection without
        // scrolling would fail here.
        auto inView = [&] {
            return report->viewport()->rect().contains(report->visualRect(report->currentIndex()));
        };
        list->setSelectedIndex(0);
        QTest::keyClick(report, Qt::Key_Down);
        QCOMPARE(list->selectedIndex(), 1);
        QTest::keyClick(report, Qt::Key_PageDown);
        const int page = list->selectedIndex();
        // How many rows make a page depends on the font, so only the bounds are set: more than a
        // few rows down, and short of the last one, 59.
        QVERIFY(page > 5 && page < 59);
        QVERIFY(inView());
        QTest::keyClick(report, Qt::Key_End);
        QCOMPARE(list->selectedIndex(), 59);
        QVERIFY(inView());
        QTest::keyClick(report, Qt::Key_PageUp);
        QVERIFY(list->selectedIndex() < 59 && inView());
        QTest::keyClick(report, Qt::Key_Home);
        QCOMPARE(list->selectedIndex(), 0);
        QCOMPARE(report->verticalScrollBar()->value(), 0);

        // Every row as high as a name with its icon, as the tree measured it.
        QStyleOptionViewItem item;
        // Asks the delegate how high the name cell wants to be in the table's own font, and
        // expects the fixed row height to agree.
        item.initFrom(report);
        item.font = report->font();
        const QModelIndex first = report->model()->index(0, 0);
        QCOMPARE(report->rowHeight(0), report->itemDelegate()->sizeHint(item, first).height());
        QCOMPARE(report->visualRect(first).height(), report->rowHeight(0));

        // Row 3, column 2 is not the name cell. Clicking it selects the row, and the F2 and typing
        // that follow still have to work on the name.
        const QRect third = report->visualRect(report->model()->index(3, 2));
        QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(list->selectedIndex(), 3);
        QTest::keyClick(report, Qt::Key_F2);
        auto* editor = report->findChild<QLineEdit*>();
        QVERIFY(editor);
        // Row 3 holds 100 + 3, so the editor shows the file's name and not the text of the clicked
        // column.
        QCOMPARE(editor->text(), QStringLiteral("row 103"));
        QTest::keyClick(editor, Qt::Key_Escape);
        // The view may delete a closed editor only when the event loop runs, so its removal is
        // awaited before the table is typed into.
        QTRY_VERIFY(!report->findChild<QLineEdit*>());
        QTest::keyClicks(report, "row 15");
        // The first name beginning with "row 15" is "row 150", at position 150 - 100 = 50, the
        // value the later checks expect to stay.
        QCOMPARE(list->itemText(list->selectedIndex()), QStringLiteral("row 150"));

        list->resize(200, 300);
        // The scroll range is worked out when the table is laid out at its new width, so it is
        // polled for before the arrows are tried.
        QTRY_VERIFY(report->horizontalScrollBar()->maximum() > 0);
        QTest::keyClick(report, Qt::Key_Right);
        QVERIFY(report->horizontalScrollBar()->value() > 0);
        QCOMPARE(list->selectedIndex(), 50);
        QTest::keyClick(report, Qt::Key_Left);
        QCOMPARE(report->horizontalScrollBar()->value(), 0);

        QTest::keyClick(report, Qt::Key_Tab);
        // The window's focusWidget() is asked rather than hasFocus(), so the check does not depend
        // on the window being active.
        QCOMPARE(window.focusWidget(), next);
        QCOMPARE(list->selectedIndex(), 50);
    }

    // Leaving a big folder gives the table a fresh row header: the next
    // folder's rows are as high, as headless and as clickable as before.
    void reportAfterABigFolder() {
        QList<QByteArray> many;
        for (int i = 0; i < 20001; ++i)
            many << "f" + QByteArray::number(i);
        const QByteArray big = folderWith("report big", many);
        const QByteArray small = folderWith("report small", {"a", "b", "c"});
        FileList list;
        list.setViewStyle(FileList::Report);
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(loadAfter(list, [&] { list.showFolder(big); }));
        QTableView* report = list.reportView();
        // Taken from the big folder as the measure for the rows of the small one.
        const int height = report->rowHeight(0);
        QCOMPARE(report->verticalHeader()->count(), 20001);
        QVERIFY(loadAfter(list, [&] { list.showFolder(small); }));
        // The header counts the new folder's rows only. The checks that follow make sure that
        // being hidden, the row height and the fixed mode have been set on it as well.
        QCOMPARE(report->verticalHeader()->count(), 3);
        QVERIFY(report->verticalHeader()->isHidden());
        QCOMPARE(report->rowHeight(1), height);
        QCOMPARE(report->verticalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
        const QRect b = report->visualRect(report->model()->index(1, 0));
        // Row 1 starts exactly one row height down, so the table is at its top and no space is
        // left for a header or a gap.
        QCOMPARE(b.top(), height);
        QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, b.center());
        QCOMPARE(list.selectedIndex(), 1);
    }

    // Grid lines are drawn between the report's rows only when switched on.
    void gridLinesInTheReport() {
        const QByteArray dir = folderWith("grid", {"a", "b", "c"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.setViewStyle(FileList::Report);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTableView* report = list.reportView();
        const QRect row0 = report->visualRect(report->model()->index(0, 0));
        // A pixel on the boundary between the first two rows, in an empty part
        // of the name column.
        const QPoint probe(row0.right() - 3, row0.bottom());
        // Draws the viewport anew on each call, so the effect of setGridLines() is seen without
        // waiting for a repaint.
        auto pixel = [&] { return report->viewport()->grab().toImage().pixelColor(probe); };
        const QColor base = report->palette().color(QPalette::Base);
        QCOMPARE(pixel(), base);
        list.setGridLines(true);
        QVERIFY(list.gridLines());
        QVERIFY(pixel() != base);
        list.setGridLines(false);
        QCOMPARE(pixel(), base);
    }

    // The selected file keeps its highlight while another control has the
    // focus, and while the window is not active.
    void selectionStaysHighlightedWithoutFocus() {
        const QByteArray dir = folderWith("highlight", {"a", "b"});
        QWidget window;
        auto* list = new FileList(&window);
        auto* other = new QLineEdit(&window);
        list->setGeometry(0, 0, 300, 200);
        other->setGeometry(0, 210, 100, 20);
        QVERIFY(loadAfter(*list, [&] { list->showFolder(dir); }));
        window.show();
        window.activateWindow();
        // Keyboard focus can be given only in an active window, so without this the other control
        // might never have it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        list->setSelectedIndex(1);
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        for (auto style : {FileList::LargeIcons, FileList::Report}) {
            list->setViewStyle(style);
            QAbstractItemView* v = list->currentView();
            const QRect r = v->visualRect(v->model()->index(1, 0));
            // The colour of the active state is the reference; the list has lost the focus by the
            // time its picture is taken.
            const QColor hl = v->palette().color(QPalette::Active, QPalette::Highlight);
            const QImage img = v->viewport()->grab().toImage();
            int lit = 0;
            // Counts highlighted pixels along one line just below the item's upper edge. More than
            // half of the width must be lit: at 100 pixels wide, at least 51.
            for (int x = r.left(); x <= r.right(); ++x)
                lit += img.pixelColor(x, r.top() + 1) == hl;
            QVERIFY2(lit > r.width() / 2, qPrintable(QString::number(lit)));
            // A window that is not active paints from the inactive colours, so their being equal
            // covers that case without deactivating the window.
            QCOMPARE(v->palette().color(QPalette::Inactive, QPalette::Highlight), hl);
        }
    }

    void contextMenuHookNamesTheItem() {
        const QByteArray dir = folderWith("menu", {"a", "b"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy menu(&list, &FileList::contextMenuRequested);
        const QRect r = list.listView()->visualRect(list.listView()->model()->index(1, 0));
        // Emits the view's own signal with a point inside item 1, so what is tested is the step
        // from a position to an item number.
        emit list.listView()->customContextMenuRequested(r.center());
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.first().at(0).toInt(), 1);
    }

    // What is typed in place renames the file on disk, and the list reads it
    // again with the file selected under its new name.
    void renameInPlace() {
        const QByteArray dir = folderWith("rename", {"old name"});
        FileList list;
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        QAbstractItemModel* m = list.listView()->model();
        QVERIFY(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        // False tells the view that nothing changed; the file keeps its name.
        QVERIFY(!m->setData(m->index(0, 0), "old name")); // the same name: nothing to do
        // The inner QVERIFY leaves only the lambda when it fails. The outer one then still waits
        // for a read and fails in its turn if none comes.
        QVERIFY(loadAfter(list, [&] { QVERIFY(m->setData(m->index(0, 0), "new name")); }));
        QCOMPARE(names(list), QStringList{"new name"});
        QCOMPARE(list.itemText(list.selectedIndex()), QStringLiteral("new name"));
        // Looks at the disk as well, since the list alone could show a new name for a file that
        // was never renamed.
        QCOMPARE(fx::entries(dir), QList<QByteArray>{"new name"});
    }

    // The folder changes while a name is being typed: the list is read again
    // only once the name is in, and what was typed is not lost.
    void noReadUnderTheEditor() {
        const QByteArray dir = folderWith("typing", {"a.txt"});
        FileList list;
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(loadAfter(list, [&] { list.showFolder(dir); }));
        list.setSelectedIndex(0);
        QTest::keyClick(list.currentView(), Qt::Key_F2);
        // The editor is reached through the cell it covers. The style is still large icons, so the
        // current view and the list view are the same and the index fits.
        auto* edit = qobject_cast<QLineEdit*>(
            list.currentView()->indexWidget(list.listView()->model()->index(0, 0)));
        QVERIFY(edit);
        // The one letter replaces "a" and leaves ".txt", as the check below shows: the editor
        // opens with only the part before the suffix selected.
        QTest::keyClicks(edit, "b");
        fx::makeFile(dir + "/new.txt", "n");
        // Asks for a read outright, on top of the one the watcher would start, and both have to be
        // held back while the editor is open.
        list.reread();
        QTest::qWait(300); // the watcher's turn too
        // Still one row, although the second file is already on disk.
        QCOMPARE(list.count(), 1);
        QCOMPARE(edit->text(), QStringLiteral("b.txt"));
        QVERIFY(loadAfter(list, [&] { QTest::keyClick(edit, Qt::Key_Return); }));
        // The rename and the new file are both changes to the folder, so more than one read may
        // follow; polling waits for the final list.
        QTRY_COMPARE(names(list), (QStringList{"b.txt", "new.txt"}));
        QCOMPARE(list.itemText(list.selectedIndex()), QStringLiteral("b.txt"));
    }
};

// The application class collects reported errors in a list, which openingUsesTheExactBytes clears
// and reads back.
FX_TEST_MAIN(TestList, fx::CatchingApp, look::installLook())
#include "tst_list.moc"
