// The flat button as the user meets it: what is drawn in each state and when
// it acts.
#include "controls/flatbutton.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace controls;

namespace {
// A black window with one button on it, like every form of the program.
struct Fixture {
    QWidget window;
    // The window owns the button as its Qt child and deletes it with itself, so the fixture never
    // deletes this pointer.
    FlatButton* button;
    Fixture() {
        window.resize(200, 60);
        QPalette pal;
        // The background must be filled with exact black, because the tests compare pixels beside
        // the caption and at the edges with qRgb(0, 0, 0).
        pal.setColor(QPalette::Window, Qt::black);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        button = new FlatButton(QStringLiteral("Удалить"), &window);
        // With a size of 140 by 22 the rows 0 and 21 are the top and bottom edges, and x = 70 is
        // the middle of either. The pixel checks below rely on these numbers.
        button->setGeometry(20, 20, 140, 22);
        window.show();
    }
    QImage shot() { return button->grab().toImage(); }
};

// A channel must exceed 240 rather than equal 255, so a slightly dimmed white still counts while
// mid greys do not.
bool isWhite(QRgb c) {
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}
} // namespace

// Each test builds its own Fixture and waits until the window is exposed, so no hover, press or
// click count carries over from one test to the next.
class TestFlatButton : public QObject {
    Q_OBJECT
private slots:
    void edgesPerState() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QCOMPARE(f.button->currentLook(), FlatButton::Look::Rest);
        QImage rest = f.shot();
        QCOMPARE(rest.pixel(0, 0), qRgb(0, 0, 0)); // caption only, no edge
        QCOMPARE(rest.pixel(70, 0), qRgb(0, 0, 0));

        // The Enter event is sent by hand, so the hover does not hang on where the real pointer
        // is. The local point (5, 5) is (25, 25) in the window, as the button sits at (20, 20).
        QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
        QApplication::sendEvent(f.button, &enter);
        QCOMPARE(f.button->currentLook(), FlatButton::Look::Hover);
        QImage hover = f.shot();
        QVERIFY(isWhite(hover.pixel(70, 0)));   // raised: light top edge
        QVERIFY(!isWhite(hover.pixel(70, 21))); // dark bottom edge
        QVERIFY(hover.pixel(70, 21) != qRgb(0, 0, 0));

        QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(f.button->currentLook(), FlatButton::Look::Down);
        QImage down = f.shot();
        QVERIFY(!isWhite(down.pixel(70, 0))); // sunken: dark top edge
        QVERIFY(isWhite(down.pixel(70, 21)));
        // The caption moves one pixel right and down.
        QImage inner = down.copy(2, 2, 130, 17);
        // The pressed copy starts at (2, 2) and this one at (1, 1), so equal images mean that what
        // hover draws at (10, 10) is at (11, 11) when pressed. The size of 130 by 17 keeps both
        // copies clear of the edges.
        QImage hoverInner = hover.copy(1, 1, 130, 17);
        QCOMPARE(inner, hoverInner);
        QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // The window was closed with the pointer on the button and opened again
    // with the pointer elsewhere: no Leave came in between.
    void noEdgeLeftFromBeforeTheWindowWasHidden() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
        QApplication::sendEvent(f.button, &enter);
        QCOMPARE(f.button->currentLook(), FlatButton::Look::Hover);
        f.window.hide();
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QCOMPARE(f.button->currentLook(), FlatButton::Look::Rest);
        QCOMPARE(f.shot().pixel(70, 0), qRgb(0, 0, 0));
    }

    void disabledIsGreyAndInert() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QImage enabled = f.shot();
        QSignalSpy clicked(f.button, &FlatButton::clicked);
        f.button->setEnabled(false);
        QCOMPARE(f.button->currentLook(), FlatButton::Look::Disabled);
        QImage disabled = f.shot();
        QVERIFY(disabled != enabled);
        // Grey is counted in the disabled picture and white in the enabled one; the white count
        // proves that there was a bright caption to turn grey.
        int grey = 0, white = 0;
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x) {
                const QRgb c = disabled.pixel(x, y);
                if (qRed(c) == 128 && qGreen(c) == 128) ++grey;
                if (isWhite(enabled.pixel(x, y))) ++white;
            }
        QVERIFY(grey > 10);
        QVERIFY(white > 10);
        QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicked.count(), 0);
    }

    void actsOnReleaseOverIt() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy clicked(f.button, &FlatButton::clicked);
        QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicked.count(), 0);
        QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicked.count(), 1);
        // Released away from it: nothing.
        QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(10, 10));
        // x = 300 lies well outside the button, which is 140 wide, so the release that follows
        // must leave the count at 1.
        QTest::mouseMove(f.button, QPoint(300, 10));
        QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(300, 10));
        QCOMPARE(clicked.count(), 1);
        // A double click acts twice.
        QTest::mouseDClick(f.window.windowHandle(), Qt::LeftButton, {},
                           f.button->pos() + QPoint(10, 10));
        // The one click from before plus two from the double click make 3.
        QCOMPARE(clicked.count(), 3);
    }

    void neverTakesFocusNorKeys() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy clicked(f.button, &FlatButton::clicked);
        QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!f.button->hasFocus());
        QCOMPARE(f.button->focusPolicy(), Qt::NoFocus);
        clicked.clear();
        // The keys are sent straight to the button although it has no focus, so a count of 0 shows
        // that the button itself ignores them.
        QTest::keyClick(f.button, Qt::Key_Space);
        QTest::keyClick(f.button, Qt::Key_Return);
        QCOMPARE(clicked.count(), 0);
    }
};

QTEST_MAIN(TestFlatButton)
#include "tst_flatbutton.moc"
