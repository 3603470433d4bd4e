// The properties window's figures for a file, a folder counted off the UI
// thread, a link and the computer; the unit and permission texts.
#include "controls/properties.h"
#include "shell/iteminfo.h"
#include "shell/places.h"
#include "tests/common/home.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <thread>

using namespace controls;

namespace {

// Sets both times of a path to a local date.
void setTimes(const QByteArray& path, const QDateTime& modified, const QDateTime& accessed) {
    // utimensat() takes the access time in slot 0 and the modification time in slot 1, the reverse
    // of this function's parameter order. Zero nanoseconds keep both times on whole seconds, and
    // AT_SYMLINK_NOFOLLOW stamps a link itself rather than its target.
    struct timespec t[2];
    t[0].tv_sec = accessed.toSecsSinceEpoch();
    t[0].tv_nsec = 0;
    t[1].tv_sec = modified.toSecsSinceEpoch();
    t[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.constData(), t, AT_SYMLINK_NOFOLLOW);
}

// Builds the "name (uid)" text expected in the owner field from the real user id of the test
// process. If that id has no passwd entry, the name part is empty and only " (uid)" remains.
QString ownerName() {
    const passwd* pw = ::getpwuid(::getuid());
    return QString::fromLocal8Bit(pw ? pw->pw_name : "") + QStringLiteral(" (%1)").arg(::getuid());
}

// What the shell reads of an item, read off this thread as the window does.
shell::ItemInfo infoOf(const QByteArray& path) {
    shell::ItemInfo info;
    std::thread([&] { info = shell::itemInfo(path); }).join();
    return info;
}

// The figures come when the item's disk answers.
bool loaded(const PropertiesBox& window) {
    return QTest::qWaitFor([&] { return !window.loading(); }, 10000);
}

} // namespace

class TestProperties : public QObject {
    Q_OBJECT
private slots:
    void sizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 байт";
        QTest::newRow("under a kilobyte") << qint64(1023) << "1023 байта";
        QTest::newRow("one kilobyte") << qint64(1024) << "1024 байта (1,0 КБ)";
        QTest::newRow("one and a half") << qint64(1536) << "1536 байт (1,5 КБ)";
        QTest::newRow("megabytes") << qint64(10) * 1024 * 1024 << "10485760 байт (10,0 МБ)";
        QTest::newRow("gigabytes")
            << qint64(5) * 1024 * 1024 * 1024 + 512 * 1024 * 1024 << "5905580032 байта (5,5 ГБ)";
        // As the list says it: three figures at most, not "153,0 ГБ".
        QTest::newRow("as in the list")
            << qint64(153) * 1024 * 1024 * 1024 << "164282499072 байта (153 ГБ)";
    }
    void sizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(shell::sizeText(bytes), text);
    }

    void permissions_data() {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("octal");
        QTest::newRow("755") << 0755u << "rwxr-xr-x"
                             << "755";
        QTest::newRow("640") << 0640u << "rw-r-----"
                             << "640";
        QTest::newRow("000") << 0u << "---------"
                             << "000";
        // A special bit takes over the execute position of its own triplet: lower case when
        // execute is set too, upper case when it is not. So 4755 gives "rws" for the owner, while
        // 2644 gives "r-S" for the group. The octal text grows to four digits only when such a bit
        // is set.
        QTest::newRow("setuid") << 04755u << "rwsr-xr-x"
                                << "4755";
        QTest::newRow("setgid no x") << 02644u << "rw-r-Sr--"
                                     << "2644";
        QTest::newRow("sticky") << 01777u << "rwxrwxrwt"
                                << "1777";
    }
    void permissions() {
        QFETCH(uint, mode);
        QFETCH(QString, text);
        QFETCH(QString, octal);
        // S_IFREG is mixed in because a mode from stat() carries the file type. Both functions
        // must ignore it: the text has nine characters with no type letter, and the octal holds
        // permission digits only.
        QCOMPARE(shell::permissionText(mode | S_IFREG), text);
        QCOMPARE(shell::octalText(mode | S_IFREG), octal);
    }

    void fileFigures() {
        const QByteArray dir = fx::freshFolder("pr-file");
        const QByteArray path = dir + "/\xcf\xf0\xe8.txt";
        fx::makeFile(path, QByteArray(3000, 'x'), 0640);
        ::chmod(path.constData(), 0640);
        const QDateTime modified(QDate(2020, 5, 6), QTime(7, 8, 9));
        const QDateTime accessed(QDate(2021, 11, 12), QTime(13, 14, 15));
        setTimes(path, modified, accessed);
        PropertiesBox window(path);
        QCOMPARE(window.field("Имя"), QStringLiteral("При.txt")); // before the disk answers
        QVERIFY(loaded(window));
        QCOMPARE(window.captions(), (QStringList{"Имя", "Тип", "Расположение", "Размер", "Изменён",
                                                 "Открыт", "Владелец", "Группа", "Права"}));
        QCOMPARE(window.field("Имя"), QStringLiteral("При.txt")); // Windows-1251 bytes
        QCOMPARE(window.field("Тип"), shell::typeText(infoOf(path)));
        QVERIFY(!window.field("Тип").isEmpty());
        QCOMPARE(window.field("Расположение"), QString::fromUtf8(dir));
        QCOMPARE(window.field("Размер"), QStringLiteral("3000 байт (2,9 КБ)"));
        QCOMPARE(window.field("Изменён"), QStringLiteral("06.05.2020 07:08:09"));
        QCOMPARE(window.field("Открыт"), QStringLiteral("12.11.2021 13:14:15"));
        QCOMPARE(window.field("Владелец"), ownerName());
        QCOMPARE(window.field("Права"), QStringLiteral("rw-r----- (640)"));
        QVERIFY(!window.counting());
    }

    // The folder's content is counted on another thread; the window says so
    // until the count ends, then shows the totals of all levels.
    void folderCounted() {
        const QByteArray dir = fx::freshFolder("pr-folder");
        fx::makeFile(dir + "/a", QByteArray(10, 'a'));
        fx::makeFolder(dir + "/sub");
        fx::makeFile(dir + "/sub/b", QByteArray(20, 'b'));
        fx::makeFolder(dir + "/sub/deeper");
        fx::makeFile(dir + "/sub/deeper/c", QByteArray(2000, 'c'));
        QVERIFY(fx::makeLink("/nonexistent-target", dir + "/link"));
        PropertiesBox window(dir);
        QSignalSpy finished(&window, &PropertiesBox::countFinished);
        QVERIFY(loaded(window));
        QVERIFY(window.counting() || finished.count() == 1);
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        const qint64 linkSize = QByteArray("/nonexistent-target").size();
        QCOMPARE(window.field("Размер"), shell::sizeText(2030 + linkSize));
        QCOMPARE(window.field("Содержит"), QStringLiteral("4 файла, 2 папки"));
        QCOMPARE(window.field("Тип"), shell::typeText(infoOf(dir)));
        QVERIFY(!window.counting());
    }

    void linkFigures() {
        const QByteArray dir = fx::freshFolder("pr-link");
        fx::makeFile(dir + "/target", "t");
        QVERIFY(fx::makeLink("target", dir + "/ln"));
        PropertiesBox window(dir + "/ln");
        QVERIFY(loaded(window));
        QCOMPARE(window.captions().mid(0, 4),
                 (QStringList{"Имя", "Тип", "Ссылается на", "Расположение"}));
        QCOMPARE(window.field("Ссылается на"), QStringLiteral("target"));
        QCOMPARE(window.field("Размер"), QStringLiteral("6 байт"));
    }

    void computer() {
        shell::Place computer;
        computer.kind = shell::Place::Computer;
        computer.display = QStringLiteral("Компьютер");
        PropertiesBox window(computer);
        QCOMPARE(window.field("Имя"), QStringLiteral("Компьютер"));
        QVERIFY(window.field("Содержит").contains(QStringLiteral("том")));
        QVERIFY(window.field("Права").isEmpty());
    }

    void closingWhileCountingStops() {
        const QByteArray dir = fx::freshFolder("pr-stop");
        for (int i = 0; i < 200; ++i)
            fx::makeFile(dir + "/f" + QByteArray::number(i), "x");
        QPointer<PropertiesBox> window = new PropertiesBox(dir);
        window->show();
        QVERIFY(loaded(*window));
        window->close(); // deletes itself; its counter is left to stop
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
    }

    void darkLook() {
        PropertiesBox window(fx::home());
        QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(window.palette().color(QPalette::WindowText), QColor(Qt::white));
    }
};

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// after it.
FX_TEST_MAIN(TestProperties, QApplication)
#include "tst_properties.moc"
