// Paste naming, clipboard formats and rename refusals.
#include "shell/clipboard.h"
#include "shell/naming.h"
#include "shell/paths.h"
#include "shell/rename.h"
#include "tests/common/home.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QTest>

namespace {

// Clipboard data as another program offers it: each read of a format makes
// a new array, which nothing else holds.
class ForeignData : public QMimeData {
protected:
    // The base class keeps the stored array alive, so a reader holding a pointer into an array it
    // has already dropped would go unnoticed. The constructor from pointer and size makes a deep
    // copy, whose memory goes with its last holder. Values of other types pass through unchanged.
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        const QVariant held = QMimeData::retrieveData(format, type);
        if (held.typeId() != QMetaType::QByteArray) return held;
        const QByteArray bytes = held.toByteArray();
        return QByteArray(bytes.constData(), bytes.size());
    }
};

} // namespace

// The slots share nothing but the temporary home, and each one that touches the disk works in a
// folder of its own name.
class TestNames : public QObject {
    Q_OBJECT
private slots:
    // The number goes before the extension, and the rows fix what counts as one. Names are bytes
    // throughout, so no row may depend on the name being valid text.
    void numbered_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QByteArray("report.txt") << false << 2
                               << QByteArray("report (2).txt");
        QTest::newRow("third") << QByteArray("report.txt") << false << 3
                               << QByteArray("report (3).txt");
        QTest::newRow("no extension")
            << QByteArray("README") << false << 2 << QByteArray("README (2)");
        // Only the part after the last dot is the extension: "a.b" is numbered and ".c" follows.
        QTest::newRow("last extension")
            << QByteArray("a.b.c") << false << 2 << QByteArray("a.b (2).c");
        // The exception to the last-dot rule: ".tar.gz" stays together, where the plain rule would
        // give "src.tar (2).gz".
        QTest::newRow("tar.gz") << QByteArray("src.tar.gz") << false << 2
                                << QByteArray("src (2).tar.gz");
        // A leading dot hides the file and starts no extension, so the number goes to the end.
        QTest::newRow("dotfile") << QByteArray(".bashrc") << false << 2
                                 << QByteArray(".bashrc (2)");
        QTest::newRow("dotfile ext")
            << QByteArray(".config.old") << false << 2 << QByteArray(".config (2).old");
        // Nothing follows the dot, so there is no extension to keep and the dot stays with the
        // name.
        QTest::newRow("trailing dot")
            << QByteArray("name.") << false << 2 << QByteArray("name. (2)");
        // Folders have no extension; as a file the same name would become "my (2).folder".
        QTest::newRow("folder dot")
            << QByteArray("my.folder") << true << 2 << QByteArray("my.folder (2)");
        // A number already there is continued, not followed by another: asked for 2, "a (2)"
        // becomes "a (3)" and not "a (2) (2)".
        QTest::newRow("goes on") << QByteArray("a (2).txt") << false << 2
                                 << QByteArray("a (3).txt");
        // Brackets without a number are part of the name and are kept.
        QTest::newRow("not a number")
            << QByteArray("a (x).txt") << false << 2 << QByteArray("a (x) (2).txt");
        QTest::newRow("cyrillic") << QByteArray("Отчёт.doc") << false << 2
                                  << QByteArray("Отчёт (2).doc");
        QTest::newRow("not utf-8")
            << QByteArray("\xcf\xf0\xe8.txt") << false << 2 << QByteArray("\xcf\xf0\xe8 (2).txt");
    }
    void numbered() {
        QFETCH(QByteArray, name);
        QFETCH(bool, folder);
        QFETCH(int, n);
        QFETCH(QByteArray, expected);
        QCOMPARE(shell::numberedName(name, n, folder), expected);
    }

    void numberedFitsAName() {
        // 200 letters of one byte, 30 of two and ".txt" make 264 bytes, over the 255 a Linux file
        // name may have. The ending " (12).txt" takes 9, which leaves 246 for the stem, so the cut
        // falls among the two-byte letters.
        const QByteArray longName = QByteArray(200, 'a') + QByteArray("ж").repeated(30) + ".txt";
        const QByteArray out = shell::numberedName(longName, 12, false);
        QVERIFY(out.size() <= 255);
        QVERIFY(out.endsWith(" (12).txt"));
        // Half a character would decode to the replacement character and come back as other bytes.
        QVERIFY(QString::fromUtf8(out).toUtf8() == out); // no character cut in half
    }

    void freeNameSkipsTaken() {
        const QByteArray dir = fx::freshFolder("free");
        // With nothing in the way the name is returned as it is, without a number.
        QCOMPARE(shell::freeName(dir, "a.txt", false), QByteArray("a.txt"));
        fx::makeFile(dir + "/a.txt");
        fx::makeFile(dir + "/a (2).txt");
        // A check that follows the link would find nothing and call the name free.
        QVERIFY(fx::makeLink("/nonexistent", dir + "/a (3).txt")); // dangling counts
        // "a.txt", "a (2).txt" and "a (3).txt" are taken, so 4 is the first free number.
        QCOMPARE(shell::freeName(dir, "a.txt", false), QByteArray("a (4).txt"));
    }

    void uriRoundTrip_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("uri");
        QTest::newRow("plain") << QByteArray("/home/u/a.txt") << QByteArray("file:///home/u/a.txt");
        // Left as they are, "#" and "?" would end the path in a URI and "%" would start an escape.
        QTest::newRow("space hash percent")
            << QByteArray("/t/a b#c%d?.txt") << QByteArray("file:///t/a%20b%23c%25d%3F.txt");
        QTest::newRow("cyrillic") << QByteArray("/t/ж") << QByteArray("file:///t/%D0%B6");
        // Bytes are escaped one by one without being decoded first, so a name in any encoding
        // returns unchanged.
        QTest::newRow("invalid utf-8")
            << QByteArray("/t/\xff\xfe\x01") << QByteArray("file:///t/%FF%FE%01");
        // The clipboard lists hold one URI to a line; a raw newline would split this path in two.
        QTest::newRow("newline") << QByteArray("/t/a\nb") << QByteArray("file:///t/a%0Ab");
    }
    void uriRoundTrip() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, uri);
        QCOMPARE(shell::pathToUri(path), uri);
        QCOMPARE(shell::uriToPath(uri).value_or("<none>"), path);
    }

    // "localhost" is this machine and is accepted as if no host were given. Another host or scheme
    // names nothing on the local disk, and a path with an escaped zero byte would be cut short
    // there by the system calls.
    void foreignUris() {
        QCOMPARE(shell::uriToPath("file://localhost/tmp/x").value_or("<none>"),
                 QByteArray("/tmp/x"));
        QVERIFY(!shell::uriToPath("file://server/share/x"));
        QVERIFY(!shell::uriToPath("http://example.org/x"));
        QVERIFY(!shell::uriToPath("file:///a%00b"));
    }

    void writtenFormats() {
        // The bytes are Windows-1251 and invalid as UTF-8, so the formats that keep bytes and the
        // one that shows text must differ.
        const QByteArray odd = "/t/\xcf\xf0\xe8 \xff.txt";
        const auto data = shell::encodeFiles({{"/t/a.txt", odd}, true});
        // Each line of this format ends in CR LF, the last one too.
        QCOMPARE(data->data("text/uri-list"),
                 QByteArray("file:///t/a.txt\r\nfile:///t/%CF%F0%E8%20%FF.txt\r\n"));
        // Here the first line says cut or copy, the separator is a bare newline, and none follows
        // the last URI.
        QCOMPARE(data->data("x-special/gnome-copied-files"),
                 QByteArray("cut\nfile:///t/a.txt\nfile:///t/%CF%F0%E8%20%FF.txt"));
        QCOMPARE(data->data("application/x-kde-cutselection"), QByteArray("1"));
        // The plain text, which the X11 clipboard also serves as UTF8_STRING,
        // is the paths as shown, valid UTF-8; the URIs above keep the bytes.
        QCOMPARE(QString::fromUtf8(data->data("text/plain")),
                 QStringLiteral("/t/a.txt\n/t/При \u044f.txt"));

        const auto copied = shell::encodeFiles({{"/t/a.txt"}, false});
        QCOMPARE(copied->data("x-special/gnome-copied-files"), QByteArray("copy\nfile:///t/a.txt"));
        // For a copy the mark is left out altogether, not set to another value.
        QVERIFY(!copied->hasFormat("application/x-kde-cutselection"));
    }

    // The odd path comes back byte for byte although the plain text holds it re-encoded, so
    // reading has to prefer the formats that carry URIs.
    void readBack() {
        const QByteArray odd = "/t/\xcf\xf0\xe8 \xff.txt";
        for (bool cut : {false, true}) {
            const auto data = shell::encodeFiles({{"/t/a.txt", odd}, cut});
            const shell::ClipboardFiles back = shell::decodeFiles(data.get());
            QCOMPARE(back.cut, cut);
            QCOMPARE(back.paths, (QList<QByteArray>{"/t/a.txt", odd}));
        }
    }

    // What other file managers put there.
    void readForeign_data() {
        // "format" is the one format offered; "kdeCut" adds the separate cut mark beside it, and
        // "cut" is what must come out.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("kdeCut");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("gnome copy")
            << "x-special/gnome-copied-files" << QByteArray("copy\nfile:///t/a%20b") << false
            << false << QByteArray("/t/a b");
        // The newline at the end must not yield a second, empty path.
        QTest::newRow("gnome cut, trailing newline")
            << "x-special/gnome-copied-files" << QByteArray("cut\nfile:///t/x\n") << false << true
            << QByteArray("/t/x");
        // Lines starting with "#" are comments in a URI list and name no file.
        QTest::newRow("uri list") << "text/uri-list" << QByteArray("# comment\r\nfile:///t/y\r\n")
                                  << false << false << QByteArray("/t/y");
        // A URI list cannot say cut or copy itself; the extra format decides.
        QTest::newRow("kde cut") << "text/uri-list" << QByteArray("file:///t/z\r\n") << true << true
                                 << QByteArray("/t/z");
        // An absolute path as plain text counts as a file; the final newline is dropped, the space
        // inside is kept.
        QTest::newRow("plain path")
            << "text/plain" << QByteArray("/t/p q\n") << false << false << QByteArray("/t/p q");
    }
    void readForeign() {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QFETCH(bool, kdeCut);
        QFETCH(bool, cut);
        QFETCH(QByteArray, path);
        ForeignData data;
        data.setData(format, payload);
        if (kdeCut) data.setData("application/x-kde-cutselection", "1");
        const shell::ClipboardFiles files = shell::decodeFiles(&data);
        QCOMPARE(files.cut, cut);
        QCOMPARE(files.paths, QList<QByteArray>{path});
    }

    // The counterpart of the "plain path" row above: text that is no absolute path must not offer
    // a paste.
    void plainTextIsNotFiles() {
        ForeignData data;
        data.setText("hello world");
        QVERIFY(shell::decodeFiles(&data).paths.isEmpty());
    }

    void renameRefused_data() {
        // Names that cannot be a single entry of a folder give EINVAL, names already in use give
        // EEXIST.
        QTest::addColumn<QByteArray>("newName");
        QTest::addColumn<int>("error");
        QTest::newRow("empty") << QByteArray() << EINVAL;
        QTest::newRow("dot") << QByteArray(".") << EINVAL;
        QTest::newRow("dot dot") << QByteArray("..") << EINVAL;
        QTest::newRow("slash") << QByteArray("a/b") << EINVAL;
        // The length is given because the literal would otherwise end at the zero byte and become
        // "a", a valid and free name.
        QTest::newRow("nul") << QByteArray("a\0b", 3) << EINVAL;
        // One byte over the limit of 255.
        QTest::newRow("too long") << QByteArray(256, 'x') << EINVAL;
        // The system's plain rename replaces an existing file without a word, so the refusal has
        // to come before it.
        QTest::newRow("taken file") << QByteArray("other.txt") << EEXIST;
        QTest::newRow("taken folder") << QByteArray("sub") << EEXIST;
        // The link leads nowhere but still holds the name, and a rename onto it would replace it.
        QTest::newRow("taken dangling link") << QByteArray("dangling") << EEXIST;
    }
    void renameRefused() {
        QFETCH(QByteArray, newName);
        QFETCH(int, error);
        const QByteArray dir = fx::freshFolder("rename");
        fx::makeFile(dir + "/a.txt", "A");
        fx::makeFile(dir + "/other.txt", "O");
        fx::makeFolder(dir + "/sub");
        QVERIFY(fx::makeLink("/nonexistent", dir + "/dangling"));
        const shell::RenameOutcome r = shell::renameItem(dir + "/a.txt", newName);
        QVERIFY(!r);
        QCOMPARE(r.error, error);
        // A refusal must leave everything as it was: the item keeps its name and content, and so
        // does what stood in the way.
        QCOMPARE(fx::content(dir + "/a.txt"), QByteArray("A"));
        QCOMPARE(fx::content(dir + "/other.txt"), QByteArray("O"));
        QVERIFY(fx::isFolder(dir + "/sub"));
    }

    void renameApplies() {
        const QByteArray dir = fx::freshFolder("rename-ok");
        fx::makeFile(dir + "/a.txt", "A");
        fx::makeFolder(dir + "/f");
        const QByteArray odd = "\xcf\xf0\xe8 b.txt";
        shell::RenameOutcome r = shell::renameItem(dir + "/a.txt", odd);
        QVERIFY(r);
        // The new path is made of the given bytes, with no conversion to text on the way.
        QCOMPARE(r.newPath, dir + "/" + odd);
        QCOMPARE(fx::content(dir + "/" + odd), QByteArray("A"));
        QVERIFY(!fx::exists(dir + "/a.txt"));
        r = shell::renameItem(dir + "/f", "g");
        QVERIFY(r);
        QVERIFY(fx::isFolder(dir + "/g"));
        // The name is taken, but by the item itself, so this must not end as EEXIST.
        QVERIFY(shell::renameItem(dir + "/g", "g")); // the same name: nothing to do
        QVERIFY(fx::isFolder(dir + "/g"));
    }

    // "Новая папка", then " (2)", " (3)" past whatever takes a name, a file
    // or a dangling link too; a folder that is not there says why.
    void newFolderTakesTheFirstFreeName() {
        const QByteArray dir = fx::freshFolder("new-folders");
        const QByteArray base = QByteArrayLiteral("Новая папка");
        shell::NewFolderOutcome made = shell::makeNewFolder(dir);
        QVERIFY(made);
        QCOMPARE(made.path, dir + "/" + base);
        QVERIFY(fx::isFolder(made.path));
        fx::makeFile(dir + "/" + base + " (2)", "kept");
        fx::makeLink(dir + "/nowhere", dir + "/" + base + " (3)");
        made = shell::makeNewFolder(dir);
        QCOMPARE(made.path, dir + "/" + base + " (4)");
        QVERIFY(fx::isFolder(made.path));
        QCOMPARE(fx::content(dir + "/" + base + " (2)"), QByteArray("kept"));
        // The four are the two new folders, the file and the link; had a folder been made through
        // the link, "nowhere" would be a fifth.
        QCOMPARE(fx::entries(dir).size(), 4);

        made = shell::makeNewFolder(dir + "/gone");
        QVERIFY(!made);
        // On failure no path is given, so a caller cannot go on to select or rename something that
        // does not exist.
        QVERIFY(made.path.isEmpty());
        QCOMPARE(made.message, QStringLiteral("Не удалось создать папку в «gone»: файл не найден"));
    }

    void renameText() {
        QCOMPARE(shell::renameFailedText(QStringLiteral("b.txt")),
                 QStringLiteral("Rename to b.txt failed"));
    }
};

FX_TEST_MAIN(TestNames, QCoreApplication)
#include "tst_names.moc"
