/*
 * Checks what reading a folder yields: the order of its names, which items count as folders, how
 * links and odd names come out, and which error a failed read carries. Most tests fill a temporary
 * folder through the fx helpers, read it with shell::readFolder and compare the rows with what was
 * made. Name order is also tested on plain lists without touching the disk, and the yes-or-no
 * question about subfolders has tests of its own. The tests share no state, so each can run alone;
 * those with a _data twin run once for each of its rows.
 */
#include "shell/folders.h"
#include "shell/paths.h"
#include "shell/subfolders.h"
#include "tests/common/home.h"

#include <QTest>

#include <cerrno>
#include <grp.h>
#include <sys/wait.h>

using shell::Listing;
using shell::Row;
using shell::Rows;

namespace {

// Keeps the order of the rows, so comparing the result with a list checks the order as well as the
// content.
QList<QByteArray> names(const Rows& rows) {
    QList<QByteArray> out;
    for (qsizetype i = 0; i < rows.size(); ++i)
        out.append(rows.name(i).toByteArray());
    return out;
}

// The row of a name, or null.
const Row* find(const Rows& rows, const QByteArray& name) {
    const qsizetype i = rows.find(name);
    // The pointer leads into the given rows, so the caller has to keep them in a variable for as
    // long as it uses the result.
    return i < 0 ? nullptr : &rows.at(i);
}

} // namespace

class TestFolders : public QObject {
    Q_OBJECT
private slots:
    // The expected order is given; the input is the same names reversed and
    // rotated, so no row can pass by leaving the input alone.
    void nameOrder_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("ordered");
        const QLocale ru(QLocale::Russian, QLocale::Russia);
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale c = QLocale::c();
        // Compared character by character, file10 would come before file2; here the digits count
        // as one number.
        QTest::newRow("numbers by value")
            << en << QStringList{"file1", "file2", "file10", "file20", "file100"};
        QTest::newRow("numbers in the C locale")
            << c << QStringList{"file1", "file2", "file10", "file20", "file100"};
        QTest::newRow("numbers inside names")
            << en << QStringList{"a2b", "a2c", "a10b", "img 9.jpg", "img 10.jpg"};
        QTest::newRow("case ignored")
            << en << QStringList{"apple", "Banana", "cherry", "DATE", "elder"};
        QTest::newRow("case ignored in the C locale")
            << c << QStringList{"apple", "Banana", "cherry", "DATE", "elder"};
        // With case ignored these three are equal, so the bytes decide: E (0x45) comes before e
        // (0x65), and R (0x52) before r (0x72).
        QTest::newRow("same letters, ties on bytes")
            << en << QStringList{"README", "Readme", "readme"};
        // ё has to sort as a kind of е: "ёж" stands before "Ель" because ж precedes л. By code
        // point ё would fall after я.
        QTest::newRow("cyrillic") << ru << QStringList{"Акт",     "ёж",       "Ель",   "жук",
                                                       "Отчёт 2", "отчёт 10", "Яблоко"};
        QTest::newRow("cyrillic in the C locale")
            << c << QStringList{"Акт", "ёж", "Ель", "жук", "Отчёт 2", "отчёт 10", "Яблоко"};
        // This row and the next hold the same four names; the locale alone decides which script
        // leads.
        QTest::newRow("russian puts cyrillic first")
            << ru << QStringList{"Банк", "яма", "alpha", "Zulu"};
        QTest::newRow("english puts latin first")
            << en << QStringList{"alpha", "Zulu", "Банк", "яма"};
    }
    void nameOrder() {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, ordered);
        QList<QByteArray> input;
        for (const QString& s : ordered)
            input.append(s.toUtf8());
        // Five names 1 2 3 4 5 become 4 3 2 1 5. A row needs at least three names: with two, the
        // rotation undoes the reversal and the input is already in order.
        std::reverse(input.begin(), input.end());
        std::rotate(input.begin(), input.begin() + 1, input.end());
        QStringList got;
        // nameOrder gives positions in the input, not names, so each one is looked up in the input
        // before it is decoded.
        for (qsizetype i : shell::nameOrder(input, locale))
            got.append(shell::decodeName(input[i]));
        QCOMPARE(got, ordered);
    }

    void readsInNameOrder() {
        fx::Scratch tmp;
        const QByteArray dir = tmp.path();
        const QList<QByteArray> ordered{"a1", "A2", "a10", "b", "B3", "c100"};
        // Made from last to first, so that the order of creation is not the expected order.
        for (qsizetype i = ordered.size(); i-- > 0;)
            QVERIFY(fx::makeFile(shell::joinPath(dir, ordered[i])));
        // By name a5 would fall between A2 and a10, so a folder let into the list of files would
        // show up in the comparison.
        QVERIFY(fx::makeFolder(shell::joinPath(dir, "a5")));
        const shell::ReadResult r = shell::readFolder(dir, Listing::NonFolders, true);
        QVERIFY(r.ok);
        QCOMPARE(names(r.rows), ordered);
        const shell::ReadResult f = shell::readFolder(dir, Listing::Folders, true);
        QCOMPARE(names(f.rows), QList<QByteArray>{"a5"});
    }

    // The listing follows the user's locale; ctest runs this once more under
    // a Russian locale (the C locale borrows English order).
    void systemLocaleOrder() {
        fx::Scratch tmp;
        for (const char* n : {"alpha", "Банк", "file10", "file9", "Zulu", "яма"})
            QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), n)));
        const QStringList latin{"alpha", "file9", "file10", "Zulu"};
        const QStringList cyrillic{"Банк", "яма"};
        // readFolder is given no locale here, so the expectation is built from the system's. Under
        // Russian the Cyrillic names lead, under another language the Latin ones; within each
        // script the order stays the same, with file9 before file10.
        const bool russian = QLocale::system().language() == QLocale::Russian;
        const QStringList expected = russian ? cyrillic + latin : latin + cyrillic;
        QStringList got;
        const Rows rows = shell::readFolder(tmp.path(), Listing::NonFolders, true).rows;
        for (qsizetype i = 0; i < rows.size(); ++i)
            got.append(rows.display(i));
        QCOMPARE(got, expected);
    }

    void hiddenItems() {
        fx::Scratch tmp;
        const QByteArray dir = tmp.path();
        QVERIFY(fx::makeFile(shell::joinPath(dir, ".profile")));
        QVERIFY(fx::makeFile(shell::joinPath(dir, "visible")));
        QVERIFY(fx::makeFolder(shell::joinPath(dir, ".cache")));
        QVERIFY(fx::makeFolder(shell::joinPath(dir, "Documents")));

        // The last argument decides whether names with a leading dot are listed. Both kinds of
        // listing are read both ways, so the switch is checked for files and for folders.
        const Rows files = shell::readFolder(dir, Listing::NonFolders, true).rows;
        QCOMPARE(names(files), (QList<QByteArray>{".profile", "visible"}));
        QCOMPARE(names(shell::readFolder(dir, Listing::NonFolders, false).rows),
                 QList<QByteArray>{"visible"});
        QCOMPARE(names(shell::readFolder(dir, Listing::Folders, true).rows),
                 (QList<QByteArray>{".cache", "Documents"}));
        QCOMPARE(names(shell::readFolder(dir, Listing::Folders, false).rows),
                 QList<QByteArray>{"Documents"});
    }

    // Every odd name is listed with its exact bytes, a readable display name,
    // and its bytes reach the file again: each file holds its own tag.
    void oddNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("display");
        // These bytes are not valid UTF-8, so the display name has to come from reading them as
        // Windows-1251.
        QTest::newRow("windows-1251")
            << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2.txt") << QStringLiteral("Привет.txt");
        // The bytes 0xff and 0xfe occur nowhere in valid UTF-8; the display shows them as the
        // Windows-1251 letters я and ю.
        QTest::newRow("invalid utf-8")
            << QByteArray("bad\xff\xfe.bin") << QStringLiteral("badяю.bin");
        // The display swaps the line break for the visible sign U+240A, so a name stays on one
        // line, while the bytes of the name keep the real break.
        QTest::newRow("newline") << QByteArray("two\nlines") << QStringLiteral("two\u240alines");
        QTest::newRow("leading dash") << QByteArray("-rf") << QStringLiteral("-rf");
        QTest::newRow("ampersand") << QByteArray("Tom & Jerry") << QStringLiteral("Tom & Jerry");
        QTest::newRow("backslash")
            << QByteArray("C\\Windows\\x") << QStringLiteral("C\\Windows\\x");
        QTest::newRow("colon") << QByteArray("C:report") << QStringLiteral("C:report");
        QTest::newRow("utf-8") << QByteArray("Отчёт.doc") << QStringLiteral("Отчёт.doc");
        // 127 letters of 2 bytes and one of 1 byte make 255 bytes, the longest name that common
        // Linux file systems take.
        const QString longName = QString(127, QChar(0x0416)) + QLatin1Char('x'); // Ж: 2 bytes
        QTest::newRow("255 bytes") << longName.toUtf8() << longName;
    }
    void oddNames() {
        QFETCH(QByteArray, name);
        QFETCH(QString, display);
        // Guards the long row itself: if its name were changed to another length, the limit would
        // no longer be tested.
        if (name.size() > 200) QCOMPARE(name.size(), 255);
        fx::Scratch tmp;
        const QByteArray dir = tmp.path();
        // Neighbours that a lossy round trip could be confused with.
        QVERIFY(fx::makeFile(shell::joinPath(dir, "plain"), "plain"));
        QVERIFY(fx::makeFile(shell::joinPath(dir, name), "tag:" + name));
        const QByteArray sub = shell::joinPath(dir, name + "-dir");
        // The suffix adds 4 bytes, so the 255-byte name would grow to 259 and could not be
        // created; a folder named d takes its place. Names of up to 250 bytes still fit with the
        // suffix.
        QVERIFY(fx::makeFolder(name.size() > 250 ? shell::joinPath(dir, "d") : sub));

        const shell::ReadResult r = shell::readFolder(dir, Listing::NonFolders, true);
        QVERIFY(r.ok);
        // The two files, "plain" and the odd name; the folder must stay out of this listing.
        QCOMPARE(r.rows.size(), 2);
        const qsizetype row = r.rows.find(name);
        QVERIFY2(row >= 0, "the name is listed with its exact bytes");
        QCOMPARE(r.rows.display(row), display);
        // U+FFFD is what a decoder puts in place of bytes it cannot read, so its presence would
        // mean that part of the name was lost.
        QVERIFY(!r.rows.display(row).contains(QChar(0xfffd)));
        // The path is built from the bytes in the row, not from the name the test started with.
        // Reaching the neighbour by mistake would give "plain" instead of the tag.
        QCOMPARE(fx::content(shell::joinPath(dir, r.rows.name(row))), "tag:" + name);

        if (name.size() <= 250) {
            const Rows folders = shell::readFolder(dir, Listing::Folders, true).rows;
            QCOMPARE(names(folders), QList<QByteArray>{name + "-dir"});
            QVERIFY(folders.at(0).folder());
        }
    }

    void links() {
        fx::Scratch tmp;
        const QByteArray dir = tmp.path();
        QVERIFY(fx::makeFolder(shell::joinPath(dir, "real")));
        QVERIFY(fx::makeFile(shell::joinPath(dir, "real/inside.txt"), "12345"));
        QVERIFY(fx::makeFile(shell::joinPath(dir, "file.txt"), "123"));
        // The targets are relative and are resolved from the folder that holds the link, not from
        // the working directory of the test.
        QVERIFY(fx::makeLink("real", shell::joinPath(dir, "to-folder")));
        QVERIFY(fx::makeLink("real/inside.txt", shell::joinPath(dir, "to-file")));
        QVERIFY(fx::makeLink("nowhere", shell::joinPath(dir, "broken")));
        // A link to itself exists as an entry but can't be resolved. It has to be listed as
        // broken, just like a link to a missing name.
        QVERIFY(fx::makeLink("self-loop", shell::joinPath(dir, "self-loop")));

        const Rows folders = shell::readFolder(dir, Listing::Folders, true).rows;
        QCOMPARE(names(folders), (QList<QByteArray>{"real", "to-folder"}));
        // A link to a folder is listed among the folders and keeps its link mark, so row 1,
        // "to-folder", carries both.
        QVERIFY(folders.at(1).folder() && folders.at(1).link() && !folders.at(1).broken());

        const Rows files = shell::readFolder(dir, Listing::NonFolders, true).rows;
        // Links that lead nowhere count as non-folders, so they still appear in a listing instead
        // of vanishing from both.
        QCOMPARE(names(files), (QList<QByteArray>{"broken", "file.txt", "self-loop", "to-file"}));
        const Row* broken = find(files, "broken");
        QVERIFY(broken->link() && broken->broken() && !broken->folder());
        QVERIFY(find(files, "self-loop")->broken());
        const Row* toFile = find(files, "to-file");
        QVERIFY(toFile->link() && !toFile->broken());
        // "12345" has 5 bytes. The link's own size would be the length of its text,
        // "real/inside.txt", which is 15.
        QCOMPARE(toFile->size, 5); // the target's size

        // Reading a path that is itself a link to a folder lists the content of the target.
        QCOMPARE(
            names(shell::readFolder(shell::joinPath(dir, "to-folder"), Listing::NonFolders, true)
                      .rows),
            QList<QByteArray>{"inside.txt"});
    }

    // a/up -> .. : every step down lists the same folders again, one level at a
    // time, and the layer itself never follows the loop.
    void selfParentLink() {
        fx::Scratch tmp;
        const QByteArray dir = tmp.path();
        QVERIFY(fx::makeFolder(shell::joinPath(dir, "a")));
        QVERIFY(fx::makeLink("..", shell::joinPath(dir, "a/up")));
        QByteArray at = shell::joinPath(dir, "a");
        // The path grows as a, a/up/a, a/up/a/up/a and so on. The last round reads through 20
        // links; Linux gives up on a path after 40, so a much higher count would fail with ELOOP
        // instead of testing the listing.
        for (int depth = 0; depth < 20; ++depth) {
            const Rows step = shell::readFolder(at, Listing::Folders, true).rows;
            QCOMPARE(names(step), QList<QByteArray>{"up"});
            QVERIFY(step.at(0).folder() && step.at(0).link());
            const Rows above =
                shell::readFolder(shell::joinPath(at, "up"), Listing::Folders, true).rows;
            QCOMPARE(names(above), QList<QByteArray>{"a"});
            at = shell::joinPath(shell::joinPath(at, "up"), "a");
        }
    }

    void missingOrNotAFolder() {
        fx::Scratch tmp;
        const QByteArray dir = tmp.path();
        QVERIFY(fx::makeFile(shell::joinPath(dir, "file")));
        const shell::ReadResult missing =
            shell::readFolder(shell::joinPath(dir, "missing"), Listing::NonFolders, true);
        QVERIFY(!missing.ok);
        // The error is the plain errno value, so callers can tell a missing folder from a path
        // that is not a folder.
        QCOMPARE(missing.error, ENOENT);
        QVERIFY(missing.rows.isEmpty());
        const shell::ReadResult file =
            shell::readFolder(shell::joinPath(dir, "file"), Listing::Folders, true);
        QVERIFY(!file.ok);
        QCOMPARE(file.error, ENOTDIR);
    }

    // A folder the user may not read. Root reads anything, so as root the
    // read runs in a child process that has dropped to "nobody".
    void unreadableFolder() {
        fx::Scratch tmp;
        const QByteArray dir = tmp.path();
        // The unprivileged user has to pass through this folder to reach the two inside it.
        QVERIFY(::chmod(dir.constData(), 0755) == 0);
        const QByteArray locked = shell::joinPath(dir, "locked");
        const QByteArray open = shell::joinPath(dir, "open");
        QVERIFY(fx::makeFolder(locked));
        QVERIFY(fx::makeFolder(open));
        QVERIFY(fx::makeFile(shell::joinPath(locked, "secret")));
        QVERIFY(fx::makeFile(shell::joinPath(open, "public")));
        // Locked only after the file is in it, since an ordinary user could not add one
        // afterwards. The file also matters to the result: no rows must come from the refusal, not
        // from an empty folder.
        QVERIFY(::chmod(locked.constData(), 0) == 0);

        if (geteuid() != 0) {
            // The rights are restored before the checks, because a failing QVERIFY or QCOMPARE
            // leaves the function at once, and the temporary folder could then not be emptied by
            // an ordinary user.
            const shell::ReadResult r = shell::readFolder(locked, Listing::NonFolders, true);
            ::chmod(locked.constData(), 0755);
            QVERIFY(!r.ok);
            QCOMPARE(r.error, EACCES);
            QVERIFY(r.rows.isEmpty());
            return;
        }
        int pipeFd[2];
        QVERIFY(::pipe(pipeFd) == 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        // The child reports through the pipe and makes no Qt Test checks of its own. It leaves by
        // _exit, which skips destructors, so the temporary folder is not removed under the parent
        // and the remaining tests do not run twice.
        if (pid == 0) {
            ::close(pipeFd[0]);
            // Sent unchanged when the rights could not be dropped; the parent then sees -1 in the
            // first place and skips.
            int out[4] = {-1, -1, -1, -1};
            // The order matters: the user id goes last, because without root's rights the groups
            // could no longer be changed.
            if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
                // Reads a folder that is open to all. One row here proves that the new user can
                // reach the place, so a failure on the locked folder is due to its mode.
                const shell::ReadResult control =
                    shell::readFolder(open, Listing::NonFolders, true);
                const shell::ReadResult r = shell::readFolder(locked, Listing::NonFolders, true);
                out[0] = control.ok ? int(control.rows.size()) : -2;
                out[1] = r.ok;
                out[2] = r.error;
                out[3] = int(r.rows.size());
            }
            [[maybe_unused]] auto n = ::write(pipeFd[1], out, sizeof out);
            ::_exit(0);
        }
        ::close(pipeFd[1]);
        // The parent has closed its own writing end first. If the child dies without writing, read
        // returns 0 instead of waiting forever, and the check of n below fails.
        int got[4] = {};
        const auto n = ::read(pipeFd[0], got, sizeof got);
        ::close(pipeFd[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::chmod(locked.constData(), 0755);
        // Checks start only here, after the child has been waited for and the folder unlocked, so
        // a failure leaves neither behind.
        QCOMPARE(n, ssize_t(sizeof got));
        // The open folder holds one file. Any other answer, such as -1 for rights not dropped or
        // -2 for a failed read, says nothing about the locked folder.
        if (got[0] != 1) QSKIP("the unprivileged user cannot reach the temporary folder");
        QCOMPARE(got[1], 0);      // not ok
        QCOMPARE(got[2], EACCES); // and why
        QCOMPARE(got[3], 0);      // no entries
    }

    void fileDetails() {
        fx::Scratch tmp;
        const QByteArray dir = tmp.path();
        QVERIFY(fx::makeFile(shell::joinPath(dir, "data.bin"), QByteArray(1500, 'x')));
        const QByteArray path = shell::joinPath(dir, "data.bin");
        // The first entry is the access time, the second the modification time. 1700000000 s and
        // 500000000 ns make 1700000000500 ms, so a time cut to whole seconds would fail the check
        // below.
        struct timespec times[2] = {{1700000000, 0}, {1700000000, 500000000}};
        QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
        const Rows files = shell::readFolder(dir, Listing::NonFolders, true).rows;
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).size, 1500);
        QCOMPARE(files.at(0).mtime, qint64(1700000000500));
        // The mode keeps the file type bits as well as the permissions, which is what S_ISREG
        // looks at.
        QVERIFY(S_ISREG(files.at(0).mode));
        QVERIFY(!files.at(0).folder() && !files.at(0).link());
    }

    // What decides a folder's expand button in the trees.
    void hasSubfolder_data() {
        QTest::addColumn<QList<QByteArray>>("folders"); // made in it
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QByteArray>("link"); // a link "to" (relative to the folder)
        QTest::addColumn<bool>("has");
        using L = QList<QByteArray>;
        QTest::newRow("empty") << L{} << L{} << QByteArray() << false;
        QTest::newRow("files only") << L{} << L{"a.txt", ".hidden"} << QByteArray() << false;
        QTest::newRow("a folder") << L{"sub"} << L{"a.txt"} << QByteArray() << true;
        // Hidden folders count here, although a listing can leave them out.
        QTest::newRow("a hidden folder") << L{".git"} << L{} << QByteArray() << true;
        // The root folder exists on every system, so the link is sure to lead to a folder without
        // the test making one that would itself count.
        QTest::newRow("a link to a folder") << L{} << L{} << QByteArray("/") << true;
        QTest::newRow("a link to a file") << L{} << L{"f"} << QByteArray("f") << false;
        QTest::newRow("a broken link") << L{} << L{} << QByteArray("nowhere") << false;
    }
    void hasSubfolder() {
        QFETCH(QList<QByteArray>, folders);
        QFETCH(QList<QByteArray>, files);
        QFETCH(QByteArray, link);
        QFETCH(bool, has);
        fx::Scratch tmp;
        for (const QByteArray& f : folders)
            QVERIFY(fx::makeFolder(shell::joinPath(tmp.path(), f)));
        for (const QByteArray& f : files)
            QVERIFY(fx::makeFile(shell::joinPath(tmp.path(), f)));
        // An empty value in the row means that no link is made.
        if (!link.isEmpty()) QVERIFY(fx::makeLink(link, shell::joinPath(tmp.path(), "link")));
        QCOMPARE(shell::hasSubfolder(tmp.path()), has);
    }

    void hasSubfolderUnreadable() {
        // A folder that can't be read gives a plain false, with no error to tell it from an empty
        // one.
        QVERIFY(!shell::hasSubfolder("/nonexistent/tv-folder"));
        // Mode 0 does not stop root, so the locked folder below would be read and its subfolder
        // found.
        if (::geteuid() == 0) QSKIP("root reads every folder");
        fx::Scratch tmp;
        QVERIFY(fx::makeFolder(shell::joinPath(tmp.path(), "locked")));
        // With a real subfolder inside, the answer false can come only from the refused read.
        QVERIFY(fx::makeFolder(shell::joinPath(tmp.path(), "locked/sub")));
        ::chmod(shell::joinPath(tmp.path(), "locked").constData(), 0);
        QVERIFY(!shell::hasSubfolder(shell::joinPath(tmp.path(), "locked")));
        ::chmod(shell::joinPath(tmp.path(), "locked").constData(), 0755);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the code that moc generates, which Q_OBJECT needs in a class defined in a source file.
QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"
