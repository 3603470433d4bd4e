// Opening a file with its default application: the application gets the
// path's exact bytes, and what cannot be opened is told by name and reason.
#include "shell/launch.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>

namespace {

QByteArray log() {
    return fx::home() + "/opened.log";
}

} // namespace

class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(fx::installApp("tv-record", fx::recorder(log()), "text/plain;"));
    }

    void theApplicationGetsTheExactBytes() {
        const QByteArray dir = fx::freshFolder("launch");
        // "Отчёт.txt" in Windows-1251, and a name that is plain UTF-8.
        const QList<QByteArray> names{"\xce\xf2\xf7\xb8\xf2.txt", "заметка #1 %20.txt"};
        for (const QByteArray& name : names) {
            QVERIFY(fx::makeFile(dir + "/" + name, "text\n"));
            const shell::LaunchOutcome r = shell::openWithDefault(dir + "/" + name);
            QVERIFY2(r, qPrintable(r.message));
        }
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
        QCOMPARE(shell::openWithDefault(dir + "/" + name).message, message);
    }
};

FX_TEST_MAIN(TestLaunch, QCoreApplication)
#include "tst_launch.moc"
