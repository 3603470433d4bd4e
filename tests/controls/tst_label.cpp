// What a label shows: its size follows its text, and word wrap breaks at
// spaces only.
#include "controls/label.h"

#include <QApplication>
#include <QTest>

using namespace controls;

class TestLabel : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a text, a wrap width in pixels and the lines expected. The path holds
    // slashes, dots and a hyphen, where ordinary word wrapping might break it; it must stay whole.
    void wrapsAtSpacesOnly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        const QString path = "/tmp/tv-e2e.vv3A3r/home/Desktop/Архив.zip?";
        QTest::newRow("path on its own line") << "Вы хотите удалить файл " + path << 361
                                              << QStringList{"Вы хотите удалить файл", path};
        QTest::newRow("fits") << "Вы хотите удалить файл /a.txt?" << 361
                              << QStringList{"Вы хотите удалить файл /a.txt?"};
        // A word too wide for the label gets a line of its own and is not cut, and the spaces at
        // the breaks belong to no line.
        QTest::newRow("word wider than the label") << "ab " + QString(200, 'x') + " cd" << 100
                                                   << QStringList{"ab", QString(200, 'x'), "cd"};
        QTest::newRow("ampersand as it stands") << "a & b" << 361 << QStringList{"a & b"};
        // Empty text still counts as one empty line, so the height checked below is one line
        // spacing, not zero.
        QTest::newRow("empty") << "" << 361 << QStringList{""};
    }
    void wrapsAtSpacesOnly() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QWidget window;
        window.resize(600, 300);
        // The label starts empty and gets its text after the window is shown, so the lines and the
        // size must come from setText() itself.
        Label label(QString(), look::TextStyle::Prompt, &window);
        label.setWrapWidth(width);
        label.setWordWrap(true);
        window.show();
        label.setText(text);
        QCOMPARE(label.lines(), lines);
        const QFontMetrics fm(label.font());
        QCOMPARE(label.height(), int(lines.size()) * fm.lineSpacing());
        // The wrap width is the least width: "a & b" still gives 361, while the 200 letters at a
        // wrap width of 100 widen the label to their own advance.
        int widest = width;
        for (const QString& l : lines)
            widest = std::max(widest, fm.horizontalAdvance(l));
        QCOMPARE(label.width(), widest);
        QCOMPARE(label.pos(), QPoint(0, 0)); // keeps its left edge
    }

    void plainLabelSizesToItsText() {
        QWidget window;
        window.show();
        Label label("Тарвидон", look::TextStyle::MainTitle, &window);
        label.move(39, 0);
        // The longer text is set after the move, so the label has to grow to the right and keep x
        // at 39.
        label.setText("Тарвидон — файлы");
        const QFontMetrics fm(label.font());
        QVERIFY(label.width() >= fm.horizontalAdvance("Тарвидон — файлы"));
        QCOMPARE(label.x(), 39);
    }
};

QTEST_MAIN(TestLabel)
#include "tst_label.moc"
