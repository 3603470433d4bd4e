/*
 * Runs the artwork generator into a temporary folder and compares what it drew with the artwork
 * kept in the assets folder. The sorted name lists are compared first, so a missing or extra
 * picture fails before contents are looked at. PNG files are then compared as decoded images with
 * their texts, and the other kinds byte for byte.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList artwork(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"),
                                   QStringLiteral("*.ico"), QStringLiteral("*.svg")},
                                  QDir::Files, QDir::Name);
}

} // namespace

class TestAssetsReproducible : public QObject {
    Q_OBJECT
private slots:
    void generatorDrawsTheCommittedArtwork();
};

void TestAssetsReproducible::generatorDrawsTheCommittedArtwork() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess gen;
    gen.start(QStringLiteral(TV_ASSETGEN), {out.path()});
    QVERIFY(gen.waitForFinished(120000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(gen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gen.exitCode(), 0);

    const QString committed = QStringLiteral(TV_ASSETS_DIR);
    const QStringList files = artwork(out.path());
    QCOMPARE(artwork(committed), files);
    QVERIFY(files.contains(QStringLiteral("background.jpg")));
    for (const QString& name : files) {
        const QString fresh = out.filePath(name), kept = QDir(committed).filePath(name);
        if (name.endsWith(QLatin1String(".png"))) {
            // PNG bytes depend on zlib; the pixels and the frame counts must not.
            const QImage a(fresh), b(kept);
            // Two null images compare equal, so a PNG that cannot be read must be refused
            // separately.
            QVERIFY2(!a.isNull() && a == b, qPrintable(name));
            QCOMPARE(a.text(), b.text());
        } else {
            QVERIFY2(bytes(fresh) == bytes(kept), qPrintable(name));
        }
    }
}

QTEST_GUILESS_MAIN(TestAssetsReproducible)
#include "tst_assets_reproducible.moc"
