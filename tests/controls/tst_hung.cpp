// The linked views beside a folder whose disk stops answering (a FUSE
// pass-through on the desktop, held as told): nothing waits for it. The
// event loop keeps turning, the hung folder's node has no expand button and
// its list stays empty and busy, another folder opens at once and the stuck
// answer is dropped when it comes; a disk that fails is told as a plain
// unreadable folder. Every call the views make on this thread would end the
// test (the thread is guarded, as in the program).
#include "controls/filelist.h"
#include "controls/foldercombo.h"
#include "controls/foldertree.h"
#include "controls/properties.h"
#include "controls/viewlink.h"
#include "look/styles.h"
#include "tests/common/errors.h"
#include "tests/common/home.h"
#include "tests/common/slowdisk.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace controls;

namespace {

const QByteArray kPoint = "Сеть";

QModelIndex childNamed(FolderTree& tree, const QModelIndex& parent, const QString& name) {
    for (int i = 0; i < tree.model()->rowCount(parent); ++i) {
        const QModelIndex c = tree.model()->index(i, 0, parent);
        if (c.data().toString() == name) return c;
    }
    return {};
}

// The longest the event loop stood still while `until` was waited for; a
// view that waited on the hung disk would stop it for good (the bounds are
// loose, for loaded machines).
qint64 longestStall(const std::function<bool()>& until, int timeoutMs) {
    QElapsedTimer clock, since;
    clock.start();
    since.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = qMax(longest, since.restart()); });
    tick.start();
    while (!until() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return qMax(longest, since.elapsed());
}

} // namespace

class TestHung : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (const QString why = fx::SlowDisk::unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        m_back = std::make_unique<fx::Scratch>();
        QVERIFY(fx::makeFile(m_back->path() + "/remote.txt", "r"));
        QVERIFY(fx::makeFolder(m_back->path() + "/inner"));
        m_disk = std::make_unique<fx::SlowDisk>(m_back->path(), fx::desktop() + "/" + kPoint);
        QVERIFY2(m_disk->ok(), qPrintable(m_disk->why()));
        fx::CatchingApp::errors().clear();
    }
    void cleanup() {
        if (m_disk) m_disk->answer();
        m_disk.reset();
        m_back.reset();
    }

    // Hung before the views are made: they come up all the same, and the
    // hung folder's node shows no expand button.
    void viewsComeUpBesideAHungDisk() {
        m_disk->hang();
        QElapsedTimer made;
        made.start();
        FolderTree tree;
        FolderCombo combo;
        FileList list;
        ViewLink link(&tree, &combo, &list);
        tree.show();
        combo.show();
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QVERIFY(longestStall([&] { return !list.isReading(); }, 10000) < 2000);
        QVERIFY(made.elapsed() < 10000);
        const QModelIndex node =
            childNamed(tree, tree.model()->index(0, 0), QString::fromUtf8(kPoint));
        QVERIFY(node.isValid());
        QTest::qWait(200); // long enough for a local probe to have answered
        QVERIFY(!tree.model()->hasChildren(node));
        QVERIFY(fx::CatchingApp::errors().isEmpty());
    }

    // Hung after start and clicked: the program goes on; the list waits with
    // the busy pointer, another folder opens at once, and the hung folder's
    // late answer is dropped.
    void clickedHungFolderHoldsUpNothingElse() {
        const QByteArray other = fx::freshFolder("hung-other");
        QVERIFY(fx::makeFile(other + "/here.txt"));
        FolderTree tree;
        FileList list;
        ViewLink link(&tree, nullptr, &list);
        tree.resize(250, 400);
        list.resize(400, 300);
        tree.show();
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTRY_VERIFY_WITH_TIMEOUT(!list.isReading(), 10000);
        const QModelIndex node =
            childNamed(tree, tree.model()->index(0, 0), QString::fromUtf8(kPoint));
        QVERIFY(node.isValid());
        m_disk->hang();

        tree.selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
        QVERIFY(m_disk->waitHeld());
        QVERIFY(longestStall([] { return false; }, 400) < 2000);
        QVERIFY(list.isReading());
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.currentView()->viewport()->cursor().shape(), Qt::WaitCursor);
        // Opening it shows the busy pointer over the tree, the rest working.
        tree.expand(node);
        QVERIFY(longestStall([] { return false; }, 200) < 2000);
        QTRY_COMPARE(tree.viewport()->cursor().shape(), Qt::WaitCursor);

        // Another folder meanwhile.
        tree.showFolder(other);
        list.showFolder(other);
        QTRY_VERIFY_WITH_TIMEOUT(!list.isReading() && list.count() == 1, 5000);
        QCOMPARE(list.itemText(0), QStringLiteral("here.txt"));

        // The disk answers: the stuck read's rows do not replace these, and
        // the opened branch fills in.
        m_disk->answer();
        QTRY_COMPARE_WITH_TIMEOUT(tree.model()->rowCount(node), 1, 10000);
        QCOMPARE(tree.model()->index(0, 0, node).data().toString(), QStringLiteral("inner"));
        QTRY_VERIFY(tree.viewport()->cursor().shape() != Qt::WaitCursor);
        QTest::qWait(100);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.itemText(0), QStringLiteral("here.txt"));
        QVERIFY(fx::CatchingApp::errors().isEmpty());
    }

    // The properties of an item on the hung disk open at once and fill in
    // when it answers.
    void propertiesWaitForTheirDisk() {
        m_disk->hang();
        PropertiesBox window(fx::desktop() + "/" + kPoint + "/remote.txt");
        QCOMPARE(window.field("Имя"), QStringLiteral("remote.txt"));
        QVERIFY(window.loading());
        QVERIFY(m_disk->waitHeld());
        m_disk->answer();
        QTRY_VERIFY_WITH_TIMEOUT(!window.loading(), 10000);
        QCOMPARE(window.field("Размер"), QStringLiteral("1 байт"));
    }

    // A slow disk's folder shows its names as soon as they are read; sizes
    // and times follow, the rows on the screen first.
    void slowFolderNamesFirst() {
        for (int i = 0; i < 60; ++i)
            QVERIFY(fx::makeFile(m_back->path() + "/f" + QByteArray::number(100 + i) + ".txt",
                                 QByteArray(i + 1, 'x')));
        m_disk->answerAfter(20);
        FileList list;
        list.setViewStyle(FileList::Report);
        list.resize(500, 200); // a few rows on the screen
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy loaded(&list, &FileList::loaded);
        list.showFolder(fx::desktop() + "/" + kPoint);
        QVERIFY(loaded.wait(20000));
        QCOMPARE(list.count(), 61);
        const QAbstractItemModel* m = list.reportView()->model();
        const int last = list.count() - 1;
        QCOMPARE(m->index(last, 0).data().toString(), QStringLiteral("remote.txt"));
        QVERIFY2(m->index(last, 1).data().toString().isEmpty(),
                 "a row off the screen waits for its stat");
        QTRY_COMPARE_WITH_TIMEOUT(m->index(0, 1).data().toString(), QStringLiteral("1 байт"),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(m->index(last, 1).data().toString(), QStringLiteral("1 байт"),
                                  20000);
        QVERIFY(!m->index(last, 3).data().toString().isEmpty());
    }

    // A disk whose calls fail is an unreadable folder: an empty list, no
    // busy pointer, nothing told.
    void failingDiskIsAnUnreadableFolder() {
        m_disk->fail("EIO");
        FileList list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.showFolder(fx::desktop() + "/" + kPoint);
        QTRY_VERIFY_WITH_TIMEOUT(!list.isReading(), 10000);
        QCOMPARE(list.count(), 0);
        QVERIFY(list.currentView()->viewport()->cursor().shape() != Qt::WaitCursor);
        QVERIFY(fx::CatchingApp::errors().isEmpty());
    }

private:
    std::unique_ptr<fx::Scratch> m_back;
    std::unique_ptr<fx::SlowDisk> m_disk;
};

FX_TEST_MAIN(TestHung, fx::CatchingApp, look::installLook())
#include "tst_hung.moc"
