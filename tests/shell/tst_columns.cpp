/*
 * Checks which columns a folder view shows and what text its cells hold. Short strings are parsed
 * into columns, passed through shell::pickColumns and turned back into captions, so each table row
 * reads as input and result. Later tests cover the widths and alignment of the fallback columns,
 * the columns the shell describes itself, Russian size texts, and the cells of one file and one
 * folder held in a RowBlock.
 */
#include "shell/columns.h"
#include "shell/icons.h"

#include <QDateTime>
#include <QMimeDatabase>
#include <QTest>

using shell::Column;
using shell::Columns;

namespace {

// "Имя*" is a column shown by default, "Имя" one that is not.
Columns parse(const QStringList& described) {
    Columns out;
    for (QString s : described) {
        Column c;
        // The star is cut off before the caption is stored, so "*" alone becomes a default column
        // with an empty caption. Width and alignment keep the values a new Column has.
        c.byDefault = s.endsWith(QLatin1Char('*'));
        if (c.byDefault) s.chop(1);
        c.caption = s;
        out.append(c);
    }
    return out;
}

QStringList captions(const Columns& cols) {
    QStringList out;
    for (const Column& c : cols)
        out.append(c.caption);
    return out;
}

} // namespace

class TestColumns : public QObject {
    Q_OBJECT
private slots:
    void pick_data() {
        QTest::addColumn<QStringList>("described");
        QTest::addColumn<bool>("fileSystem");
        QTest::addColumn<bool>("marksDefaults");
        QTest::addColumn<QStringList>("shown");
        // The fallback captions are English while most described ones are Russian, so a result
        // shows which source it came from.
        const QStringList fsFallback{"Name", "Size", "Type", "Modified"};
        QTest::newRow("all default") << QStringList{"Имя*", "Размер*", "Тип*", "Изменён*"} << true
                                     << true << QStringList{"Имя", "Размер", "Тип", "Изменён"};
        QTest::newRow("first non-default ends the run")
            << QStringList{"Имя*", "Размер*", "Тип", "Изменён*"} << true << true
            << QStringList{"Имя", "Размер"};
        // Emptiness counts before the default mark: the unmarked empty column does not end the
        // run, and "Тип*" after it is still shown.
        QTest::newRow("empty caption skipped in the run")
            << QStringList{"Имя*", "*", "Размер*", "", "Тип*"} << true << true
            << QStringList{"Имя", "Размер", "Тип"};
        // The run has to begin at the first column, so the default in second place is not picked
        // up.
        QTest::newRow("no default at the start falls back")
            << QStringList{"Имя", "Размер*"} << true << true << fsFallback;
        QTest::newRow("unmarked: up to the first repeat")
            << QStringList{"Имя", "Размер", "Тип", "Имя", "Автор"} << true << false
            << QStringList{"Имя", "Размер", "Тип"};
        QTest::newRow("unmarked: repeat ignores case")
            << QStringList{"Имя", "Размер", "РАЗМЕР", "Тип"} << true << false
            << QStringList{"Имя", "Размер"};
        QTest::newRow("unmarked: latin case")
            << QStringList{"Name", "Size", "name"} << true << false << QStringList{"Name", "Size"};
        // The three empty captions equal one another, and would end the list early if they took
        // part in the search for repeats.
        QTest::newRow("unmarked: empty captions skipped, not repeats")
            << QStringList{"", "Имя", "", "Размер", ""} << true << false
            << QStringList{"Имя", "Размер"};
        QTest::newRow("unmarked: no repeat, all")
            << QStringList{"A", "B", "C"} << false << false << QStringList{"A", "B", "C"};
        QTest::newRow("nothing, file system") << QStringList{} << true << true << fsFallback;
        QTest::newRow("nothing, unmarked") << QStringList{} << true << false << fsFallback;
        QTest::newRow("nothing, other place")
            << QStringList{} << false << true << QStringList{"Name"};
        QTest::newRow("only empty captions")
            << QStringList{"", "*"} << false << false << QStringList{"Name"};
    }
    void pick() {
        QFETCH(QStringList, described);
        QFETCH(bool, fileSystem);
        QFETCH(bool, marksDefaults);
        QFETCH(QStringList, shown);
        QCOMPARE(captions(shell::pickColumns(parse(described), fileSystem, marksDefaults)), shown);
    }

    void fallbackLayout() {
        const Columns fs = shell::pickColumns({}, true);
        QCOMPARE(fs.size(), 4);
        const int widths[] = {25, 10, 10, 14};
        const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft,
                                        Qt::AlignLeft};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(fs[i].widthChars, widths[i]);
            QCOMPARE(fs[i].align, aligns[i]);
        }
    }

    void describedColumns() {
        const Columns fs = shell::describeColumns(true);
        QCOMPARE(captions(shell::pickColumns(fs, true)),
                 (QStringList{"Имя", "Размер", "Тип", "Изменён"}));
        QCOMPARE(fs[1].align, Qt::AlignRight);
        for (const Column& c : fs)
            QVERIFY(c.widthChars > 0);
        QCOMPARE(captions(shell::pickColumns(shell::describeColumns(false), false)),
                 QStringList{"Имя"});
    }

    void sizeText_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The word follows Russian number forms: 1 takes "байт", 2 takes "байта", 12 goes back to
        // "байт", while 22 and 1023 go by their last digit.
        QTest::newRow("0") << qint64(0) << "0 байт";
        QTest::newRow("1") << qint64(1) << "1 байт";
        QTest::newRow("2") << qint64(2) << "2 байта";
        QTest::newRow("12") << qint64(12) << "12 байт";
        QTest::newRow("15") << qint64(15) << "15 байт";
        QTest::newRow("22") << qint64(22) << "22 байта";
        QTest::newRow("1023") << qint64(1023) << "1023 байта";
        QTest::newRow("1 KiB") << qint64(1024) << "1,0 КБ";
        QTest::newRow("1.2 KiB") << qint64(1229) << "1,2 КБ";
        // The cast cuts this to 16043212 bytes, slightly under 15.3 MiB, so the text has to be
        // rounded, not truncated.
        QTest::newRow("15.3 MiB") << qint64(15.3 * 1024 * 1024) << "15,3 МБ";
        // Starting from a qint64 keeps the whole product in 64 bits, as it would overflow an int.
        // The result has three whole digits and shows no decimal.
        QTest::newRow("153 GiB") << qint64(153) * 1024 * 1024 * 1024 << "153 ГБ";
        QTest::newRow("2 TiB") << qint64(2) * 1024 * 1024 * 1024 * 1024 << "2,0 ТБ";
    }
    void sizeText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(shell::formatSize(bytes), text);
    }

    void rowTexts() {
        shell::Row file;
        file.size = 15;
        file.mtime = QDateTime(QDate(2024, 3, 5), QTime(14, 7)).toMSecsSinceEpoch();
        file.mode = 0100644;
        // The copy keeps the size of 15, so the empty size text checked below must come from the
        // folder mode and not from a missing value.
        shell::Row folder = file;
        folder.mode = 040755;
        auto block = std::make_shared<shell::RowBlock>();
        block->add(file, "notes.txt");
        // The .txt ending would give a text type if the name decided. The expected "Папка" shows
        // that the mode goes first.
        block->add(folder, "folder.txt");
        shell::Rows rows;
        rows.append(block);

        QCOMPARE(shell::columnText(rows, 0, 0), QStringLiteral("notes.txt"));
        QCOMPARE(shell::columnText(rows, 0, 1), QStringLiteral("15 байт"));
        // The description depends on the system's MIME database and language, so it is looked up
        // here. It must not be empty, or the comparison would prove nothing.
        const QString plain = QMimeDatabase().mimeTypeForName("text/plain").comment();
        QVERIFY(!plain.isEmpty());
        QCOMPARE(shell::columnText(rows, 0, 2), plain);
        QCOMPARE(shell::columnText(rows, 0, 3), QStringLiteral("05.03.2024 14:07"));
        // Column 4 lies past the last one, and gives empty text.
        QVERIFY(shell::columnText(rows, 0, 4).isEmpty());

        QVERIFY(shell::columnText(rows, 1, 1).isEmpty());
        QCOMPARE(shell::columnText(rows, 1, 2), QStringLiteral("Папка"));
    }
};

QTEST_GUILESS_MAIN(TestColumns)
#include "tst_columns.moc"
