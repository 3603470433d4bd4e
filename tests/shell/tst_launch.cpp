// Opening a file with its default application or one chosen, and running
// programs: the application gets the path's exact bytes, what cannot be
// opened is told by name and reason, and only what is a program runs.
#include "shell/apps.h"
#include "shell/launch.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>

namespace {

// Nothing in these tests empties this file, and theApplicationGetsTheExactBytes waits for exactly
// two entries in it. A test placed before that one must not open anything through tv-record, or
// the count is off.
QByteArray log() {
    return fx::home() + "/opened.log";
}
// Kept apart from log() so that a launch by the chosen application cannot be mistaken for one by
// the default.
QByteArray otherLog() {
    return fx::home() + "/other.log";
}

// A second application for text, registered for the type (as the desktop
// database would have it) but nobody's default.
bool installOther() {
    // Name and Icon are compared back through shell::App in openWithAChosenApplication; change
    // them there too.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Другой редактор\nExec=" +
                             fx::recorder(otherLog()) +
                             "\nMimeType=text/plain;\nIcon=accessories-text-editor\n";
    // The list is written back as its present content plus a new group, so what initTestCase
    // registered before survives. "Added Associations" offers the application for the type without
    // making it the default.
    const QByteArray list = fx::home() + "/.config/mimeapps.list";
    return fx::writeFile(fx::home() + "/.local/share/applications/tv-other.desktop", entry) &&
           fx::writeFile(list, fx::content(list) +
                                   "[Added Associations]\ntext/plain=tv-other.desktop;\n");
}

// Keeps the order of the list, as the tests read the default application from the first place.
QList<QByteArray> idsOf(const shell::Apps& apps) {
    QList<QByteArray> out;
    for (const shell::App& a : apps)
        out.append(a.id);
    return out;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one home with its logs and
// its default for text. openWithAChosenApplication changes that default and puts it back; if it
// fails in between, theApplicationGetsTheExactBytes finds tv-other as the default and fails as
// well.
class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots; a failure here makes Qt Test skip them all. The order of
    // the two lines matters, as installOther() appends to the association list it finds.
    void initTestCase() {
        QVERIFY(fx::installApp("tv-record", fx::recorder(log()), "text/plain;"));
        QVERIFY(installOther());
    }

    // The applications for the type, the default first; the one chosen gets
    // the exact bytes; one remembered becomes the default.
    void openWithAChosenApplication() {
        const QByteArray dir = fx::freshFolder("launch-with");
        // The first five bytes are no valid UTF-8, and the space and "#" have a meaning or need
        // escaping in a URI, so any detour through text or an unescaped URI would change the path.
        const QByteArray file = dir + "/\xce\xf2\xf7\xb8\xf2 #2.txt";
        QVERIFY(fx::makeFile(file, "text\n"));
        shell::AppsForFile found = shell::appsForFile(file);
        QCOMPARE(found.contentType, QStringLiteral("text/plain"));
        QList<QByteArray> ids = idsOf(found.apps);
        // value(0) gives an empty id for an empty list, so a missing application fails the
        // comparison instead of reading past the end.
        QCOMPARE(ids.value(0), QByteArray("tv-record.desktop"));
        QVERIFY(ids.contains("tv-other.desktop"));
        // The default is also registered for the type, yet it has to be listed once.
        QCOMPARE(ids.count("tv-record.desktop"), 1);
        // The index is valid only because the contains() check above has already returned from the
        // test if the id is absent.
        const shell::App other = found.apps[int(ids.indexOf("tv-other.desktop"))];
        QCOMPARE(other.name, QStringLiteral("Другой редактор"));
        QCOMPARE(other.icon, QStringLiteral("accessories-text-editor"));
        QVERIFY(shell::allApps().contains(other));

        const shell::LaunchOutcome r = shell::openWith(file, "tv-other.desktop");
        QVERIFY2(r, qPrintable(r.message));
        // openWith returns before the started program has written its line, hence the wait. The
        // whole list is compared, so a second launch would show too.
        QTRY_COMPARE_WITH_TIMEOUT(fx::recorded(otherLog()), QList<QByteArray>{file}, 10000);
        QVERIFY(!shell::openWith(file, "tv-none.desktop"));

        // An empty string means success; otherwise the text would be the reason.
        QCOMPARE(shell::setDefaultApp("tv-other.desktop", found.contentType), QString());
        QCOMPARE(idsOf(shell::appsForFile(file).apps).value(0), QByteArray("tv-other.desktop"));
        // Puts the default back for the tests that follow.
        QCOMPARE(shell::setDefaultApp("tv-record.desktop", found.contentType), QString());
        QCOMPARE(idsOf(shell::appsForFile(file).apps).value(0), QByteArray("tv-record.desktop"));
    }

    // What runs: executable programs and scripts by their first bytes, and
    // launchers, which may run only when executable; everything else opens.
    void whatRuns_data() {
        // The last column counts for launchers only: whatRuns does not compare it for the other
        // kinds, so "true" there says nothing.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("allowed");
        const QByteArray launcher = "[Desktop Entry]\nType=Application\nName=L\nExec=true\n";
        using R = shell::Runnable;
        QTest::newRow("executable script")
            << QByteArray("s.sh") << QByteArray("#!/bin/sh\n") << 0755 << int(R::Program) << true;
        QTest::newRow("script, not executable")
            << QByteArray("s.sh") << QByteArray("#!/bin/sh\n") << 0644 << int(R::No) << true;
        // The literal is split after \x7f because "E" is a hexadecimal digit and would be taken
        // into the escape.
        QTest::newRow("program") << QByteArray("prog")
                                 << QByteArray("\x7f"
                                               "ELF\x02\x01")
                                 << 0755 << int(R::Program) << true;
        // Such disks show every file as executable, so the mode alone must not make a program of a
        // text.
        QTest::newRow("executable text (a FAT disk)")
            << QByteArray("t.txt") << QByteArray("text") << 0777 << int(R::No) << true;
        QTest::newRow("executable launcher")
            << QByteArray("l.desktop") << launcher << 0755 << int(R::Launcher) << true;
        // Still a launcher, only not allowed: the caller can tell a refused launcher from a file
        // to be opened.
        QTest::newRow("launcher, not executable")
            << QByteArray("l.desktop") << launcher << 0644 << int(R::Launcher) << false;
        // Neither the name nor the executable bit is enough; the content has to be a desktop
        // entry.
        QTest::newRow("a .desktop that is no entry")
            << QByteArray("l.desktop") << QByteArray("notes") << 0755 << int(R::No) << true;
    }
    void whatRuns() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(int, kind);
        QFETCH(bool, allowed);
        const QByteArray dir = fx::freshFolder("runs");
        QVERIFY(fx::makeFile(dir + "/" + name, content, mode_t(mode)));
        const shell::Runnable r = shell::runnable(dir + "/" + name);
        QCOMPARE(int(r.kind), kind);
        if (r.kind == shell::Runnable::Launcher) QCOMPARE(r.allowed, allowed);
    }

    // A script runs by its own bytes in its own folder; a launcher not
    // executable does not run.
    void runsAScriptByItsBytes() {
        const QByteArray dir = fx::freshFolder("run-it");
        const QByteArray script =
            dir + "/\xc7\xe0\xef\xf3\xf1\xea.sh"; // "Запуск.sh" in Windows-1251
        const QByteArray ran = dir + "/ran.log";
        // The script writes its own path and its working folder with "|" between them, so one
        // comparison below checks both: for a script in ".../run-it" the log reads
        // "<script>|.../run-it".
        QVERIFY(fx::makeFile(script, "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$(pwd)\" >'" + ran + "'\n",
                             0755));
        const shell::LaunchOutcome r = shell::run(script);
        QVERIFY2(r, qPrintable(r.message));
        QTRY_COMPARE_WITH_TIMEOUT(fx::content(ran), script + "|" + dir, 10000);

        const QByteArray launcher = dir + "/l.desktop";
        QVERIFY(fx::makeFile(
            launcher,
            "[Desktop Entry]\nType=Application\nName=L\nExec=touch " + dir + "/launched\n", 0644));
        // The same file is tried before and after the chmod, so the mode is the only thing that
        // can turn the refusal into a run.
        QVERIFY(!shell::run(launcher));
        ::chmod(launcher.constData(), 0755);
        QVERIFY(shell::run(launcher));
        QTRY_VERIFY_WITH_TIMEOUT(fx::exists(dir + "/launched"), 10000);
    }

    // Relies on tv-record being the default for text and on a log that no earlier test has written
    // to.
    void theApplicationGetsTheExactBytes() {
        const QByteArray dir = fx::freshFolder("launch");
        // "Отчёт.txt" in Windows-1251, and a name that is plain UTF-8.
        const QList<QByteArray> names{"\xce\xf2\xf7\xb8\xf2.txt", "заметка #1 %20.txt"};
        for (const QByteArray& name : names) {
            QVERIFY(fx::makeFile(dir + "/" + name, "text\n"));
            const shell::LaunchOutcome r = shell::openWithDefault(dir + "/" + name);
            QVERIFY2(r, qPrintable(r.message));
        }
        // Both launches may return before either program has written, so the test waits for the
        // count and only then compares the lines.
        QTRY_COMPARE_WITH_TIMEOUT(fx::recorded(log()).size(), 2, 10000);
        // Two programs started one after the other write their lines in either order.
        QList<QByteArray> got = fx::recorded(log()),
                          want{dir + "/" + names[0], dir + "/" + names[1]};
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        QCOMPARE(got, want);
    }

    void failuresNameTheFileAndTheReason_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("make");
        QTest::addColumn<QString>("message");
        // The length 4 is given because the content holds a zero byte, where a plain literal would
        // end. The message shows the name decoded from Windows-1251, not its raw bytes.
        QTest::newRow("no application for the type")
            << QByteArray("\xce\xf2\xf7\xb8\xf2.tvdata") << QByteArray("\x01\x02\x00\xff", 4)
            << true
            << QStringLiteral("Не удалось открыть «Отчёт.tvdata»: нет программы для файлов "
                              "этого типа");
        QTest::newRow("the file is gone")
            << QByteArray("gone.txt") << QByteArray() << false
            << QStringLiteral("Не удалось открыть «gone.txt»: файл не найден");
    }
    void failuresNameTheFileAndTheReason() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, make);
        QFETCH(QString, message);
        const QByteArray dir = fx::freshFolder("launch-fail");
        if (make) QVERIFY(fx::makeFile(dir + "/" + name, content));
        const shell::LaunchOutcome r = shell::openWithDefault(dir + "/" + name);
        QCOMPARE(r.message, message);
        // One column serves twice: a file that was made fails for want of an application, and one
        // that was not made fails for being absent, which must not set this flag.
        QCOMPARE(r.noApplication, make);
    }
};

FX_TEST_MAIN(TestLaunch, QCoreApplication)
#include "tst_launch.moc"
