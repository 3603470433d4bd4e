/*
 * Runs a FolderReader on scratch folders and checks what its signals deliver: order and batch
 * size, a restart, a cancel, a folder that does not exist, and destruction in the middle of a
 * read. Most cases wire the reader to a Collected through collect(), watch finished with a spy,
 * call start() and then wait, because results arrive only while the event loop runs. Signals must
 * be connected before start(), or early ones could be missed.
 */
#include "shell/folders.h"
#include "shell/paths.h"
#include "shell/reader.h"
#include "tests/common/home.h"

#include <QSignalSpy>
#include <QTest>

#include <cerrno>

using shell::FolderReader;
using shell::Listing;

namespace {

struct Collected {
    QList<QByteArray> names;
    QList<qsizetype> sizes; // of the batches
    int batches = 0;
    // Stays -1 when no batch comes; otherwise how many started signals preceded the first one.
    int startedBeforeFirst = -1;
    int started = 0;
};

// Connects without a context object, so the lambdas run directly where the signal is emitted, and
// `c` must outlive the deliveries.
void collect(FolderReader& reader, Collected& c) {
    QObject::connect(&reader, &FolderReader::started, [&c] { ++c.started; });
    QObject::connect(&reader, &FolderReader::batch, [&c](const shell::RowBlockPtr& part) {
        if (c.batches == 0) c.startedBeforeFirst = c.started;
        ++c.batches;
        c.sizes.append(part->size());
        for (qsizetype i = 0; i < part->size(); ++i)
            c.names.append(part->name(i).toByteArray());
    });
}

} // namespace

class TestReader : public QObject {
    Q_OBJECT
private slots:
    void deliversEverythingInOrder() {
        fx::Scratch tmp;
        const int count = 20000;
        // Made from f19999 down to f0, so the ascending result cannot simply be the order of
        // creation. The expected order is by number: f2 comes before f10.
        for (int i = count; i-- > 0;)
            QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), "f" + QByteArray::number(i))));
        // A folder among the files: with NonFolders it must not show up, so the total below stays
        // at exactly 20000.
        QVERIFY(fx::makeFolder(shell::joinPath(tmp.path(), "sub")));

        FolderReader reader;
        Collected c;
        collect(reader, c);
        QSignalSpy finished(&reader, &FolderReader::finished);
        reader.start(tmp.path(), Listing::NonFolders, true);
        // Checked before the event loop has run, so start() itself must set the busy state.
        QVERIFY(reader.busy());
        QVERIFY(finished.wait(60000));
        QVERIFY(!reader.busy());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(c.startedBeforeFirst, 1);
        QVERIFY2(c.batches > 1, "a big folder arrives in several batches");
        // Each but the last as big as the list's blocks, which it keeps as they are.
        for (qsizetype i = 0; i + 1 < c.sizes.size(); ++i)
            QCOMPARE(c.sizes[i], shell::Rows::BlockRows);
        QCOMPARE(c.names.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(c.names[i], "f" + QByteArray::number(i));
    }

    // A new start drops what the earlier read has not delivered.
    void restartDropsStale() {
        fx::Scratch tmp;
        const QByteArray a = shell::joinPath(tmp.path(), "a");
        const QByteArray b = shell::joinPath(tmp.path(), "b");
        QVERIFY(fx::makeFolder(a) && fx::makeFolder(b));
        for (int i = 0; i < 5000; ++i)
            QVERIFY(fx::makeFile(shell::joinPath(a, "old" + QByteArray::number(i))));
        for (int i = 0; i < 3; ++i)
            QVERIFY(fx::makeFile(shell::joinPath(b, "new" + QByteArray::number(i))));

        FolderReader reader;
        Collected c;
        collect(reader, c);
        QSignalSpy finished(&reader, &FolderReader::finished);
        reader.start(a, Listing::NonFolders, true);
        // No event loop turn between the two starts, so no batch from `a` can have been rightly
        // delivered before `b` replaces it.
        reader.start(b, Listing::NonFolders, true);
        QVERIFY(finished.wait(30000));
        QCOMPARE(c.names, (QList<QByteArray>{"new0", "new1", "new2"}));
        // Let anything still queued from the first read arrive, were it not dropped.
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(c.names.size(), 3);
    }

    void cancelDeliversNothing() {
        fx::Scratch tmp;
        for (int i = 0; i < 3000; ++i)
            QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), QByteArray::number(i))));
        FolderReader reader;
        Collected c;
        collect(reader, c);
        QSignalSpy finished(&reader, &FolderReader::finished);
        reader.start(tmp.path(), Listing::NonFolders, true);
        reader.cancel();
        QVERIFY(!reader.busy());
        // wait() returns false on a timeout, so passing takes the full half second.
        QVERIFY(!finished.wait(500));
        QCOMPARE(c.batches, 0);
    }

    void unreadableFolder() {
        fx::Scratch tmp;
        FolderReader reader;
        Collected c;
        collect(reader, c);
        QSignalSpy finished(&reader, &FolderReader::finished);
        reader.start(shell::joinPath(tmp.path(), "missing"), Listing::Folders, true);
        QVERIFY(finished.wait(10000));
        // The arguments of finished are success and then the errno of the failure. A failed read
        // still finishes, but without a single batch.
        QCOMPARE(finished[0][0].toBool(), false);
        QCOMPARE(finished[0][1].toInt(), ENOENT);
        QCOMPARE(c.batches, 0);
    }

    void destroyedWhileReading() {
        fx::Scratch tmp;
        for (int i = 0; i < 5000; ++i)
            QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), QByteArray::number(i))));
        // Declared outside the inner block so that it outlives the reader and can still be counted
        // up by a late delivery.
        int batches = 0;
        {
            FolderReader reader;
            QObject::connect(&reader, &FolderReader::batch, [&batches] { ++batches; });
            reader.start(tmp.path(), Listing::NonFolders, true);
        }
        QTest::qWait(200); // nothing may arrive for the destroyed reader
        QCOMPARE(batches, 0);
    }
};

QTEST_GUILESS_MAIN(TestReader)
#include "tst_reader.moc"
