// Types of files whose names say nothing, from their first bytes.
#include "shell/contenttypes.h"
#include "tests/common/home.h"

#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

// Each slot builds its own scratch folder, so no slot depends on files that another one left.
class TestContentTypes : public QObject {
    Q_OBJECT
private slots:
    void byContent_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mime");
        // The length 16 must be given because the header holds zero bytes: 8 of signature, 4 of
        // chunk length, 4 of IHDR. Built without a length, the array would end at the first zero,
        // after 8 bytes.
        QTest::newRow("a picture")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "image/png";
        QTest::newRow("a script") << QByteArray("#!/bin/sh\necho hello\n")
                                  << "application/x-shellscript";
        QTest::newRow("plain text") << QByteArray("Привет, это заметка.\n") << "text/plain";
        QTest::newRow("an archive")
            << QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) << "application/zip";
        QTest::newRow("a document")
            << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") << "application/pdf";
        QTest::newRow("empty") << QByteArray() << "application/x-zerosize";
        QTest::newRow("binary noise")
            << QByteArray("\x01\x02\x03\x00\xff\xfe", 6) << "application/octet-stream";
    }
    void byContent() {
        QFETCH(QByteArray, content);
        QFETCH(QString, mime);
        fx::Scratch tmp;
        const QByteArray path = tmp.path() + "/no extension";
        QVERIFY(fx::makeFile(path, content));
        // Looking leaves the access time.
        struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        // Both times go back to 1000000000, far behind the change time, so even a relatime mount
        // would move the access time on an ordinary read.
        QVERIFY(::utimensat(AT_FDCWD, path.constData(), old, 0) == 0);
        QCOMPARE(shell::mimeByContent(path), mime);
        struct stat st;
        QVERIFY(::stat(path.constData(), &st) == 0);
        QCOMPARE(qint64(st.st_atim.tv_sec), qint64(1000000000));
    }

    // What is not a regular file is not opened for reading: a pipe would
    // never answer.
    void notRegularFiles() {
        fx::Scratch tmp;
        const QByteArray fifo = tmp.path() + "/pipe";
        // The pipe has no writer, so a blocking open for reading would hang here instead of
        // failing.
        QVERIFY(::mkfifo(fifo.constData(), 0644) == 0);
        QCOMPARE(shell::mimeByContent(fifo), QString());
        QCOMPARE(shell::mimeByContent(tmp.path()), QString());
        QCOMPARE(shell::mimeByContent(tmp.path() + "/missing"), QString());
    }

    void answeredOffTheCallersThread() {
        fx::Scratch tmp;
        QVERIFY(fx::makeFile(tmp.path() + "/photo", QByteArray("\x89PNG\r\n\x1a\n", 8)));
        shell::ContentTyper typer;
        // The spy has to listen before the question is asked. wait() counts only signals that
        // arrive while it runs the event loop, so an answer emitted inside ask() itself would fail
        // the test after 5 seconds.
        QSignalSpy typed(&typer, &shell::ContentTyper::typed);
        typer.ask(tmp.path() + "/photo");
        QVERIFY(typed.wait(5000));
        QCOMPARE(typed.first().at(0).toByteArray(), tmp.path() + "/photo");
        QCOMPARE(typed.first().at(1).toString(), QStringLiteral("image/png"));
    }
};

QTEST_GUILESS_MAIN(TestContentTypes)
#include "tst_contenttypes.moc"
