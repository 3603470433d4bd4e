// The caret of a text field blinks after input and holds still once the
// user has left the keyboard and mouse alone.
#include "controls/caretblink.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

class TestCaret : public QObject {
    Q_OBJECT
private slots:
    void holdsStillWhenIdleAndBlinksOnInput() {
        QApplication::setCursorFlashTime(1000);
        QLineEdit field;
        field.show();
        field.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        {
            controls::CaretBlink blink(qApp, 50);
            QTRY_COMPARE(QApplication::cursorFlashTime(), 0);
            // Still drawn: Qt shows a caret that does not blink.
            QVERIFY(field.hasFocus());
            QTest::keyClick(&field, Qt::Key_A);
            QCOMPARE(QApplication::cursorFlashTime(), 1000);
            QCOMPARE(field.text(), QStringLiteral("a"));
            QTRY_COMPARE(QApplication::cursorFlashTime(), 0);
            QTest::mouseClick(&field, Qt::LeftButton);
            QCOMPARE(QApplication::cursorFlashTime(), 1000);
            QTRY_COMPARE(QApplication::cursorFlashTime(), 0);
        }
        // Gone, it leaves the desktop's blinking as it found it.
        QCOMPARE(QApplication::cursorFlashTime(), 1000);
    }

    void desktopWithoutBlinking() {
        QApplication::setCursorFlashTime(0);
        QLineEdit field;
        field.show();
        field.setFocus();
        controls::CaretBlink blink(qApp, 10);
        QTest::keyClick(&field, Qt::Key_A);
        QCOMPARE(QApplication::cursorFlashTime(), 0);
        QApplication::setCursorFlashTime(1000);
    }
};

QTEST_MAIN(TestCaret)
#include "tst_caret.moc"
