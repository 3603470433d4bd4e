// A folder big enough to be read in parts on several threads comes out the
// same as its whole listing sorted in one go: every item once, in name order,
// with its kind.
#include "shell/folders.h"
#include "shell/paths.h"
#include "tests/common/home.h"

#include <QHash>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <random>

using shell::Listing;
using shell::Rows;

namespace {

// Stems that differ only in case or need ties broken on the bytes, Cyrillic in
// UTF-8 and in Windows-1251, and odd characters.
const QByteArray kStems[] = {
    "README", "Readme", "readme", "file", "File ",    "Отчёт ", "отчёт ", "\xce\xf2\xf7\xb8\xf2 ",
    "-lead",  "a&b\\c", "img 0",  "x:y",  "new\nline"};

QList<QByteArray> names(const Rows& rows) {
    QList<QByteArray> out;
    for (qsizetype i = 0; i < rows.size(); ++i)
        out.append(rows.name(i).toByteArray());
    return out;
}

// The same names ordered by sorting all of them at once, keys made afresh.
QList<QByteArray> sortedAtOnce(QList<QByteArray> names) {
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    QList<QByteArray> out;
    for (qsizetype i : shell::nameOrder(names))
        out.append(names[i]);
    return out;
}

} // namespace

class TestBigFolder : public QObject {
    Q_OBJECT
private slots:
    void readInParts_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("one part short") << 1500;
        QTest::newRow("an odd number of parts") << 9001;
        QTest::newRow("many parts") << 30000;
    }
    void readInParts() {
        QFETCH(int, count);
        fx::Scratch tmp;
        const QByteArray dir = tmp.path();
        QVERIFY(fx::makeFolder(shell::joinPath(dir, "target")));
        QList<QByteArray> files, folders, links, broken;
        QHash<QByteArray, qint64> sizes; // of the files, so each stat is seen on its own name
        for (int i = 0; i < count; ++i) {
            const QByteArray name = kStems[i % std::size(kStems)] + QByteArray::number(i / 3);
            const QByteArray path = shell::joinPath(dir, name);
            if (i % 997 == 5) {
                QVERIFY(fx::makeFolder(path));
                folders.append(name);
            } else if (i % 991 == 7) {
                QVERIFY(fx::makeLink("target", path));
                folders.append(name);
                links.append(name);
            } else if (i % 983 == 11) {
                QVERIFY(fx::makeLink("nowhere", path));
                files.append(name);
                broken.append(name);
            } else {
                QVERIFY(fx::makeFile(path, QByteArray(i % 251, 'x')));
                files.append(name);
                sizes.insert(name, i % 251);
            }
        }
        folders.append("target");

        const shell::ReadResult f = shell::readFolder(dir, Listing::NonFolders, true);
        QVERIFY(f.ok);
        QList<QByteArray> got = names(f.rows);
        QCOMPARE(got, sortedAtOnce(got));
        std::sort(got.begin(), got.end());
        std::sort(files.begin(), files.end());
        QCOMPARE(got, files);
        for (qsizetype i = 0; i < f.rows.size(); ++i) {
            const shell::Row& e = f.rows.at(i);
            const QByteArray name = f.rows.name(i).toByteArray();
            QVERIFY(!e.folder());
            QCOMPARE(e.broken(), broken.contains(name));
            QCOMPARE(e.link(), e.broken());
            QCOMPARE(e.size, e.broken() ? qint64(std::strlen("nowhere")) : sizes.value(name, -1));
        }

        const shell::ReadResult d = shell::readFolder(dir, Listing::Folders, true);
        QVERIFY(d.ok);
        got = names(d.rows);
        QCOMPARE(got, sortedAtOnce(got));
        std::sort(got.begin(), got.end());
        std::sort(folders.begin(), folders.end());
        QCOMPARE(got, folders);
        for (qsizetype i = 0; i < d.rows.size(); ++i) {
            QVERIFY(d.rows.at(i).folder());
            QCOMPARE(d.rows.at(i).link(), links.contains(d.rows.name(i).toByteArray()));
        }
    }
};

QTEST_GUILESS_MAIN(TestBigFolder)
#include "tst_bigfolder.moc"
