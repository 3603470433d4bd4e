// Which display platform the program asks Qt for, by environment.
#include "app/platform.h"

#include <QTest>

using namespace app;

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    // The first four columns reach chooseQtPlatform() by position and share one type, so a swapped
    // pair would still compile.
    void choice_data() {
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("Wayland with XWayland")
            << QByteArray() << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland")
            << QByteArray("xcb");
        // Without a session type, the socket name alone has to lead to xcb while an X display
        // exists.
        QTest::newRow("Wayland socket alone, session type unset")
            << QByteArray() << QByteArray("wayland-1") << QByteArray(":1") << QByteArray()
            << QByteArray("xcb");
        // Differs from the first row only in the missing X display, which turns xcb into wayland.
        QTest::newRow("Wayland without an X display")
            << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray("wayland")
            << QByteArray("wayland");
        QTest::newRow("Wayland session type, X display only")
            << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray("wayland")
            << QByteArray("xcb");
        // Differs from the row above only in the session type: x11 instead of wayland gives an
        // empty choice.
        QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray(":0")
                                     << QByteArray("x11") << QByteArray();
        QTest::newRow("no display at all")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray("tty") << QByteArray();
        // The first row's environment plus a qpa value: the choice goes from xcb to empty, so the
        // user's setting wins.
        QTest::newRow("user asked for Wayland")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
            << QByteArray("wayland") << QByteArray();
        QTest::newRow("user asked for offscreen")
            << QByteArray("offscreen") << QByteArray("wayland-0") << QByteArray()
            << QByteArray("wayland") << QByteArray();
    }
    void choice() {
        QFETCH(QByteArray, qpa);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, chosen);
        QCOMPARE(chooseQtPlatform({qpa, wayland, display, session}), chosen);
    }
};

// No GUI application is made, so the test runs without a display; the environment comes in as
// plain arguments.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
