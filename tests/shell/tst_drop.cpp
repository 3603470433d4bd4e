// What a drop of files onto a folder does, from the items and folders as
// they stand on disk: move or copy by file system and keys, nothing onto the
// item's own folder, onto itself or below itself, another program's wish
// where it is safe.
#include "shell/drop.h"
#include "shell/places.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

bool onOtherFileSystem(const QByteArray& a, const QByteArray& b) {
    struct stat x, y;
    return ::stat(a.constData(), &x) == 0 && ::stat(b.constData(), &y) == 0 && x.st_dev != y.st_dev;
}

constexpr int None = Qt::NoModifier, Shift = Qt::ShiftModifier, Ctrl = Qt::ControlModifier;
constexpr int Copy = Qt::CopyAction, Move = Qt::MoveAction, Nothing = Qt::IgnoreAction;

} // namespace

class TestDrop : public QObject {
    Q_OBJECT
    QByteArray here;                  // on the home's file system
    std::unique_ptr<fx::Scratch> far; // on another one
    QByteArray mounted;               // a file system mounted inside here/box, when we may mount

private slots:
    void initTestCase() {
        here = fx::freshFolder("drop");
        far = std::make_unique<fx::Scratch>("/dev/shm/tv-drop-XXXXXX");
        if (!onOtherFileSystem(here, far->path())) QSKIP("/dev/shm is no other file system here");
        QVERIFY(fx::makeFile(here + "/a.txt", "a"));
        QVERIFY(fx::makeFolder(here + "/box"));
        QVERIFY(fx::makeFolder(here + "/box/inner"));
        QVERIFY(fx::makeFolder(here + "/dst"));
        QVERIFY(fx::makeFile(far->path() + "/b.txt", "b"));
        QVERIFY(fx::makeFolder(far->path() + "/box"));
        QVERIFY(fx::makeFolder(far->path() + "/box/inner"));
        QVERIFY(fx::makeFolder(here + "/box/mnt"));
        if (::geteuid() == 0 &&
            ::mount("tv-drop", (here + "/box/mnt").constData(), "tmpfs", 0, "size=1m") == 0)
            mounted = here + "/box/mnt";
    }
    void cleanupTestCase() {
        if (!mounted.isEmpty()) ::umount(mounted.constData());
        fx::removeTree(here);
    }

    // An item of this program's own dragged with the keys held.
    void ownDrag_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("action");
        const QByteArray far = this->far->path();
        struct Spot {
            const char* name;
            QByteArray item, folder;
            int none, shift, ctrl;
        };
        const Spot spots[] = {
            {"same file system", here + "/a.txt", here + "/dst", Move, Move, Copy},
            {"other file system", here + "/a.txt", far, Copy, Move, Copy},
            {"its folder", here + "/a.txt", here, Nothing, Nothing, Nothing},
            {"its folder, spelled otherwise", here + "/a.txt", here + "/box/..", Nothing, Nothing,
             Nothing},
            {"itself", here + "/box", here + "/box", Nothing, Nothing, Nothing},
            {"below itself", here + "/box", here + "/box/inner", Nothing, Nothing, Nothing},
            {"other file system, its folder", far + "/b.txt", far, Nothing, Nothing, Nothing},
            {"other file system, itself", far + "/box", far + "/box", Nothing, Nothing, Nothing},
            {"other file system, below itself", far + "/box", far + "/box/inner", Nothing, Nothing,
             Nothing},
            {"below itself on a file system of its own", here + "/box", here + "/box/mnt", Nothing,
             Nothing, Nothing},
            // The desktop stays where it is: Shift gets a copy.
            {"a fixed place", fx::desktop(), here + "/dst", Copy, Copy, Copy},
        };
        for (const Spot& s : spots) {
            if (s.folder.endsWith("/mnt") && mounted.isEmpty()) continue;
            QTest::addRow("%s, no key", s.name) << s.item << s.folder << None << s.none;
            QTest::addRow("%s, Shift", s.name) << s.item << s.folder << Shift << s.shift;
            QTest::addRow("%s, Ctrl", s.name) << s.item << s.folder << Ctrl << s.ctrl;
        }
    }
    void ownDrag() {
        QFETCH(QByteArray, item);
        QFETCH(QByteArray, folder);
        QFETCH(int, keys);
        QFETCH(int, action);
        shell::DropPlan plan = shell::planDrop({item}, folder);
        plan.how.keys = Qt::KeyboardModifiers(keys);
        const Qt::DropAction got =
            plan.items.isEmpty() ? Qt::IgnoreAction : shell::dropAction(plan.how);
        QCOMPARE(int(got), action);
        // Nothing is dropped where nothing happens.
        QCOMPARE(plan.items.isEmpty(), action == Nothing);
    }

    // Another program's drag: a copy unless it asks for a move that is safe.
    void otherProgram_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("action");
        const QByteArray file = here + "/a.txt";
        QTest::newRow("copy asked") << file << Copy << (Copy | Move) << Copy;
        QTest::newRow("move asked") << file << Move << (Copy | Move) << Move;
        QTest::newRow("move asked of a fixed place")
            << fx::desktop() << Move << (Copy | Move) << Copy;
        QTest::newRow("move asked of home/.") << fx::home() + "/." << Move << (Copy | Move) << Copy;
        QTest::newRow("move asked of Desktop/sub/..")
            << fx::desktop() + "/drop-sub/.." << Move << (Copy | Move) << Copy;
        QTest::newRow("only a move offered") << file << Copy << Move << Move;
        QTest::newRow("only a move offered, not safe") << fx::desktop() << Move << Move << Nothing;
        QTest::newRow("only a link offered")
            << file << int(Qt::LinkAction) << int(Qt::LinkAction) << Nothing;
    }
    void otherProgram() {
        QFETCH(QByteArray, item);
        QFETCH(int, asked);
        QFETCH(int, offered);
        QFETCH(int, action);
        fx::makeFolder(fx::desktop() + "/drop-sub");
        // Onto another disk: here lies in the home folder itself.
        const QByteArray onto =
            shell::isUnder(here, shell::itemPath(item)) ? far->path() : here + "/dst";
        shell::DropPlan plan = shell::planDrop({item}, onto);
        QCOMPARE(plan.items, QList<QByteArray>{shell::itemPath(item)});
        plan.how.outside = true;
        plan.how.keys = Qt::ShiftModifier; // our keys do not count for another program's drag
        plan.how.asked = Qt::DropAction(asked);
        plan.how.offered = Qt::DropActions(offered);
        QCOMPARE(int(shell::dropAction(plan.how)), action);
    }

    // Several items: those already in the folder stay out, one onto itself
    // stops the lot.
    void severalItems() {
        const QByteArray a = here + "/a.txt", box = here + "/box", b = far->path() + "/b.txt";
        shell::DropPlan plan = shell::planDrop({a, b}, here);
        QCOMPARE(plan.items, QList<QByteArray>{b});
        QVERIFY(!plan.how.sameFileSystem);
        plan = shell::planDrop({a, box}, here + "/box");
        QVERIFY(plan.items.isEmpty());
        QCOMPARE(plan.how.spot, shell::DropSpot::Itself);
        QVERIFY(shell::planDrop({a}, here + "/none").items.isEmpty()); // no such folder
    }

    void whatMayMove() {
        QVERIFY(shell::movable(here + "/a.txt"));
        QVERIFY(shell::movable(here + "/box"));
        for (const QByteArray& fixed :
             {fx::home(), fx::home() + "/.", fx::home() + "/", fx::home() + "/..", fx::desktop(),
              fx::desktop() + "/../Desktop/.", QByteArray("/"), QByteArray("/dev/shm"),
              here + "/none"})
            QVERIFY2(!shell::movable(fixed), fixed.constData());
        if (!mounted.isEmpty()) QVERIFY(!shell::movable(mounted));
        // A link to the desktop is a link: it moves itself.
        QVERIFY(fx::makeLink(fx::desktop(), here + "/desk"));
        QVERIFY(shell::movable(here + "/desk"));
    }
};

FX_TEST_MAIN(TestDrop, QCoreApplication)
#include "tst_drop.moc"
