/*
 * Checks how raw path bytes become text for display, and how paths are split and joined while they
 * stay raw bytes. Each _data slot fills a table, and the slot of the same name runs once for each
 * row. Decoding is one way: the UTF-8 and the Windows-1251 bytes of "Отчёт.txt" give the same
 * text. That is why the path functions are compared as QByteArray and only decodeName yields a
 * QString.
 */
#include "shell/paths.h"

#include <QTest>

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void decodeName_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("display");
        QTest::newRow("ascii") << QByteArray("report.txt") << QStringLiteral("report.txt");
        QTest::newRow("utf-8 cyrillic") << QByteArray("Отчёт.txt") << QStringLiteral("Отчёт.txt");
        QTest::newRow("windows-1251")
            << QByteArray("\xce\xf2\xf7\xb8\xf2.txt") << QStringLiteral("Отчёт.txt");
        // One invalid byte moves the whole name to Windows-1251. The ASCII part reads the same in
        // both, and ff fe become "яю".
        QTest::newRow("invalid utf-8 read as 1251")
            << QByteArray("bad\xff\xfe") << QStringLiteral("badяю");
        QTest::newRow("outside the BMP")
            << QByteArray("\xf0\x9f\x93\x81 docs") << QString::fromUtf8("\xf0\x9f\x93\x81 docs");
        // The literal is split because "a" is a hex digit: written in one piece, it would be read
        // as part of the escape \xbf.
        QTest::newRow("byte order mark at the start dropped, later kept")
            << QByteArray("\xef\xbb\xbf"
                          "a"
                          "\xef\xbb\xbf")
            << QStringLiteral("a\ufeff");
        // These bytes would encode a surrogate, U+D800, which valid UTF-8 may not contain. As
        // Windows-1251 they are "н", a no-break space and "Ђ"; the Y only holds the place of the
        // space, which could not be seen in the source.
        QTest::newRow("encoded surrogate read as 1251")
            << QByteArray("\xed\xa0\x80") << QStringLiteral("нYЂ").replace('Y', QChar(0xa0));
        // d0 opens a two-byte sequence that never ends, so the name is not UTF-8 and the byte is
        // read as "Р".
        QTest::newRow("truncated utf-8 sequence") << QByteArray("\xd0") << QStringLiteral("Р");
        // A control character is shown as the picture at U+2400 plus its code: newline 0a gives
        // U+240A, tab 09 gives U+2409. The shown name thus stays on one line.
        QTest::newRow("newline shown as a symbol")
            << QByteArray("line\nbreak") << QStringLiteral("line\u240abreak");
        QTest::newRow("tab and escape")
            << QByteArray("a\tb\x1b") << QStringLiteral("a\u2409b\u241b");
        QTest::newRow("punctuation kept")
            << QByteArray("-rf &a\\b:c") << QStringLiteral("-rf &a\\b:c");
        QTest::newRow("path") << QByteArray("/home/\xcf\xe0\xef\xea\xe0")
                              << QStringLiteral("/home/Папка");
    }
    void decodeName() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, display);
        QCOMPARE(shell::decodeName(bytes), display);
    }

    void pathParts_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("parent");
        QTest::newRow("file") << QByteArray("/home/u/a.txt") << QByteArray("a.txt")
                              << QByteArray("/home/u");
        QTest::newRow("top level") << QByteArray("/usr") << QByteArray("usr") << QByteArray("/");
        // The root has neither name nor parent, and the empty parent tells a walk upwards where to
        // stop.
        QTest::newRow("root") << QByteArray("/") << QByteArray() << QByteArray();
        // Slashes at the end do not count: the name is "b", not empty.
        QTest::newRow("trailing slash")
            << QByteArray("/a/b/") << QByteArray("b") << QByteArray("/a");
        QTest::newRow("doubled slash")
            << QByteArray("/a//b") << QByteArray("b") << QByteArray("/a");
        QTest::newRow("backslash and colon are ordinary")
            << QByteArray("/x/C:\\dir\\f") << QByteArray("C:\\dir\\f") << QByteArray("/x");
        QTest::newRow("non-utf-8 bytes")
            << QByteArray("/d\xff/n\xfe") << QByteArray("n\xfe") << QByteArray("/d\xff");
        QTest::newRow("newline") << QByteArray("/d/a\nb") << QByteArray("a\nb") << QByteArray("/d");
        // A name without a slash has no parent, which also comes back as an empty array and not as
        // ".".
        QTest::newRow("relative") << QByteArray("plain") << QByteArray("plain") << QByteArray();
    }
    void pathParts() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, parent);
        QCOMPARE(shell::fileName(path), name);
        QCOMPARE(shell::parentPath(path), parent);
    }

    void joinPath_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("joined");
        QTest::newRow("plain") << QByteArray("/a") << QByteArray("b") << QByteArray("/a/b");
        // The root already ends in a slash, so no second one is added.
        QTest::newRow("root") << QByteArray("/") << QByteArray("b") << QByteArray("/b");
        QTest::newRow("trailing slash")
            << QByteArray("/a/") << QByteArray("b") << QByteArray("/a/b");
        QTest::newRow("odd bytes")
            << QByteArray("/\xff") << QByteArray("-\n&") << QByteArray("/\xff/-\n&");
    }
    void joinPath() {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, joined);
        QCOMPARE(shell::joinPath(folder, name), joined);
        // Splitting the joined path must give the name back, whatever bytes it holds.
        QCOMPARE(shell::fileName(joined), name);
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
