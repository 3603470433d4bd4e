#include "shell/paths.h"
#include "shell/rows.h"

#include <QTest>

#include <sys/stat.h>

using shell::Row;
using shell::RowBlock;
using shell::Rows;

namespace {

// Rows named by `names`, in blocks as the reader makes them; each row's size
// is its position, so a row read back shows where it came from.
Rows rowsOf(const QList<QByteArray>& names) {
    Rows rows;
    auto block = std::make_shared<RowBlock>();
    for (qsizetype i = 0; i < names.size(); ++i) {
        Row r;
        r.size = i;
        r.mode = 0100644;
        block->add(r, names[i]);
        if (block->size() == Rows::BlockRows) {
            rows.append(block);
            block = std::make_shared<RowBlock>();
        }
    }
    rows.append(block);
    return rows;
}

// What the list shows a user: the first name from `from` on, wrapping round,
// whose display form begins with `prefix` ignoring case.
qsizetype expectedPrefix(const QList<QByteArray>& names, const QString& prefix, qsizetype from) {
    for (qsizetype k = 0; k < names.size(); ++k) {
        const qsizetype i = (from + k) % names.size();
        if (shell::decodeName(names[i]).startsWith(prefix, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

} // namespace

class TestRows : public QObject {
    Q_OBJECT
private slots:
    // Across block boundaries each row keeps its name and data; changes made
    // in place touch only their row; every name finds its row, by scanning
    // for the first few lookups and through the index after.
    void blocksChangesAndLookups() {
        QList<QByteArray> names;
        const qsizetype count = 2 * Rows::BlockRows + 7;
        for (qsizetype i = 0; i < count; ++i)
            names.append("file " + QByteArray::number(i) + (i % 3 ? ".txt" : ""));
        Rows rows = rowsOf(names);
        QCOMPARE(rows.size(), count);
        for (qsizetype i : {qsizetype(0), Rows::BlockRows - 1, Rows::BlockRows, count - 1}) {
            QCOMPARE(rows.name(i), QByteArrayView(names[i]));
            QCOMPARE(rows.at(i).size, i);
            QCOMPARE(rows.display(i), QString::fromLatin1(names[i]));
        }

        struct stat st {};
        st.st_size = 123456;
        st.st_mtim.tv_sec = 1700000000;
        st.st_mtim.tv_nsec = 250000000;
        st.st_mode = 0100600;
        rows.setStat(Rows::BlockRows, st);
        rows.setType(Rows::BlockRows + 1, shell::Types::BrokenLink);
        QCOMPARE(rows.at(Rows::BlockRows).size, 123456);
        QCOMPARE(rows.at(Rows::BlockRows).mtime, qint64(1700000000250));
        QCOMPARE(rows.at(Rows::BlockRows).mode, quint16(0100600));
        QCOMPARE(rows.name(Rows::BlockRows), QByteArrayView(names[Rows::BlockRows]));
        QCOMPARE(rows.type(Rows::BlockRows + 1), shell::Types::BrokenLink);
        QCOMPARE(rows.at(Rows::BlockRows - 1).size, Rows::BlockRows - 1);
        QCOMPARE(rows.at(Rows::BlockRows + 2).size, Rows::BlockRows + 2);

        for (qsizetype i = 0; i < count; ++i)
            QCOMPARE(rows.find(names[i]), i);
        QCOMPARE(rows.find("file 1"), -1); // "file 1.txt" is there, not "file 1"
        QCOMPARE(rows.find("nothing"), -1);

        Rows moved = std::move(rows);
        QCOMPARE(rows.size(), 0);
        QCOMPARE(rows.find(names[0]), -1);
        QCOMPARE(moved.find(names[count - 1]), count - 1);
        moved.clear();
        QVERIFY(moved.isEmpty());
        QCOMPARE(moved.find(names[0]), -1);
    }

    // The type is found from the name when first asked for; a broken link
    // has its own.
    void typeFromTheName() {
        Row link;
        link.flags = Row::Link | Row::Broken;
        auto block = std::make_shared<RowBlock>();
        block->add(Row{}, "notes.txt");
        block->add(link, "gone.txt");
        Rows rows;
        rows.append(block);
        QCOMPARE(rows.at(0).type, shell::Types::Unknown);
        QCOMPARE(shell::Types::mimeName(rows.type(0)), QStringLiteral("text/plain"));
        QCOMPARE(rows.type(1), shell::Types::BrokenLink);
        QCOMPARE(shell::Types::byMime(QStringLiteral("text/plain")), rows.type(0));
    }

    // Typed text finds what the shown names begin with, ignoring case, the
    // same as comparing the decoded names would.
    void prefixAsShown_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("row"); // where the user lands
        QTest::newRow("latin, other case") << "READ" << 0 << 1;
        QTest::newRow("cyrillic, other case") << "ОТЧ" << 0 << 2;
        QTest::newRow("cyrillic lower") << "отчёт 1" << 0 << 2;
        QTest::newRow("wraps round") << "alpha" << 5 << 0;
        QTest::newRow("from the middle") << "отчёт" << 4 << 8;
        QTest::newRow("windows-1251 name") << "сводка" << 0 << 4;
        QTest::newRow("control shown as its picture") << "a\u2401b" << 0 << 5;
        QTest::newRow("kelvin sign typed") << "\u212Aey" << 0 << 6;
        QTest::newRow("kelvin sign in the name") << "kel" << 0 << 7;
        QTest::newRow("longer than any name") << "alpha and more and more" << 0 << -1;
        QTest::newRow("nothing begins so") << "zz" << 2 << -1;
        QTest::newRow("everything begins with nothing") << "" << 4 << 4;
    }
    void prefixAsShown() {
        QFETCH(QString, prefix);
        QFETCH(int, from);
        QFETCH(int, row);
        const QList<QByteArray> names{"alpha",
                                      "Readme.txt",
                                      "Отчёт 10.odt",
                                      "отчёт 2.odt",
                                      "\xd1\xe2\xee\xe4\xea\xe0.doc" /* Сводка, Windows-1251 */,
                                      "a\x01"
                                      "b",
                                      "key.pem",
                                      "\xe2\x84\xaa"
                                      "elvin" /* K, the kelvin sign */,
                                      "ОТЧЁТ.pdf"};
        const Rows rows = rowsOf(names);
        QCOMPARE(expectedPrefix(names, prefix, from), row);
        QCOMPARE(rows.findPrefix(prefix, from), row);
    }
};

QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
