// "Компьютер" in the views: volumes mounted and unmounted from outside come
// and go in the tree and the selector without a restart, the views on a
// folder of a volume that goes move to "Компьютер", opening a volume that is
// not mounted mounts it, and "Извлечь" unmounts.
#include "controls/commandbindings.h"
#include "controls/filelist.h"
#include "controls/foldercombo.h"
#include "controls/foldertree.h"
#include "controls/itemcommands.h"
#include "controls/viewlink.h"
#include "look/styles.h"
#include "tests/common/errors.h"
#include "tests/common/home.h"
#include "tests/common/loop.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace controls;

namespace {

// Looks at direct children only and gives an invalid index if none has the name. An invalid node
// means the top level, as usual in Qt models. Indexes do not outlive changes to the model, so
// callers look the node up again after each mount or unmount; inside QTRY_ macros the lookup is
// repeated at every try.
QModelIndex childNamed(const FolderTree& tree, const QModelIndex& node, const QString& name) {
    const QAbstractItemModel* m = tree.model();
    for (int i = 0; i < m->rowCount(node); ++i)
        if (m->index(i, 0, node).data().toString() == name) return m->index(i, 0, node);
    return {};
}

bool comboHas(const FolderCombo& combo, const QString& name) {
    for (int i = 0; i < combo.count(); ++i)
        if (combo.itemText(i) == name) return true;
    return false;
}

// Labels of this run: mounts that other runs left behind stay in sight.
const QString kLabel = QStringLiteral("Снимки %1").arg(::getpid() % 1000);

// Only builds the path, creating nothing. The process id keeps runs side by side apart: in process
// 4321, "eject" gives /media/tv-views-4321-eject.
QByteArray point(const char* name) {
    return "/media/tv-views-" + QByteArray::number(::getpid()) + "-" + name;
}

// The window owns the three views as their parent and comes first because their initializers need
// it. The link is declared last, so it is destroyed first, while the views it joins still exist.
struct Views {
    QWidget window;
    FolderCombo* combo = new FolderCombo(&window);
    FolderTree* tree = new FolderTree(&window);
    FileList* list = new FileList(&window);
    std::unique_ptr<ViewLink> link;
    Views() {
        tree->setWatching(true);
        tree->setGeometry(0, 24, 225, 440);
        list->setGeometry(230, 0, 387, 464);
        link = std::make_unique<ViewLink>(tree, combo, list);
    }
    QModelIndex computer() const {
        return childNamed(*tree, tree->model()->index(0, 0), "Компьютер");
    }
};

} // namespace

class TestDrives : public QObject {
    Q_OBJECT
    std::unique_ptr<fx::LoopDisk> disk;
    // Stays unmounted until a view opens it: it is known through the fstab written below, whereas
    // the other disk is mounted by the tests themselves.
    std::unique_ptr<fx::LoopDisk> listed;
    QByteArray listedPoint;

private slots:
    // Runs once before the tests. If the listed disk cannot be set up it returns without failing,
    // so that the tests on the other disk still run and only the one that needs it is skipped.
    void initTestCase() {
        disk = std::make_unique<fx::LoopDisk>(kLabel);
        listed = std::make_unique<fx::LoopDisk>(QStringLiteral("Запасной"));
        if (!listed->ok()) return;
        // The volume monitor reads fstab once, before its first use.
        listedPoint = point("fstab");
        ::mkdir(listedPoint.constData(), 0755);
        listed->forget(listedPoint);
        const QByteArray fstab = fx::home() + "/fstab";
        // Two entries: a real device whose mount point was just made, and a device that does not
        // exist, for the failure case. The option "user" lets an ordinary user mount them,
        // "noauto" keeps them from being mounted unasked.
        QVERIFY(fx::writeFile(fstab, listed->device() + " " + listedPoint +
                                         " ext4 noauto,user 0 0\n/dev/tv-no-such-disk " +
                                         point("missing") + " ext4 noauto,user 0 0\n"));
        // libmount reads this file in place of /etc/fstab. It has to be set before the first Views
        // is built.
        qputenv("LIBMOUNT_FSTAB", fstab);
    }

    void mountedFromOutsideComesAndGoes() {
        if (!disk->ok()) QSKIP(qPrintable(disk->why()));
        Views v;
        v.tree->expand(v.computer());
        QVERIFY(v.tree->model()->rowCount(v.computer()) > 0);
        QCOMPARE(v.tree->model()->index(0, 0, v.computer()).data().toString(), QStringLiteral("/"));

        const QByteArray at = point("outside");
        QVERIFY(disk->mount(at));
        // The news of a mount comes through the event loop, hence the wait. The selector is then
        // checked without one.
        QTRY_VERIFY(childNamed(*v.tree, v.computer(), kLabel).isValid());
        v.combo->showPlace(shell::computer());
        QVERIFY(comboHas(*v.combo, kLabel));
        QVERIFY(fx::makeFolder(at + "/снимки"));
        QVERIFY(fx::makeFile(at + "/снимки/кот.jpg", "jpeg"));

        // Go down into the volume, then take it away from outside.
        QSignalSpy loaded(v.list, &FileList::loaded);
        const QModelIndex volume = childNamed(*v.tree, v.computer(), kLabel);
        v.tree->expand(volume);
        // Changing the current index stands for a click in the tree; the link then takes the list
        // to the folder, where the one picture makes the count 1.
        v.tree->selectionModel()->setCurrentIndex(childNamed(*v.tree, volume, "снимки"),
                                                  QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(v.list->count(), 1);
        QCOMPARE(v.list->currentFolder(), at + "/снимки");
        // As another program would, once nothing holds a file there (a
        // thumbnail of the picture may still be being made).
        QTRY_VERIFY_WITH_TIMEOUT(disk->unmount(at), 10000);
        // The tree and the list may each need a moment to leave the lost folder, so both are
        // waited for before the selector is compared.
        QTRY_COMPARE(v.tree->selectedPlace().kind, shell::Place::Computer);
        QTRY_COMPARE(v.list->currentPlace().kind, shell::Place::Computer);
        QCOMPARE(v.combo->currentPlace().kind, shell::Place::Computer);
        QVERIFY(!childNamed(*v.tree, v.computer(), kLabel).isValid());
        QVERIFY(!comboHas(*v.combo, kLabel));
        QCOMPARE(v.list->count(), 0);
    }

    void ejectFromTheTreeMenu() {
        if (!disk->ok()) QSKIP(qPrintable(disk->why()));
        Views v;
        ItemCommands commands;
        CommandBindings menus(&commands);
        menus.attach(v.tree);
        v.tree->expand(v.computer());
        const QModelIndex root = v.tree->model()->index(0, 0, v.computer());
        // The root file system is listed under the computer as well, but must not offer to be
        // ejected.
        QVERIFY(!CommandBindings::texts(menus.commandsFor(v.tree, root)).contains("Извлечь"));

        const QByteArray at = point("eject");
        QVERIFY(disk->mount(at));
        QTRY_VERIFY(childNamed(*v.tree, v.computer(), kLabel).isValid());
        const ItemCommandList menu =
            menus.commandsFor(v.tree, childNamed(*v.tree, v.computer(), kLabel));
        // Only the first two entries are compared, so later ones may change freely. The
        // parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(CommandBindings::texts(menu).mid(0, 2), (QStringList{"Открыть", "Извлечь"}));
        QVERIFY(CommandBindings::run(menu, "Извлечь"));
        // The command returns before the volume is gone. The mount itself is checked first, then
        // the tree, which learns of it later through the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!fx::isMounted(at), 20000);
        QTRY_VERIFY(!childNamed(*v.tree, v.computer(), kLabel).isValid());
        QCOMPARE(fx::CatchingApp::errors(), QStringList());
    }

    void openingAVolumeMountsIt() {
        if (!listed->ok()) QSKIP(qPrintable(listed->why()));
        Views v;
        v.tree->expand(v.computer());
        // The node is named after the last part of the mount point, as in tv-views-4321-fstab, not
        // after the label given to the disk.
        const QString name = QString::fromUtf8(listedPoint.mid(listedPoint.lastIndexOf('/') + 1));
        const QModelIndex node = childNamed(*v.tree, v.computer(), name);
        QVERIFY(node.isValid());
        // Not mounted yet, so the place has no path; the tests below see it gain one.
        QVERIFY(!v.tree->placeAt(node).hasPath());

        QSignalSpy selected(v.tree, &FolderTree::placeSelected);
        // Selecting the node is all it takes to mount the volume; no command is run.
        v.tree->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
        QTRY_VERIFY_WITH_TIMEOUT(fx::isMounted(listedPoint), 20000);
        QTRY_COMPARE(v.list->currentFolder(), listedPoint);
        QCOMPARE(v.tree->selectedFolderPath(), listedPoint);
        QCOMPARE(v.combo->currentPlace().path, listedPoint);
        // The last signal must carry the mounted path, so that listeners are not left with the
        // place as it was before mounting.
        QCOMPARE(selected.last().first().value<shell::Place>().path, listedPoint);

        // A volume that cannot be mounted is told in the error box.
        const QModelIndex missing = childNamed(
            *v.tree, v.computer(),
            QString::fromUtf8(point("missing").mid(point("missing").lastIndexOf('/') + 1)));
        QVERIFY(missing.isValid());
        v.tree->selectionModel()->setCurrentIndex(missing, QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE_WITH_TIMEOUT(fx::CatchingApp::errors().size(), 1, 20000);
        // Only the start is compared, as the process id follows it in the name.
        QVERIFY2(fx::CatchingApp::errors().first().startsWith(
                     QStringLiteral("Не удалось подключить «tv-views-")),
                 qPrintable(fx::CatchingApp::errors().first()));
        // The list outlives this test, so the expected error is removed lest a later check for no
        // errors trip over it.
        fx::CatchingApp::errors().clear();
    }
};

FX_TEST_MAIN(TestDrives, fx::CatchingApp, look::installLook())
#include "tst_drives.moc"
