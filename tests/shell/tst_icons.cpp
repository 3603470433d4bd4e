/*
 * Checks which icon and type name a file gets from its name, and that the standard icons can be
 * drawn. The theme name is shared by the whole process: it is cleared before the first test, and
 * later tests expect breeze to be in use after an icon has been asked for. Tests that depend on
 * that theme are skipped, or check less, where it is not installed. Expected names and
 * descriptions come from Qt's own MIME database, so they follow its version and language.
 */
#include "shell/icons.h"
#include "shell/paths.h"
#include "tests/common/home.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTest>

namespace {

// Looks for the theme's index file in the shared data folders. locate() gives an empty string when
// none of them has it.
bool breezeInstalled() {
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("icons/breeze/index.theme"))
                .isEmpty();
}

} // namespace

class TestIcons : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // As on a bare window manager: no desktop has chosen a theme.
        QIcon::setThemeName(QString());
    }

    void fullThemeChosen() {
        if (!breezeInstalled()) QSKIP("breeze icon theme is not installed");
        // The icon is asked for before the theme name is read, because the theme is expected to be
        // settled by that request.
        QVERIFY(!shell::Icons::forFile(QStringLiteral("a.txt")).isNull());
        QCOMPARE(QIcon::themeName(), QStringLiteral("breeze"));
    }

    void iconByType_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("text") << "notes.txt"
                              << "text/plain";
        // The capital extension checks that case does not matter, and backup.tar.gz below that the
        // longer ending wins over plain .gz.
        QTest::newRow("picture") << "photo.PNG"
                                 << "image/png";
        QTest::newRow("archive") << "backup.tar.gz"
                                 << "application/x-compressed-tar";
        QTest::newRow("pdf") << "Отчёт.pdf"
                             << "application/pdf";
        QTest::newRow("no extension") << "LICENSE-x"
                                      << "application/octet-stream";
    }
    void iconByType() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        if (!breezeInstalled()) QSKIP("breeze icon theme is not installed");
        const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
        const QIcon icon = shell::Icons::forFile(name);
        QVERIFY(!icon.isNull());
        // An icon can be non-null and still have nothing to draw, so a real 16 by 16 picture is
        // requested as well.
        QVERIFY(!icon.pixmap(16, 16).isNull());
        // These types all have their own icon in the full theme; an empty name
        // would mean the drawn last resort (e.g. no SVG support for the theme).
        QVERIFY2(QIcon::hasThemeIcon(mime.iconName()), qPrintable(mime.iconName()));
        QCOMPARE(icon.name(), mime.iconName());
        QCOMPARE(shell::Icons::typeName(name), mime.comment());
        // Asked again, the same (cached) icon.
        QCOMPARE(shell::Icons::forFile(name).cacheKey(), icon.cacheKey());
    }

    // The type comes from the name alone: a PNG called .txt is text.
    void contentNotRead() {
        fx::Scratch tmp;
        const QByteArray path = shell::joinPath(tmp.path(), "fake.txt");
        // The explicit length keeps the zero bytes inside the header.
        QVERIFY(fx::makeFile(path, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        QMimeDatabase db;
        QCOMPARE(shell::Icons::typeName(QStringLiteral("fake.txt")),
                 db.mimeTypeForName("text/plain").comment());
    }

    void standardIcons() {
        using shell::Icons;
        for (Icons::Standard s : {Icons::Folder, Icons::OpenFolder, Icons::Desktop, Icons::Computer,
                                  Icons::Home, Icons::Drive}) {
            const QIcon icon = Icons::standard(s);
            QVERIFY(!icon.isNull());
            QVERIFY(!icon.pixmap(16, 16).isNull());
        }
        if (breezeInstalled()) {
            // Exact names are compared only with breeze present. Without it an icon just has to
            // exist and be drawable.
            QCOMPARE(Icons::standard(Icons::Folder).name(), QStringLiteral("folder"));
            QCOMPARE(Icons::standard(Icons::Computer).name(), QStringLiteral("computer"));
        }
    }

    void brokenLinkIcon() {
        const QIcon broken = shell::Icons::forFile(QStringLiteral("x.txt"), true);
        QVERIFY(!broken.isNull());
        // Different cache keys show that the broken variant is not answered with the icon kept for
        // the same name unbroken.
        QVERIFY(broken.cacheKey() != shell::Icons::forFile(QStringLiteral("x.txt")).cacheKey());
    }
};

// Drawing pixmaps needs a GUI application, so the guiless main would not do here.
QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
