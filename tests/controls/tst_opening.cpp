// Opening files from the views: "Открыть с помощью" with the applications
// of the file's type, the chooser, and the question before anything runs.
// The applications are stand-ins registered in the temporary home that
// write down the exact bytes they were given.
#include "controls/appchooser.h"
#include "controls/commandbindings.h"
#include "controls/filelist.h"
#include "controls/itemcommands.h"
#include "controls/opening.h"
#include "look/styles.h"
#include "tests/common/errors.h"
#include "tests/common/home.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace controls;

namespace {

QByteArray logOf(const char* app) {
    return fx::home() + "/" + app + ".log";
}

// An application registered for `types` but nobody's default, as the
// desktop database would have it.
bool installAlso(const QByteArray& id, const QByteArray& name, const QByteArray& types) {
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=" + name +
                             "\nExec=" + fx::recorder(logOf(id.constData())) +
                             "\nMimeType=" + types + "\n";
    const QByteArray list = fx::home() + "/.config/mimeapps.list";
    QByteArray added;
    for (const QByteArray& type : types.split(';'))
        if (!type.isEmpty()) added += type + "=" + id + ".desktop;\n";
    return fx::writeFile(fx::home() + "/.local/share/applications/" + id + ".desktop", entry) &&
           fx::writeFile(list, fx::content(list) + "[Added Associations]\n" + added);
}

bool showAndWait(FileList& list, const QByteArray& folder) {
    QSignalSpy loaded(&list, &FileList::loaded);
    list.showFolder(folder);
    return loaded.count() > 0 || loaded.wait(5000);
}

int rowOf(const FileList& list, const QByteArray& name) {
    return list.itemOf(name);
}

template <class W> W* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

// Answers the next question box with the button of that text, and tells
// what the box said.
QString answerNext(const QString& button) {
    auto said = std::make_shared<QString>();
    auto* look = new QTimer;
    QObject::connect(look, &QTimer::timeout, [look, button, said] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        *said = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button && b->isEnabled()) b->click();
        look->deleteLater();
    });
    look->start(20);
    if (!QTest::qWaitFor([&] { return !said->isEmpty(); }, 10000)) return {};
    return *said;
}

} // namespace

class TestOpening : public QObject {
    Q_OBJECT
private slots:
    // GIO reads the desktop entries once: all of them first.
    void initTestCase() {
        QVERIFY(fx::installApp("tv-default", fx::recorder(logOf("tv-default")),
                               "text/plain;application/x-shellscript;"));
        QVERIFY(installAlso("tv-second", "Второй редактор", "text/plain;"));
        QVERIFY(installAlso("tv-unrelated", "Просмотр картинок", "image/x-tv-none;"));
    }
    void init() {
        fx::CatchingApp::errors().clear();
        for (const char* app : {"tv-default", "tv-second"})
            ::unlink(logOf(app).constData());
    }

    // The file's menu has "Открыть с помощью" after "Открыть": the
    // applications of its type, the default first, then the chooser; the one
    // chosen gets the exact bytes.
    void openWithFromTheMenu() {
        const QByteArray dir = fx::freshFolder("o-with");
        const QByteArray name = "\xce\xf2\xf7\xb8\xf2 #1.txt"; // "Отчёт #1.txt" in Windows-1251
        QVERIFY(fx::makeFile(dir + "/" + name, "text\n"));
        FileList list;
        QVERIFY(showAndWait(list, dir));
        ItemCommands cmds;
        CommandBindings menus(&cmds);
        menus.attach(&list);
        const ItemCommandList file = menus.commandsFor(&list, rowOf(list, name));
        QCOMPARE(CommandBindings::texts(file).mid(0, 2),
                 (QStringList{"Открыть", "Открыть с помощью"}));
        ItemCommandList entries;
        file[1].submenu([&](const ItemCommandList& e) { entries = e; });
        QTRY_VERIFY_WITH_TIMEOUT(entries.size() > 2, 10000); // the applications may come later
        const QStringList texts = CommandBindings::texts(entries);
        QCOMPARE(texts.first(), QStringLiteral("tv-default"));
        QVERIFY(texts.contains(QStringLiteral("Второй редактор")));
        QVERIFY(!texts.contains(QStringLiteral("Просмотр картинок")));
        QCOMPARE(texts.last(), QStringLiteral("Другая программа..."));
        QVERIFY(CommandBindings::run(entries, QStringLiteral("Второй редактор")));
        QTRY_COMPARE_WITH_TIMEOUT(fx::recorded(logOf("tv-second")),
                                  QList<QByteArray>{dir + "/" + name}, 10000);
        QVERIFY(fx::recorded(logOf("tv-default")).isEmpty());
        QCOMPARE(fx::CatchingApp::errors(), QStringList());
    }

    // The chooser lists every application, keeps those whose names hold what
    // is typed, and with "Запомнить" the chosen one becomes the type's default.
    void theChooser() {
        const QByteArray dir = fx::freshFolder("o-chooser");
        const QByteArray file = dir + "/notes.txt";
        QVERIFY(fx::makeFile(file, "text\n"));
        controls::chooseApplication(file, nullptr);
        AppChooser* chooser = shownWindow<AppChooser>();
        QVERIFY(chooser);
        QTRY_VERIFY_WITH_TIMEOUT(chooser->loaded(), 10000);
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Открыть с помощью"));
        QVERIFY(chooser->prompt().contains(QStringLiteral("«notes.txt»")));
        auto shown = [chooser] {
            QStringList out;
            for (int i = 0; i < chooser->list()->count(); ++i)
                if (!chooser->list()->isRowHidden(i)) out.append(chooser->list()->item(i)->text());
            return out;
        };
        QVERIFY(shown().contains(QStringLiteral("Просмотр картинок")));
        chooser->filter()->setText(QStringLiteral("РЕДАКТ")); // Qt's test keys are ASCII only
        QCOMPARE(shown(), QStringList{QStringLiteral("Второй редактор")});
        QCOMPARE(chooser->selectedId(), QByteArray("tv-second.desktop"));
        chooser->filter()->clear();
        QTest::keyClicks(chooser->filter(), "nothing like it");
        QVERIFY(shown().isEmpty());
        QVERIFY(chooser->selectedId().isEmpty());
        chooser->filter()->setText(QStringLiteral("второй"));
        QVERIFY(chooser->remember()->isEnabled());
        chooser->remember()->setChecked(true);
        QPointer<AppChooser> guard(chooser);
        QTest::keyClick(chooser->filter(), Qt::Key_Return);
        QTRY_VERIFY(!guard);
        QTRY_COMPARE_WITH_TIMEOUT(fx::recorded(logOf("tv-second")), QList<QByteArray>{file}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(fx::content(fx::home() + "/.config/mimeapps.list")
                                     .contains("text/plain=tv-second.desktop"),
                                 10000);

        // Now the default: Enter in a list opens with it.
        FileList list;
        QVERIFY(showAndWait(list, dir));
        list.setSelectedIndex(0);
        list.openSelected();
        QTRY_COMPARE_WITH_TIMEOUT(fx::recorded(logOf("tv-second")).size(), 2, 10000);
        QCOMPARE(fx::CatchingApp::errors(), QStringList());
    }

    // A type without an application: the chooser, saying so, in place of
    // the error box; Esc closes it and nothing opens.
    void noApplicationOffersTheChooser() {
        const QByteArray dir = fx::freshFolder("o-none");
        QVERIFY(fx::makeFile(dir + "/data.tvdata", QByteArray("\x01\x02\x00\xff", 4)));
        FileList list;
        QVERIFY(showAndWait(list, dir));
        list.setSelectedIndex(0);
        list.openSelected();
        QTRY_VERIFY_WITH_TIMEOUT(shownWindow<AppChooser>(), 10000);
        AppChooser* chooser = shownWindow<AppChooser>();
        QVERIFY(chooser->prompt().startsWith(QStringLiteral(
            "Не удалось открыть «data.tvdata»: нет программы для файлов этого типа.")));
        QPointer<AppChooser> guard(chooser);
        QTest::keyClick(chooser, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
        QCOMPARE(fx::CatchingApp::errors(), QStringList());
    }

    // A script asks first: "Отмена" runs nothing, "Открыть" opens it as a
    // document, "Запустить" runs it; a launcher that is not executable may
    // only be opened.
    void programsAskBeforeTheyRun() {
        const QByteArray dir = fx::freshFolder("o-run");
        const QByteArray script =
            dir + "/\xc7\xe0\xef\xf3\xf1\xea.sh"; // "Запуск.sh" in Windows-1251
        const QByteArray ran = dir + "/ran.log";
        QVERIFY(fx::makeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$0\" >>'" + ran + "'\n", 0755));
        QVERIFY(fx::makeFile(
            dir + "/l.desktop",
            "[Desktop Entry]\nType=Application\nName=L\nExec=touch " + dir + "/launched\n", 0644));
        FileList list;
        QVERIFY(showAndWait(list, dir));
        list.setSelectedIndex(rowOf(list, "\xc7\xe0\xef\xf3\xf1\xea.sh"));

        list.openSelected();
        QCOMPARE(answerNext(QStringLiteral("Отмена")), QStringLiteral("Запустить «Запуск.sh»?"));
        list.openSelected();
        answerNext(QStringLiteral("Открыть"));
        QTRY_COMPARE_WITH_TIMEOUT(fx::recorded(logOf("tv-default")), QList<QByteArray>{script},
                                  10000);
        QVERIFY(!fx::exists(ran));
        list.openSelected();
        answerNext(QStringLiteral("Запустить"));
        QTRY_COMPARE_WITH_TIMEOUT(fx::content(ran), script + "\n", 10000);

        list.setSelectedIndex(rowOf(list, "l.desktop"));
        list.openSelected();
        bool runOffered = true;
        auto* look = new QTimer(this);
        connect(look, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QStringLiteral("Запустить")) runOffered = b->isEnabled();
                if (b->text() == QStringLiteral("Отмена")) b->click();
            }
            look->stop();
        });
        look->start(20);
        QTRY_VERIFY_WITH_TIMEOUT(!look->isActive(), 10000);
        QVERIFY(!runOffered);
        QTest::qWait(200);
        QVERIFY(!fx::exists(dir + "/launched"));
        QCOMPARE(fx::CatchingApp::errors(), QStringList());
    }
};

FX_TEST_MAIN(TestOpening, fx::CatchingApp, look::installLook())
#include "tst_opening.moc"
