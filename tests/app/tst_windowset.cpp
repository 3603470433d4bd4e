// The window set as the application builds it: order, classes, captions,
// sizes, visibility, the error box and the splash's hand-over.
#include "../common/allocator.h"
#include "app/application.h"
#include "app/windowset.h"
#include "controls/label.h"
#include "forms/formset.h"
#include "forms/main.h"
#include "forms/splash.h"
#include "look/styles.h"

#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace forms;
using namespace app;
using namespace controls;

// Tests of the windows build a WindowSet on the stack and reach its forms through windows(), so
// each starts with new forms and leaves none behind at the end of its scope.
class TestWindowSet : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

private slots:
    // Runs once before the tests but after main() has built the Application, so these variables
    // reach only what reads the environment later.
    void initTestCase() {
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/.config").toUtf8());
        QDir(home_.path()).mkpath("Desktop");
    }

    // The version comes from the build (CMake's project version), as the
    // package's does.
    void nameAndVersion() {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Тарвидон"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.1.1.1"));
    }

    void windowsInOrderAllHidden() {
        WindowSet set;
        struct Want {
            const char* name;
            const char* cls;
            const char* caption;
            QSize client;
        };
        const Want want[] = {
            {"SplashForm", "TSplashForm", "SplashForm", {427, 102}},
            {"Korvane", "TKorvane", "Тарвидон", {792, 566}},
            {"CopyForm", "TCopyForm", "Копировать файл", {380, 261}},
            {"MoveForm", "TMoveForm", "Переместить файл", {382, 262}},
            {"DelForm", "TDelForm", "Удаление файла", {377, 138}},
            {"QuitForm", "TQuitForm", "Выход", {379, 137}},
            {"AboutForm", "TAboutForm", "О программе", {430, 188}},
            {"Copy_A", "TCopy_A", "Копирование", {302, 98}},
            {"Move_A", "TMove_A", "Перемещение", {303, 98}},
            {"Del_A", "TDel_A", "Удаление", {358, 104}},
        };
        for (const Want& w : want) {
            QWidget* window = windows().byName(QString::fromLatin1(w.name));
            // A failed check returns from the test, so the lines below never use a null window.
            QVERIFY2(window, w.name);
            // The forms layer's own classes, by the names of the windows.
            QCOMPARE(QByteArray(window->metaObject()->className()), "forms::" + QByteArray(w.cls));
            QCOMPARE(window->windowTitle(), QString::fromUtf8(w.caption));
            // size() leaves out the window frame, so the table holds client sizes, whatever the
            // window manager adds.
            QCOMPARE(window->size(), w.client);
            QVERIFY2(!window->isVisible(), w.name);
            QVERIFY(window->isWindow());
        }
    }

    // The program's start shows the splash before the other nine are made,
    // which are hidden all the same.
    void splashShownAtOnceBeforeTheOthers() {
        // Records the state at the splash's first Show event only; `shown` keeps later ones from
        // overwriting it. Returning false lets each event go on to its receiver.
        struct SeeShow : QObject {
            bool shown = false, korvaneMade = false;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Show && o->objectName() == "SplashForm" && !shown) {
                    shown = true;
                    korvaneMade = windows().Korvane != nullptr;
                }
                return false;
            }
        } see;
        // The splash is shown inside the WindowSet constructor, so the filter has to be in place
        // before it. On the application object it sees events of forms that do not exist yet.
        qApp->installEventFilter(&see);
        WindowSet set(WindowSet::Splash::ShownAtOnce);
        qApp->removeEventFilter(&see);
        // Checked first, because korvaneMade is also false when no Show event was seen at all.
        QVERIFY(see.shown);
        QVERIFY(!see.korvaneMade);
        QVERIFY(windows().SplashForm->isVisible());
        for (const char* name : {"Korvane", "CopyForm", "MoveForm", "DelForm", "QuitForm",
                                 "AboutForm", "Copy_A", "Move_A", "Del_A"}) {
            QWidget* window = windows().byName(QString::fromLatin1(name));
            QVERIFY2(window && !window->isVisible(), name);
        }
    }

    void destroyedInReverseOrderWithoutCloseHandlers() {
        // Declared outside the block, since the lambdas still append to it while the set is being
        // destroyed.
        QStringList gone;
        {
            WindowSet set;
            for (const char* name : {"SplashForm", "Korvane", "QuitForm", "Del_A"}) {
                QWidget* w = windows().byName(QString::fromLatin1(name));
                connect(w, &QObject::destroyed, this, [&gone, name] { gone << name; });
            }
            // Makes destruction meet a visible main window too, not just hidden ones.
            windows().Korvane->show();
            QVERIFY(QTest::qWaitForWindowExposed(windows().Korvane));
        }
        QCOMPARE(gone, (QStringList{"Del_A", "QuitForm", "Korvane", "SplashForm"}));
        QVERIFY(!windows().Korvane);
    }

    void labelsFitTheirTextOnceShown() {
        WindowSet set;
        // Eight characters set while hidden: the label has to be wide enough for the new text once
        // its window shows.
        windows().Korvane->Label4->setText("12:34:56"); // changed while hidden
        for (const char* name : {"SplashForm", "Korvane", "CopyForm", "MoveForm", "DelForm",
                                 "QuitForm", "AboutForm", "Copy_A", "Move_A", "Del_A"}) {
            QWidget* window = windows().byName(QString::fromLatin1(name));
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // The search goes through all descendants, so for the main window it also finds labels
            // inside its child dialogs. Wrapped labels are left out because their text need not
            // fit on one line.
            for (Label* label : window->findChildren<Label*>()) {
                // The dialogs are children of the main window; theirs count when they show.
                if (label->wordWrap() || label->window() != window) continue;
                const QFontMetrics fm(label->font());
                const QString what = QString(name) + ": " + label->text();
                QVERIFY2(label->width() >= fm.horizontalAdvance(label->text()), qPrintable(what));
                QVERIFY2(label->height() >= fm.height(), qPrintable(what));
            }
            window->hide();
        }
    }

    // Styles travel as int, which QTest can store without registering the enum; the test casts
    // them back.
    void stylesUseFreeFamiliesAtPixelSizes_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("height");
        QTest::newRow("body") << int(look::TextStyle::Body) << 11;
        QTest::newRow("prompt") << int(look::TextStyle::Prompt) << 13;
        QTest::newRow("clock") << int(look::TextStyle::Clock) << 19;
        QTest::newRow("trademark") << int(look::TextStyle::Trademark) << 16;
        QTest::newRow("main title") << int(look::TextStyle::MainTitle) << 32;
        QTest::newRow("big title") << int(look::TextStyle::BigTitle) << 37;
    }
    void stylesUseFreeFamiliesAtPixelSizes() {
        QFETCH(int, style);
        QFETCH(int, height);
        // QFontInfo tells which font was really matched, while QFont would only repeat the
        // request. The test therefore needs Liberation Sans installed.
        const QFontInfo info(look::font(look::TextStyle(style)));
        QCOMPARE(info.family(), QString("Liberation Sans"));
        QCOMPARE(info.pixelSize(), height);
        // Cyrillic comes from the family itself, not from a fallback.
        QVERIFY(QFontMetrics(look::font(look::TextStyle(style))).inFont(QChar(0x0416)));
    }

    // A full stop is added after a letter, a digit or a slash, and not after ")", "!", ".", a
    // space or in an empty text. So "bounds 3" becomes "bounds 3." while "bounds (3)" stays as it
    // is.
    void errorBoxText_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Rename to x failed"
                                << "Rename to x failed.";
        QTest::newRow("digit") << "List index out of bounds 3"
                               << "List index out of bounds 3.";
        QTest::newRow("closing paren") << "List index out of bounds (3)"
                                       << "List index out of bounds (3)";
        QTest::newRow("bang") << "Нет!"
                              << "Нет!";
        QTest::newRow("full stop") << "Готово."
                                   << "Готово.";
        QTest::newRow("cyrillic") << "нет места"
                                  << "нет места.";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("space") << "a "
                               << "a ";
        QTest::newRow("slash") << "/home/a/"
                               << "/home/a/.";
    }
    void errorBoxText() {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        QCOMPARE(app::errorBoxText(error), shown);
    }

    void exceptionInHandlerShowsBoxAndLoopGoesOn() {
        QString seen;
        // Close the box as soon as it shows, remembering what it said.
        QTimer poll;
        // A timer does the closing, because the code that raised the box may not return before the
        // box is closed; the timer still fires in a nested event loop.
        connect(&poll, &QTimer::timeout, this, [&seen, &poll] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    seen =
                        box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon());
                    box->accept();
                    poll.stop();
                    return;
                }
        });
        poll.start(10);
        // Thrown from a timer's handler, so the exception comes up through event delivery and not
        // through this function.
        QTimer::singleShot(0, this, [] { throw std::runtime_error("Сбой диска"); });
        bool after = false;
        // Set by a later event, which proves that events are still delivered after the exception.
        QTimer::singleShot(50, this, [&after] { after = true; });
        QTRY_VERIFY(after);
        // Title, text and icon in one string; Critical is 3, so it reads "Тарвидон|Сбой диска.|3".
        // The full stop is not in the thrown text.
        QCOMPARE(seen, QString("Тарвидон|Сбой диска.|%1").arg(int(QMessageBox::Critical)));
    }

    // The count starts at 5. Five ticks take it to 4, 3, 2, 1 and 0 with the splash still up; the
    // sixth finds it at 0 and shows the main window.
    void splashHandsOverOnSixthTick() {
        WindowSet set;
        TSplashForm* splash = windows().SplashForm;
        // Turns null when the form is deleted, which the plain pointer cannot tell.
        QPointer<TSplashForm> alive(splash);
        QCOMPARE(SplashCountdown, 5);
        QVERIFY(splash->STimer->isActive());
        QCOMPARE(splash->STimer->interval(), 1000);
        // With the countdown still running this brings up the splash, not the main window.
        set.showMain();
        QVERIFY(splash->isVisible());
        // Otherwise a real tick could lower the count between the checks, and the test would last
        // about six seconds.
        splash->STimer->stop(); // ticks driven by hand
        for (int left = 4; left >= 0; --left) {
            splash->STimerTimer();
            QCOMPARE(SplashCountdown, left);
            QVERIFY(splash->isVisible());
            QVERIFY(!windows().Korvane->isVisible());
        }
        splash->STimerTimer();
        QVERIFY(windows().Korvane->isVisible());
        // The form is hidden at once but may be deleted only later, from the event loop, hence the
        // retrying check next. After that check `splash` must not be used.
        QVERIFY(!splash->isVisible());
        QTRY_VERIFY(alive.isNull());
        // Both ways to the form have to forget it, or later callers would get a dangling pointer.
        QVERIFY(!windows().SplashForm);
        QVERIFY(!windows().byName("SplashForm"));
    }

    void clockShowsTimeBeforeMainWindowAppears() {
        WindowSet set;
        // The label starts out with its own name as text, so any other text means the clock has
        // filled it, though no window was shown.
        QTRY_VERIFY(windows().Korvane->Label4->text() != "Label4");
        const QString text = windows().Korvane->Label4->text();
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(text).hasMatch(),
                 qPrintable(text));
        // The label may lag behind by the time since its last update, so up to two seconds pass:
        // 12:34:56 read at 12:34:58 still does.
        const int drift =
            std::abs(QTime::fromString(text, "HH:mm:ss").secsTo(QTime::currentTime()));
        QVERIFY(drift <= 2);
    }
};

// Written out instead of QTEST_MAIN because the allocator has to be set before the application
// object allocates, and the tests need the program's own Application for its name, version and
// error box. The test object is destroyed before the application.
int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    Application app(argc, argv);
    TestWindowSet t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_windowset.moc"
