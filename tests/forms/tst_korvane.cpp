// The main window: its action buttons, panel, refresh and anchors.
#include "../common/allocator.h"
#include "app/application.h"
#include "app/windowset.h"
#include "controls/filelist.h"
#include "controls/flatbutton.h"
#include "controls/foldercombo.h"
#include "controls/foldertree.h"
#include "controls/label.h"
#include "forms/about.h"
#include "forms/copy.h"
#include "forms/delete.h"
#include "forms/formset.h"
#include "forms/main.h"
#include "forms/move.h"
#include "forms/quit.h"
#include <QLabel>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace forms;
using namespace app;
using namespace controls;

// Checks the main window through clicks, keys and direct calls, against a Desktop folder made once
// in a temporary home by initTestCase. Around each test, init builds a new WindowSet and waits
// until the list holds both files, and cleanup destroys it, so the tests share the disk contents
// but not the windows. A test that adds a file to the folder has to remove it again, or init's
// count of 2 fails for the next one.
class TestKorvane : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    QString desk_;
    std::unique_ptr<WindowSet> set_;
    // Looked up on each call, because init builds new windows for each test and a stored pointer
    // would dangle after cleanup.
    TKorvane* k() { return windows().Korvane; }
    // Returns the enabled state that the three buttons must share. A mismatch aborts the whole
    // run, since QVERIFY fails by a bare return and cannot be used in a function that returns
    // bool.
    bool actions() {
        const bool on = k()->CopyIn->isEnabled();
        // One shared state.
        if (k()->MoveIn->isEnabled() != on || k()->Del->isEnabled() != on)
            qFatal("action buttons out of step");
        return on;
    }

private slots:
    void initTestCase() {
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/.config").toUtf8());
        desk_ = home_.path() + "/Desktop";
        QDir(home_.path()).mkpath("Desktop/sub/inner");
        for (const char* n : {"one.txt", "two.txt"}) {
            QFile f(desk_ + "/" + n);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    void init() {
        set_ = std::make_unique<WindowSet>();
        k()->show();
        QVERIFY(QTest::qWaitForWindowExposed(k()));
        // Processes events until both files are listed, for five seconds by default. The folder
        // also holds sub, so a count of 2 means that the list leaves folders out.
        QTRY_COMPARE(k()->Files->count(), 2);
    }
    void cleanup() { set_.reset(); }

    void actionButtonsFollowTheListsChanges() {
        QVERIFY(!actions()); // greyed at start
        k()->Files->setSelectedIndex(0);
        QVERIFY(actions());
        // Switched off by hand before each change, so that finding the buttons enabled afterwards
        // can only be the work of the change itself.
        k()->setActionsEnabled(false);
        k()->Files->setSelectedIndex(-1); // a deselection counts too
        QVERIFY(actions());
        // Called directly because the buttons are enabled at this point, so the handler itself has
        // to cope with an empty selection.
        k()->DelClick(); // nothing selected: nothing opens
        QVERIFY(!windows().DelForm->isVisible());
        // A re-read that clears the selection enables them as well.
        k()->Files->setSelectedIndex(1);
        k()->setActionsEnabled(false);
        // No refresh is asked for: the new file alone must make the list read its folder again,
        // which is why the checks below poll.
        QFile f(desk_ + "/three.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QTRY_VERIFY(actions());
        QTRY_COMPARE(k()->Files->count(), 3);
        QFile::remove(desk_ + "/three.txt");
    }

    void buttonsOpenTheirWindows() {
        QTest::mouseClick(k()->SpeedButton1, Qt::LeftButton);
        QVERIFY(windows().AboutForm->isVisible());
        windows().AboutForm->OkAboutClick();
        QVERIFY(!windows().AboutForm->isVisible());
        // With no file selected the buttons start disabled, and a disabled button ignores
        // simulated clicks.
        k()->setActionsEnabled(true);
        QTest::mouseClick(k()->CopyIn, Qt::LeftButton);
        QTest::mouseClick(k()->MoveIn, Qt::LeftButton);
        QVERIFY(windows().CopyForm->isVisible() && windows().MoveForm->isVisible());
        QTest::mouseClick(k()->Quit, Qt::LeftButton);
        QVERIFY(windows().QuitForm->isVisible());
    }

    void refreshShowsAFolderMadeInsideAnExpandedBranch() {
        FolderTree* t = k()->Dirs;
        // Going to inner first opens the branch before the new folder exists. Selecting sub
        // afterwards means the refresh has to reach below the selected folder and still leave the
        // selection on it.
        t->showFolder(QFile::encodeName(desk_ + "/sub/inner"));
        t->showFolder(QFile::encodeName(desk_ + "/sub"));
        QDir(desk_).mkpath("sub/inner/new");
        k()->RefreshDirClick();
        QCOMPARE(t->selectedFolderPath(), QFile::encodeName(desk_ + "/sub"));
        t->showFolder(QFile::encodeName(desk_ + "/sub/inner/new"));
        QCOMPARE(t->selectedFolderPath(), QFile::encodeName(desk_ + "/sub/inner/new"));
        QDir(desk_).rmdir("sub/inner/new");
    }

    void viewStylePanel() {
        QVERIFY(k()->vsIcons->isChecked());
        QVERIFY(k()->ShowColumns->isChecked() && !k()->ShowColumns->isEnabled());
        QVERIFY(!k()->Grid->isChecked() && !k()->Grid->isEnabled());
        QCOMPARE(k()->Files->viewStyle(), FileList::LargeIcons);
        struct Step {
            QRadioButton* radio;
            FileList::ViewStyle style;
        };
        // Icons are already chosen at the start, so they come last here. That step also follows
        // Report, which shows both check boxes being disabled again on leaving the table.
        for (const Step& s :
             {Step{k()->vsLists, FileList::List}, Step{k()->vsSmall, FileList::SmallIcons},
              Step{k()->vsRep, FileList::Report}, Step{k()->vsIcons, FileList::LargeIcons}}) {
            // The click goes near the left edge, on the indicator. The default is the widget's
            // centre, which can lie beyond the text, where radio buttons and check boxes do not
            // react.
            QTest::mouseClick(s.radio, Qt::LeftButton, {}, QPoint(6, 8));
            QVERIFY(s.radio->isChecked());
            QCOMPARE(k()->Files->viewStyle(), s.style);
            const bool report = s.style == FileList::Report;
            QCOMPARE(k()->ShowColumns->isEnabled(), report);
            QCOMPARE(k()->Grid->isEnabled(), report);
        }
        // Table, headers off, icons, table again: still without headers.
        const QByteArray folder = k()->Files->currentFolder();
        // The table has to be chosen first, as the header box is disabled in the other styles.
        QTest::mouseClick(k()->vsRep, Qt::LeftButton, {}, QPoint(6, 8));
        QTest::mouseClick(k()->ShowColumns, Qt::LeftButton, {}, QPoint(6, 8));
        QVERIFY(!k()->ShowColumns->isChecked());
        QVERIFY(!k()->Files->showColumnHeaders());
        QTest::mouseClick(k()->vsIcons, Qt::LeftButton, {}, QPoint(6, 8));
        QTest::mouseClick(k()->vsRep, Qt::LeftButton, {}, QPoint(6, 8));
        QVERIFY(!k()->ShowColumns->isChecked());
        QVERIFY(!k()->Files->showColumnHeaders());
        QCOMPARE(k()->Files->currentFolder(), folder);
        QTest::mouseClick(k()->Grid, Qt::LeftButton, {}, QPoint(6, 8));
        QVERIFY(k()->Files->gridLines());
    }

    void anchorsOnResize() {
        k()->resize(1000, 700);
        // Growth over the 792 by 566 starting size: 208 wide and 134 high. A control anchored
        // right adds dw to x, one anchored at the bottom adds dh to y, and one anchored on both
        // sides grows instead: the list becomes 387 + 208 = 595 wide and 464 + 134 = 598 high.
        const int dw = 1000 - 792, dh = 700 - 566;
        QCOMPARE(k()->Files->geometry(), QRect(259, 40, 387 + dw, 464 + dh));
        QCOMPARE(k()->Dirs->geometry(), QRect(32, 64, 225, 440 + dh));
        QCOMPARE(k()->CopyIn->geometry(), QRect(649 + dw, 88, 142, 22));
        QCOMPARE(k()->GroupBox1->pos(), QPoint(651 + dw, 192));
        QCOMPARE(k()->Quit->geometry(), QRect(650 + dw, 482 + dh, 141, 22));
        QCOMPARE(k()->RefreshDir->geometry(), QRect(31, 506 + dh, 129, 22));
        QCOMPARE(k()->Label4->pos(), QPoint(47, 535 + dh));
        QCOMPARE(k()->Drives->geometry(), QRect(32, 40, 226, 22));
        // The large emblems come into view only in a tall window.
        QVERIFY(k()->Image75->y() >= k()->height() - 100);
    }

    // Parts' tab order: selector, tree, list, then the panel's controls in
    // their own order (vsRep last), where only the checked radio button and
    // the enabled check boxes take a Tab. Shift+Tab goes back the same way.
    // Walked with a file selected, as Tab in the table would rather move
    // from cell to cell.
    void tabOrderInEveryStyle_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("order");
        const QStringList views{"Drives", "Dirs", "Files"};
        // The style number is an index into the radios array of the test, so the two must keep the
        // same order.
        QTest::newRow("Иконки") << 0 << views + QStringList{"vsIcons"};
        QTest::newRow("Список") << 1 << views + QStringList{"vsLists"};
        QTest::newRow("Маленькие иконки") << 2 << views + QStringList{"vsSmall"};
        QTest::newRow("Таблица") << 3 << views + QStringList{"ShowColumns", "Grid", "vsRep"};
    }
    void tabOrderInEveryStyle() {
        QFETCH(int, style);
        QFETCH(QStringList, order);
        const std::pair<const char*, QWidget*> controls[] = {
            {"Drives", k()->Drives},   {"Dirs", k()->Dirs},
            {"Files", k()->Files},     {"vsIcons", k()->vsIcons},
            {"vsLists", k()->vsLists}, {"vsSmall", k()->vsSmall},
            {"vsRep", k()->vsRep},     {"ShowColumns", k()->ShowColumns},
            {"Grid", k()->Grid}};
        // Names the control that holds the focus, even when a child widget inside it has it. For
        // an unlisted widget it gives the class name, so a failed comparison shows where the focus
        // went.
        auto focused = [&] {
            QWidget* w = QApplication::focusWidget();
            for (const auto& [name, control] : controls)
                if (w && (w == control || control->isAncestorOf(w)))
                    return QString::fromLatin1(name);
            return w ? QString::fromLatin1(w->metaObject()->className())
                     : QStringLiteral("nothing");
        };
        // The views that are made when the event loop runs have been made.
        QCoreApplication::processEvents();
        QRadioButton* radios[] = {k()->vsIcons, k()->vsLists, k()->vsSmall, k()->vsRep};
        // From the table first, as its own making moved the order before.
        if (style != 3) QTest::mouseClick(k()->vsRep, Qt::LeftButton, {}, QPoint(6, 8));
        QTest::mouseClick(radios[style], Qt::LeftButton, {}, QPoint(6, 8));
        k()->Files->setSelectedIndex(0);
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // key clicks below need a target.
        k()->activateWindow();
        k()->Drives->setFocus();
        QCOMPARE(focused(), QStringLiteral("Drives"));
        QStringList forward{focused()}, backward{focused()};
        // One Tab per stop leads full circle. With icons there are four stops, giving Drives,
        // Dirs, Files, vsIcons, Drives. The backward walk can therefore start from Drives too,
        // without setting the focus again.
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << focused();
        }
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            backward << focused();
        }
        QCOMPARE(forward, order + QStringList{"Drives"});
        QStringList reversed{"Drives"};
        for (auto it = order.crbegin(); it != order.crend(); ++it)
            reversed << *it;
        QCOMPARE(backward, reversed);
        QCOMPARE(k()->Files->selectedIndex(), 0); // Tab moved the focus, not the selection
    }

    // A dialog's own X window, asked for before its first showing, leaves
    // the main window's controls drawn into the main window's.
    void controlsAreNoWindowsOfTheirOwn() {
        // Asking for winId() makes Qt create the native window at once, although the dialog has
        // not been shown.
        for (QWidget* dialog : std::initializer_list<QWidget*>{
                 windows().CopyForm, windows().MoveForm, windows().DelForm, windows().QuitForm})
            QVERIFY(dialog->winId());
        // internalWinId() only reports an existing native window. Using winId() here would create
        // the very windows the test rules out.
        for (QWidget* control : std::initializer_list<QWidget*>{k()->Label4, k()->Files, k()->Dirs,
                                                                k()->CopyIn, k()->GroupBox1})
            QVERIFY2(!control->internalWinId(), qPrintable(control->objectName()));
    }

    void focusStartsInTheSelector() {
        // Asks the window for its own focus widget, which does not depend on the window being
        // active.
        QVERIFY(k()->focusWidget() == k()->Drives || k()->Drives->isAncestorOf(k()->focusWidget()));
    }
};

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    Application app(argc, argv);
    // Declared after app, so it is destroyed first and removes the temporary home while the
    // application object still exists.
    TestKorvane t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_korvane.moc"
