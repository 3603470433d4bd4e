/*
 * Checks how the shell code turns file system paths into a tree of places, with the desktop at the
 * top and the computer, the trash, the home folder and plain folders below it. Each case builds a
 * small folder tree under a scratch home, asks for children, chains or single places, and compares
 * kinds, shown names and raw path bytes. The cases share the scratch folder and the home path,
 * which are set again before each one, so no case depends on another. The volume cases and the
 * chain to /usr/share read the real machine instead, so they check rules rather than exact lists.
 */
#include "shell/paths.h"
#include "shell/places.h"
#include "tests/common/home.h"

#include <QFile>
#include <QTest>

using shell::Place;
using shell::Places;

namespace {

// Reduces a list to its shown names, so that one comparison checks order, count and text together.
QStringList displays(const Places& places) {
    QStringList out;
    for (const Place& p : places)
        out.append(p.display);
    return out;
}

// Paths stay byte arrays here, so a name that is not UTF-8 is compared byte for byte.
QList<QByteArray> paths(const Places& places) {
    QList<QByteArray> out;
    for (const Place& p : places)
        out.append(p.path);
    return out;
}

} // namespace

// Every case runs with HOME and the XDG configuration in a fresh folder.
class TestPlaces : public QObject {
    Q_OBJECT
    std::unique_ptr<fx::Scratch> tmp;
    // Set by init for each case. It keeps pointing at the first home even when a case puts another
    // folder in HOME.
    QByteArray home;
    QByteArray savedHome, savedConfig;

private slots:
    // Qt Test runs this once, before the first init, so the saved values are those from outside
    // the test.
    void initTestCase() {
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
    }
    void cleanupTestCase() {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    // Runs before each case. The folders are made before the variables change, because a failed
    // QVERIFY returns at once and would leave HOME pointing at a folder that is not there.
    void init() {
        tmp = std::make_unique<fx::Scratch>();
        home = shell::joinPath(tmp->path(), "home");
        QVERIFY(fx::makeFolder(home));
        QVERIFY(fx::makeFolder(shell::joinPath(tmp->path(), "config")));
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", shell::joinPath(tmp->path(), "config"));
    }
    void cleanup() { tmp.reset(); }

    void desktopIsHomeWithoutDesktopFolder() {
        QCOMPARE(shell::homePath(), home);
        // No Desktop folder has been made, so the path falls back to home, yet the place below
        // still has the desktop's kind and name.
        QCOMPARE(shell::desktopPath(), home);
        const Place top = shell::desktop();
        QCOMPARE(top.kind, Place::Desktop);
        QCOMPARE(top.display, QStringLiteral("Рабочий стол"));
        QCOMPARE(top.path, home);
    }

    void desktopChildrenInOrder() {
        const QByteArray desk = shell::joinPath(home, "Desktop");
        QVERIFY(fx::makeFolder(desk));
        // Made out of order on purpose: the sorted result cannot come from the order of creation.
        for (const char* n : {"proj10", "proj2", ".secret", "Archive"})
            QVERIFY(fx::makeFolder(shell::joinPath(desk, n)));
        // A plain file, which must not show up among the children.
        QVERIFY(fx::makeFile(shell::joinPath(desk, "note.txt")));
        QVERIFY(fx::makeFolder(shell::joinPath(home, "Music")));

        const Place top = shell::desktop();
        QCOMPARE(top.path, desk);
        // Starts false, so a true value afterwards proves that children() reported success itself.
        bool ok = false;
        const Places kids = shell::children(top, false, &ok);
        QVERIFY(ok);
        // The three fixed places come first, then the folders. Digits are compared as numbers, so
        // proj2 stands before proj10, which a plain string sort would reverse.
        QCOMPARE(displays(kids), (QStringList{"Компьютер", "Корзина", "Домашняя папка", "Archive",
                                              "proj2", "proj10"}));
        QCOMPARE(kids[0].kind, Place::Computer);
        QVERIFY(!kids[0].hasPath());
        // A place without a path gives its shown name as its full path, and chainTo() accepts that
        // same text back.
        QCOMPARE(kids[0].fullPath(), QByteArray("Компьютер"));
        // The Trash stands beside the computer, a place without a path or sub-folders.
        QCOMPARE(kids[1].kind, Place::Trash);
        QVERIFY(!kids[1].hasPath());
        QCOMPARE(kids[1].fullPath(), QByteArray("Корзина"));
        QVERIFY(shell::children(kids[1], true).isEmpty());
        QVERIFY(shell::isFixed(kids[1]));
        QCOMPARE(shell::chainTo("Корзина"), (Places{top, kids[1]}));
        QCOMPARE(shell::chainFor(kids[1]), (Places{top, kids[1]}));
        QVERIFY(shell::samePlace(shell::trash(), kids[1]));
        QVERIFY(!shell::samePlace(shell::trash(), kids[0]));
        QCOMPARE(kids[2].kind, Place::Home);
        QCOMPARE(kids[2].path, home);
        QCOMPARE(kids[3].path, shell::joinPath(desk, "Archive"));

        const Places withHidden = shell::children(top, true);
        // With hidden folders asked for, .secret takes its sorted place ahead of Archive, still
        // after the fixed places.
        QCOMPARE(displays(withHidden), (QStringList{"Компьютер", "Корзина", "Домашняя папка",
                                                    ".secret", "Archive", "proj2", "proj10"}));
        QVERIFY(withHidden[3].hidden);

        // Under home the desktop folder is listed as an ordinary child with its folder name.
        QCOMPARE(displays(shell::children(kids[2], false)), (QStringList{"Desktop", "Music"}));
    }

    void desktopFromUserDirs() {
        // Cyrillic name as in a Russian session's user-dirs.dirs.
        const QByteArray desk = shell::joinPath(home, "Рабочий стол");
        QVERIFY(fx::makeFolder(desk));
        // $HOME is written to the file as it stands, so the shell code has to expand it to match
        // the path expected below.
        QVERIFY(fx::makeFile(shell::joinPath(tmp->path(), "config/user-dirs.dirs"),
                             "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"));
        QCOMPARE(shell::desktopPath(), desk);
        // A desktop folder that has been removed falls back to home.
        QVERIFY(::rmdir(desk.constData()) == 0);
        // The configuration still names the removed folder, so this passes only if its existence
        // is checked again on this call.
        QCOMPARE(shell::desktopPath(), home);
    }

    // A home folder whose name is not UTF-8 keeps its bytes in every path.
    void oddHomeBytes() {
        // These bytes do not form valid UTF-8, so a round trip through QString could change them
        // and lose the folder.
        const QByteArray odd = shell::joinPath(tmp->path(), "\xc4\xee\xec");
        QVERIFY(fx::makeFolder(odd));
        QVERIFY(fx::makeFolder(shell::joinPath(odd, "Desktop")));
        QVERIFY(fx::makeFolder(shell::joinPath(odd, "Desktop/\xcf\xe0\xef\xea\xe0")));
        // Replaces the value set by init. The new home must take effect at once, so homePath()
        // cannot hold on to an earlier answer.
        qputenv("HOME", odd);
        QCOMPARE(shell::homePath(), odd);
        QCOMPARE(shell::desktopPath(), shell::joinPath(odd, "Desktop"));
        const Places kids = shell::children(shell::desktop(), false);
        // Computer, trash, home and the one folder made above.
        QCOMPARE(kids.size(), 4);
        QCOMPARE(kids[2].path, odd);
        QCOMPARE(kids[3].path, shell::joinPath(odd, "Desktop/\xcf\xe0\xef\xea\xe0"));
        // Only the shown name is decoded; the path checked just before keeps the original five
        // bytes.
        QCOMPARE(kids[3].display, QStringLiteral("Папка"));
        QCOMPARE(shell::chainTo(kids[3].path).size(), 2);
    }

    void computerVolumes() {
        const Place computer = shell::children(shell::desktop(), false).at(0);
        QCOMPARE(computer.kind, Place::Computer);
        const Places vols = shell::children(computer, false);
        QVERIFY(!vols.isEmpty());
        QCOMPARE(vols[0].path, QByteArray("/"));
        QCOMPARE(vols[0].kind, Place::Volume);
        QList<QByteArray> seen;
        for (const Place& v : vols) {
            // /dev itself may be listed, but a mount below it such as /dev/shm may not.
            QVERIFY2(!v.path.startsWith("/proc") && !v.path.startsWith("/sys") &&
                         !(v.path.startsWith("/dev") && v.path != "/dev"),
                     v.path.constData());
            // A mount table can name one mount point more than once, but the list must show each
            // path a single time.
            QVERIFY2(!seen.contains(v.path), v.path.constData());
            seen.append(v.path);
            QVERIFY(!v.display.isEmpty());
        }
    }

    void computerVolumesSkipPseudo() {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        QVERIFY(mounts.open(QIODevice::ReadOnly));
        const QList<QByteArray> pseudo{"proc", "sysfs", "devpts", "cgroup", "cgroup2", "mqueue"};
        QList<QByteArray> pseudoPoints;
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            // Fields are device, mount point, type. For "proc /proc proc rw 0 0", f[2] is proc and
            // f[1], /proc, is kept. The size test drops the empty piece after the last newline.
            if (f.size() > 2 && pseudo.contains(f[2])) pseudoPoints.append(f[1]);
        }
        const Place computer = shell::children(shell::desktop(), false).at(0);
        for (const QByteArray& p : paths(shell::children(computer, false)))
            QVERIFY2(!pseudoPoints.contains(p), p.constData());
    }

    void chainUnderDesktop() {
        const QByteArray desk = shell::joinPath(home, "Desktop");
        QVERIFY(fx::makeFolder(desk));
        const QByteArray deep = shell::joinPath(desk, "a\xff/b");
        QVERIFY(fx::makeFolder(shell::joinPath(desk, "a\xff")));
        QVERIFY(fx::makeFolder(deep));
        const Places chain = shell::chainTo(deep);
        // The chain starts at the desktop and does not pass through home or the computer, although
        // the folder lies inside both.
        QCOMPARE(paths(chain), (QList<QByteArray>{desk, shell::joinPath(desk, "a\xff"), deep}));
        // The byte 0xff is shown as a letter, while the paths compared above still hold the byte
        // itself.
        QCOMPARE(displays(chain), (QStringList{"Рабочий стол", "aя", "b"}));
        // A trailing slash adds no step: the chain is the desktop alone.
        QCOMPARE(shell::chainTo(desk + "/"), Places{shell::desktop()});
    }

    void chainUnderHome() {
        // Keeps desktop and home apart. Without this folder both would have the same path.
        QVERIFY(fx::makeFolder(shell::joinPath(home, "Desktop")));
        QVERIFY(fx::makeFolder(shell::joinPath(home, "docs")));
        QVERIFY(fx::makeFolder(shell::joinPath(home, "docs/.old")));
        const Places chain = shell::chainTo(shell::joinPath(home, "docs/.old"));
        QCOMPARE(displays(chain), (QStringList{"Рабочий стол", "Домашняя папка", "docs", ".old"}));
        QCOMPARE(chain[1].kind, Place::Home);
        // A hidden folder reached by its path is still in the chain and carries the same flag as
        // in a listing.
        QVERIFY(chain[3].hidden);
        QCOMPARE(chain[3].path, shell::joinPath(home, "docs/.old"));
    }

    void chainUnderComputer() {
        const Places chain = shell::chainTo("/usr/share");
        // Desktop, computer, a volume and at least one folder. Starting from the root volume, usr
        // and share make five, but mounts differ between machines, so only the minimum is checked.
        QVERIFY(chain.size() >= 4);
        QCOMPARE(chain[0].kind, Place::Desktop);
        QCOMPARE(chain[1].kind, Place::Computer);
        QCOMPARE(chain[2].kind, Place::Volume);
        QCOMPARE(chain.last().path, QByteArray("/usr/share"));
        // Each step is a child of the one before it.
        for (qsizetype i = 3; i < chain.size(); ++i)
            QVERIFY(shell::children(chain[i - 1], true).contains(chain[i]));
        // The volume is checked apart from the loop, with hidden entries off, since it must be in
        // the computer's ordinary list.
        QVERIFY(shell::children(chain[1], false).contains(chain[2]));

        const Places root = shell::chainTo("/");
        // Desktop, computer and the root volume, with no folder step after it.
        QCOMPARE(root.size(), 3);
        QCOMPARE(root[2].path, QByteArray("/"));
        QCOMPARE(shell::chainTo("Компьютер").size(), 2);
    }

    // Which node a path is, the chain down to a node, and where a view goes
    // when its folder has been removed.
    void placesOfPaths() {
        const QByteArray desk = shell::joinPath(home, "Desktop");
        QVERIFY(fx::makeFolder(desk));
        QVERIFY(fx::makeFolder(shell::joinPath(desk, "a")));
        QVERIFY(fx::makeFolder(shell::joinPath(desk, "a/b")));

        QCOMPARE(shell::placeForPath(desk).kind, Place::Desktop);
        QCOMPARE(shell::placeForPath(desk + "//").kind, Place::Desktop);
        QCOMPARE(shell::placeForPath("Компьютер").kind, Place::Computer);
        QCOMPARE(shell::placeForPath(home).kind, Place::Home);
        const Place b = shell::placeForPath(shell::joinPath(desk, "a/b"));
        QCOMPARE(b.kind, Place::Folder);
        QCOMPARE(b.display, QStringLiteral("b"));

        QCOMPARE(displays(shell::chainFor(b)), (QStringList{"Рабочий стол", "a", "b"}));
        QCOMPARE(displays(shell::chainFor(shell::computer())),
                 (QStringList{"Рабочий стол", "Компьютер"}));
        QCOMPARE(shell::chainFor(shell::desktop()), Places{shell::desktop()});

        // The desktop folder and the desktop are not the same node; two
        // computers always are.
        Place deskFolder = shell::desktop();
        // Path and name stay equal, so the kind alone must tell the two apart.
        deskFolder.kind = Place::Folder;
        QVERIFY(!shell::samePlace(deskFolder, shell::desktop()));
        Place otherComputer = shell::computer();
        otherComputer.display = "x";
        QVERIFY(shell::samePlace(otherComputer, shell::computer()));
        QVERIFY(shell::samePlace(b, shell::placeForPath(shell::joinPath(desk, "a/b"))));

        QVERIFY(shell::placeExists(b));
        QVERIFY(shell::placeExists(shell::computer()));
        // Takes away b and its parent together, so the nearest existing place is two steps up, at
        // the desktop.
        fx::removeTree(shell::joinPath(desk, "a"));
        QVERIFY(!shell::placeExists(b));
        QCOMPARE(shell::nearestExisting(b).kind, Place::Desktop);
        QCOMPARE(shell::nearestExisting(shell::computer()).kind, Place::Computer);
    }

    // The names that never change, however a path reaches them.
    void fixedPlaces() {
        const QByteArray desk = shell::joinPath(home, "Desktop");
        QVERIFY(fx::makeFolder(desk));
        QVERIFY(fx::makeFolder(shell::joinPath(desk, "mine")));
        Place deskFolder = shell::placeForPath(desk);
        deskFolder.kind = Place::Folder; // where it stands under home
        Place homeFolder = deskFolder;
        // Still the home folder despite its plain kind and the extra slash, so isFixed() cannot go
        // by kind or exact text alone.
        homeFolder.path = home + "/";
        for (const Place& p : {shell::desktop(), shell::computer(), shell::placeForPath(home),
                               shell::placeForPath("/"), deskFolder, homeFolder})
            QVERIFY2(shell::isFixed(p), p.path.constData());
        // The counterpart: an ordinary folder on the desktop is not fixed.
        QVERIFY(!shell::isFixed(shell::placeForPath(shell::joinPath(desk, "mine"))));
    }

    void unreadableChildren() {
        Place p;
        p.kind = Place::Folder;
        p.path = shell::joinPath(home, "missing");
        // Starts true, so the check below proves that a failed read clears it. The empty list
        // alone could also mean a folder without sub-folders.
        bool ok = true;
        QVERIFY(shell::children(p, true, &ok).isEmpty());
        QVERIFY(!ok);
    }
};

// Supplies a main() with a core application only, so the cases run without a display.
QTEST_GUILESS_MAIN(TestPlaces)
#include "tst_places.moc"
