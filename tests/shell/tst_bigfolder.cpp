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

using shell::Entries;
using shell::Entry;
using shell::Listing;

namespace {

// Stems that differ only in case or need ties broken on the bytes, Cyrillic in
// UTF-8 and in Windows-1251, and odd characters.
const QByteArray kStems[] = {
    "README", "Readme", "readme", "file", "File ",    "Отчёт ", "отчёт ", "\xce\xf2\xf7\xb8\xf2 ",
    "-lead",  "a&b\\c", "img 0",  "x:y",  "new\nline"};

QList<QByteArray> names(const Entries& entries) {
    QList<QByteArray> out;
    for (const Entry& e : entries)
        out.append(e.name);
    return out;
}

// The same entries ordered by sorting all of them at once, keys made afresh.
QList<QByteArray> sortedAtOnce(Entries entries) {
    std::shuffle(entries.begin(), entries.end(), std::mt19937(7));
    shell::sortEntries(entries);
    return names(entries);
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
        QList<QByteArray> got = names(f.entries);
        QCOMPARE(got, sortedAtOnce(f.entries));
        std::sort(got.begin(), got.end());
        std::sort(files.begin(), files.end());
        QCOMPARE(got, files);
        for (const Entry& e : f.entries) {
            QVERIFY(!e.folder);
            QCOMPARE(e.broken, broken.contains(e.name));
            QCOMPARE(e.link, e.broken);
            QCOMPARE(e.size, e.broken ? qint64(std::strlen("nowhere")) : sizes.value(e.name, -1));
        }

        const shell::ReadResult d = shell::readFolder(dir, Listing::Folders, true);
        QVERIFY(d.ok);
        got = names(d.entries);
        QCOMPARE(got, sortedAtOnce(d.entries));
        std::sort(got.begin(), got.end());
        std::sort(folders.begin(), folders.end());
        QCOMPARE(got, folders);
        for (const Entry& e : d.entries) {
            QVERIFY(e.folder);
            QCOMPARE(e.link, links.contains(e.name));
        }
    }
};

QTEST_GUILESS_MAIN(TestBigFolder)
#include "tst_bigfolder.moc"
