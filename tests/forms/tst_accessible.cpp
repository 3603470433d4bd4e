// What a screen reader is told about each control and window: its role, its
// name and what it is for, in Russian, through Qt's accessibility interfaces.
#include "app/application.h"
#include "app/windowset.h"
#include "controls/animation.h"
#include "controls/filelist.h"
#include "controls/flatbutton.h"
#include "controls/foldercombo.h"
#include "controls/foldertree.h"
#include "controls/label.h"
#include "forms/about.h"
#include "forms/acopy.h"
#include "forms/adelete.h"
#include "forms/amove.h"
#include "forms/copy.h"
#include "forms/delete.h"
#include "forms/formset.h"
#include "forms/main.h"
#include "forms/move.h"
#include "forms/quit.h"
#include "forms/splash.h"
#include "tests/common/home.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTableView>

using namespace forms;
using namespace app;
using namespace controls;

namespace {

// Qt owns the returned interface, so callers don't delete it. It can be null for an object without
// one, which controls() checks before use.
QAccessibleInterface* face(QObject* control) {
    return QAccessible::queryAccessibleInterface(control);
}

} // namespace

// One WindowSet is built in initTestCase and shared by the slots, so a change of view style or
// selection carries over to the next slot. Slots that switch styles therefore finish on the large
// icons. The checks read names, roles and descriptions through face(), on hidden windows as well
// as the shown main one.
class TestAccessible : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowSet> set_;
    TKorvane* k() { return windows().Korvane; }

private slots:
    void initTestCase() {
        // The file is there before the windows are made, so the first reading of the desktop can
        // find it.
        QVERIFY(fx::makeFile(fx::desktop() + "/отчёт.txt"));
        set_ = std::make_unique<WindowSet>();
        k()->show();
        // The list may fill after show() returns, so this waits with events running. Selecting
        // index 0 earlier could find no item.
        QTRY_COMPARE(k()->Files->count(), 1);
        k()->Files->setSelectedIndex(0);
        k()->DelClick(); // the delete dialog asks about the selected file
        windows().DelForm->hide();
    }

    // QtTest runs this after initTestCase, so the window pointers put in the rows already exist
    // and the delete dialog already has its question.
    void controls_data() {
        QTest::addColumn<QObject*>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        using A = QAccessible;
        // A row without a description expects an empty one, because controls() compares it in
        // every case. Such a row fails if a control starts telling something extra.
        auto row = [](const char* what, QObject* control, A::Role role, const QString& name,
                      const QString& description = {}) {
            QTest::newRow(what) << control << int(role) << name << description;
        };
        const QString files = QStringLiteral("Файлы текущей папки; выбранный файл можно "
                                             "скопировать, переместить или удалить");
        const QString places = QStringLiteral("Текущая папка; в списке рабочий стол, диски и "
                                              "папки до текущей");
        TKorvane* m = k();
        row("main window", m, A::Window, "Тарвидон");
        row("folder selector", m->Drives, A::ComboBox, "Выбор папки", places);
        // The edit field and the drop-down list are objects of their own to a screen reader, so
        // both must repeat the selector's name and description and not be left anonymous.
        row("selector's text", m->Drives->lineEdit(), A::EditableText, "Выбор папки", places);
        row("selector's list", m->Drives->view(), A::List, "Выбор папки", places);
        row("folder tree", m->Dirs, A::Tree, "Дерево папок",
            "Выбранная папка показывается в списке файлов");
        // The file list is two views, one for the icon styles and one for the table. Both must
        // introduce themselves alike, whichever is on show.
        row("file list as icons", m->Files->listView(), A::List, "Список файлов", files);
        row("file list as a table", m->Files->reportView(), A::Table, "Список файлов", files);
        row("copy button", m->CopyIn, A::Button, "Копировать в...",
            "Копировать выбранный файл в другую папку");
        row("move button", m->MoveIn, A::Button, "Переместить в...",
            "Переместить выбранный файл в другую папку");
        row("delete button", m->Del, A::Button, "Удалить", "Удалить выбранный файл");
        row("about button", m->SpeedButton1, A::Button, "О программе...", "Сведения о программе");
        row("quit button", m->Quit, A::Button, "Выход", "Выйти из программы");
        row("refresh button", m->RefreshDir, A::Button, "Обновить папку",
            "Заново прочитать папки внутри выбранной в дереве папки");
        row("view panel", m->GroupBox1, A::Grouping, "Вид");
        row("large icons", m->vsIcons, A::RadioButton, "Иконки");
        row("column headers", m->ShowColumns, A::CheckBox, "Заголовок");
        row("title", m->Label1, A::StaticText, "Тарвидон");
        row("rights notice", m->Label6, A::StaticText, "© Тарвидон, 2026");

        TSplashForm* s = windows().SplashForm;
        row("splash", s, A::Window, "Тарвидон", "Загрузка...");
        row("splash title", s->Label1, A::StaticText, "Тарвидон");

        TCopyForm* c = windows().CopyForm;
        const QString copyPrompt = QStringLiteral("Выберите папку для копирования");
        // The same string is expected as the dialog's description and as the name of its prompt
        // label, so a reader hears the prompt when the dialog opens and again on the label.
        row("copy dialog", c, A::Dialog, "Копировать файл", copyPrompt);
        row("copy prompt", c->lblC, A::StaticText, copyPrompt);
        row("copy's folder tree", c->DirsC, A::Tree, "Дерево папок",
            "Папка, в которую будет скопирован файл");
        row("copy OK", c->OkC, A::Button, "Ok", "Скопировать файл в выбранную папку");
        row("copy cancel", c->CancelC, A::Button, "Отмена", "Закрыть окно, ничего не копируя");
        TMoveForm* mv = windows().MoveForm;
        const QString movePrompt = QStringLiteral("Выберите папку для перемещения");
        row("move dialog", mv, A::Dialog, "Переместить файл", movePrompt);
        row("move prompt", mv->lblM, A::StaticText, movePrompt);
        row("move's folder tree", mv->DirsM, A::Tree, "Дерево папок",
            "Папка, в которую будет перемещён файл");
        row("move OK", mv->OkM, A::Button, "Ok", "Переместить файл в выбранную папку");

        TDelForm* d = windows().DelForm;
        // The path comes from the file selected in initTestCase. Without the DelClick there, the
        // dialog would have no such question to tell.
        const QString question =
            "Вы хотите удалить файл " + QString::fromUtf8(fx::desktop()) + "/отчёт.txt?";
        row("delete dialog", d, A::Dialog, "Удаление файла", question);
        row("delete question", d->lblD, A::StaticText, question);
        row("delete yes", d->YesD, A::Button, "Да", "Удалить файл");
        row("delete no", d->NoD, A::Button, "Нет", "Закрыть окно, ничего не удаляя");

        TQuitForm* q = windows().QuitForm;
        const QString quit = QStringLiteral("Вы действительно хотите выйти?");
        row("quit dialog", q, A::Dialog, "Выход", quit);
        row("quit question", q->Label1, A::StaticText, quit);
        // No slot opens the quit dialog, so the label is read with its initial 30 seconds.
        row("quit countdown", q->QLab, A::StaticText,
            "Автоматический выход будет произведен через 30 секунд");
        row("quit yes", q->YesQ, A::Button, "Да", "Выйти из программы");
        row("quit no", q->NoQ, A::Button, "Нет", "Остаться в программе");

        TAboutForm* a = windows().AboutForm;
        row("about box", a, A::Dialog, "О программе");
        row("about rights", a->Label2, A::StaticText,
            "© 2026 Разработчики Тарвидона. Все права защищены.");
        row("about OK", a->OkAbout, A::Button, "Ok", "Закрыть окно");

        // The progress windows count as plain windows, not dialogs, and the clip inside has a name
        // different from the window's.
        row("copy progress", windows().Copy_A, A::Window, "Копирование");
        row("copy progress text", windows().Copy_A->Label1, A::StaticText, "Идет копирование...");
        row("copy clip", windows().Copy_A->CopyAn, A::Animation, "Копирование файла");
        row("move progress", windows().Move_A, A::Window, "Перемещение");
        row("move clip", windows().Move_A->MoveAn, A::Animation, "Перемещение файла");
        row("delete progress", windows().Del_A, A::Window, "Удаление");
        row("delete progress text", windows().Del_A->Label1, A::StaticText, "Идет удаление...");
        row("delete clip", windows().Del_A->DelAn, A::Animation, "Удаление файла");
    }
    void controls() {
        QFETCH(QObject*, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QAccessibleInterface* i = face(control);
        // Stops here on a null interface, since the calls below would dereference it.
        QVERIFY(i && i->isValid());
        QCOMPARE(int(i->role()), role);
        QCOMPARE(i->text(QAccessible::Name), name);
        QCOMPARE(i->text(QAccessible::Description), description);
    }

    // What the list and the selector hold is read out too.
    void itemsAndValues() {
        // Collects the names of the direct children only. For a list or tree view these are its
        // items, with no walk further down.
        auto names = [](QObject* view) {
            QStringList all;
            QAccessibleInterface* i = face(view);
            for (int n = 0; n < i->childCount(); ++n)
                all << i->child(n)->text(QAccessible::Name);
            return all;
        };
        QVERIFY(names(k()->Files->listView()).contains("отчёт.txt"));
        QVERIFY(names(k()->Dirs).contains("Рабочий стол"));
        // The folder now chosen is told as the selector's value. Its name is always what the
        // control is for.
        QCOMPARE(face(k()->Drives)->text(QAccessible::Value), "Рабочий стол");
    }

    // One item per file in the three icon styles, its other columns told as
    // its description; cells of their own in the table only.
    void oneItemPerFileInEveryStyle() {
        // Reads whichever of the two views is visible. A table also has header cells among its
        // children, so only list items and body cells are kept and the headers don't spoil the
        // count.
        auto items = [this] {
            QAccessibleInterface* list = face(k()->Files->reportView()->isVisible()
                                                  ? static_cast<QObject*>(k()->Files->reportView())
                                                  : k()->Files->listView());
            QStringList out;
            for (int n = 0; n < list->childCount(); ++n) {
                QAccessibleInterface* item = list->child(n);
                if (item->role() == QAccessible::ListItem || item->role() == QAccessible::Cell)
                    out << item->text(QAccessible::Name);
            }
            return out;
        };
        // The large icons come last, so the loop ends in the style the checks below start from.
        QRadioButton* styles[] = {k()->vsLists, k()->vsSmall, k()->vsRep, k()->vsIcons};
        for (QRadioButton* style : styles) {
            // The click goes near the left edge, where the indicator is. A radio button reacts
            // only on its indicator and text, so the default centre of a wide one could miss.
            QTest::mouseClick(style, Qt::LeftButton, {}, QPoint(6, 8));
            const QStringList all = items();
            if (style == k()->vsRep) {
                // One file in four columns gives 4 cells, where the icon styles give a single
                // item.
                QCOMPARE(all.size(), 4); // name, size, type, date
                QCOMPARE(all.first(), QStringLiteral("отчёт.txt"));
            } else {
                QCOMPARE(all, QStringList{"отчёт.txt"});
                QAccessibleInterface* item = face(k()->Files->listView())->child(0);
                // The file was made empty, hence 0 bytes. Only the start is compared, because what
                // follows in the description can differ from run to run.
                QVERIFY2(item->text(QAccessible::Description).startsWith("0 байт, "),
                         qPrintable(item->text(QAccessible::Description)));
            }
        }
        // The selected file stays selected whole across the styles.
        QCOMPARE(k()->Files->selectedIndex(), 0);
        QTest::mouseClick(k()->vsRep, Qt::LeftButton, {}, QPoint(6, 8));
        // Selection goes by whole rows: one file in four columns makes 4 selected indexes. A
        // selection of the name cell alone would give 1.
        QCOMPARE(k()->Files->reportView()->selectionModel()->selectedIndexes().size(), 4);
        // Puts the large icons back for the slots that follow.
        QTest::mouseClick(k()->vsIcons, Qt::LeftButton, {}, QPoint(6, 8));
    }

    // A screen reader's action on a style button does what a click does.
    void styleButtonsActions() {
        // A QVERIFY that fails in here leaves only the lambda. The slot is marked as failed but
        // goes on to its next line.
        auto act = [](QWidget* control) {
            QAccessibleActionInterface* a = face(control)->actionInterface();
            QVERIFY(a && a->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            a->doAction(QAccessibleActionInterface::toggleAction());
        };
        act(k()->vsRep);
        QVERIFY(k()->vsRep->isChecked());
        QCOMPARE(k()->Files->viewStyle(), FileList::Report);
        // Column headers and grid lines apply to the table only, so their boxes are enabled in
        // this style and disabled again in the small icons below.
        QVERIFY(k()->ShowColumns->isEnabled() && k()->Grid->isEnabled());
        // The headers are on at this point, so the first toggle hides them and the second brings
        // them back, leaving the setting as it was.
        act(k()->ShowColumns);
        QVERIFY(!k()->Files->showColumnHeaders());
        act(k()->ShowColumns);
        QVERIFY(k()->Files->showColumnHeaders());
        act(k()->vsSmall);
        QCOMPARE(k()->Files->viewStyle(), FileList::SmallIcons);
        QVERIFY(!k()->ShowColumns->isEnabled() && !k()->Grid->isEnabled());
        act(k()->vsIcons);
        QCOMPARE(k()->Files->viewStyle(), FileList::LargeIcons);
    }

    // The background and the emblems are there for the look: no window
    // shows them to a screen reader.
    void decorativePicturesUnseen() {
        QStringList seen;
        // Top-level widgets include the hidden forms, so no dialog has to be opened to be checked.
        // Only the direct children of each window are looked at.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QAccessibleInterface* window = face(w);
            // Offenders are gathered as "window/name" and told together at the end, so one run
            // shows them all.
            for (int n = 0; n < window->childCount(); ++n)
                if (window->child(n)->role() == QAccessible::Graphic)
                    seen << w->objectName() + "/" + window->child(n)->text(QAccessible::Name);
        }
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(", ")));
        QAccessibleInterface* main = face(k());
        for (QObject* picture :
             {static_cast<QObject*>(k()->BKGRNDImage), static_cast<QObject*>(k()->Image2),
              static_cast<QObject*>(k()->Image77)})
            QCOMPARE(main->indexOfChild(face(picture)), -1);
        // The counterpart of the -1 checks: a control that should be read is found by the same
        // call, so -1 is not merely what it gives for everything.
        QVERIFY(main->indexOfChild(face(k()->Files)) >= 0);
    }

    // The clock's name is the time it shows, and follows it.
    void clockSaysTheTime() {
        QAccessibleInterface* clock = face(k()->Label4);
        QCOMPARE(clock->role(), QAccessible::StaticText);
        // No events run between this line and the comparison, so the clock cannot tick in between
        // and make the two differ.
        const QString before = k()->Label4->text();
        QCOMPARE(clock->text(QAccessible::Name), "Текущее время: " + before);
        // The waiting macro runs the event loop, which lets the clock's timer fire. Up to 3
        // seconds are allowed for the text to change.
        QTRY_VERIFY_WITH_TIMEOUT(k()->Label4->text() != before, 3000);
        QCOMPARE(clock->text(QAccessible::Name), "Текущее время: " + k()->Label4->text());
    }

    // Nothing in any window goes without a name.
    void nothingUnnamed() {
        QStringList unnamed;
        // A std::function, because the lambda calls itself and needs a name to do so. The path
        // grows by one class name per level, which tells where an unnamed control sits.
        std::function<void(QAccessibleInterface*, const QString&)> walk =
            [&](QAccessibleInterface* i, const QString& path) {
                const QString here = path + "/" + i->object()->metaObject()->className();
                if (i->text(QAccessible::Name).isEmpty()) unnamed << here;
                // The view's own name has been checked by now. Its items are not walked, because
                // an item's interface may have no QObject behind it and object() above would give
                // null.
                if (i->role() == QAccessible::List || i->role() == QAccessible::Tree ||
                    i->role() == QAccessible::Table)
                    return;
                for (int n = 0; n < i->childCount(); ++n)
                    walk(i->child(n), here);
            };
        // Starts from each top-level window, shown or not, with an empty path.
        for (QWidget* w : QApplication::topLevelWidgets())
            walk(face(w), {});
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    }
};

FX_TEST_MAIN(TestAccessible, Application)
#include "tst_accessible.moc"
