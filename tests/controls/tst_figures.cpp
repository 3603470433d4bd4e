// What a progress window tells of a copy or move: the line of figures, and
// when it shows its parts, driven by counts at made-up times.
#include "controls/progressfigures.h"
#include "look/styles.h"

#include <QFontMetrics>
#include <QtTest>

#include <cmath>

using namespace controls;

using figures::Counts;
Q_DECLARE_METATYPE(figures::Counts)

namespace {

constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;

Counts file(std::uint64_t done, std::uint64_t total) {
    return {done, total, 0, 1};
}

// The core reports a steady pace of `perSecond` bytes every 200 ms; the
// window looks every 250 ms and finds the last report.
qint64 lastReport(qint64 now) {
    return now / 200 * 200;
}
Counts atPace(qint64 now, std::uint64_t perSecond, std::uint64_t total) {
    const std::uint64_t done = perSecond * std::uint64_t(lastReport(now)) / 1000;
    return file(std::min(done, total), total);
}

} // namespace

class TestFigures : public QObject {
    Q_OBJECT
private slots:
    void line_data() {
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<QString>("line");
        const QString nbsp(QChar(0x00a0));
        QTest::newRow("a file, time known")
            << file(GiB * 12 / 10, 3 * GiB) << 42 << "1,2 ГБ из 3,0 ГБ · осталось 0:42";
        QTest::newRow("a file, time not yet known")
            << file(GiB * 12 / 10, 3 * GiB) << -1 << "1,2 ГБ из 3,0 ГБ";
        QTest::newRow("rounded to one decimal")
            << file(GiB * 126 / 100, GiB * 299 / 100) << 65 << "1,3 ГБ из 3,0 ГБ · осталось 1:05";
        QTest::newRow("three digits, no decimal")
            << file(900 * MiB, 153 * GiB + 400 * MiB) << 600 << "900 МБ из 153 ГБ · осталось 10:00";
        QTest::newRow("bytes") << file(512, 1000) << 0 << "512 байт из 1000 байт · осталось 0:00";
        QTest::newRow("hours") << file(1, 2 * MiB) << 3723 << "1 байт из 2,0 МБ · осталось 1:02:03";
        QTest::newRow("a folder") << Counts{GiB * 12 / 10, 3 * GiB, 318, 2040} << 42
                                  << "318 из 2" + nbsp +
                                         "040 объектов · 1,2 ГБ из 3,0 ГБ · осталось 0:42";
        QTest::newRow("a folder of 21")
            << Counts{10 * KiB, 20 * KiB, 5, 21} << -1 << "5 из 21 объекта · 10,0 КБ из 20,0 КБ";
        QTest::newRow("a folder of 11")
            << Counts{10 * KiB, 20 * KiB, 5, 11} << -1 << "5 из 11 объектов · 10,0 КБ из 20,0 КБ";
        QTest::newRow("a folder of empty files")
            << Counts{0, 0, 3, 10} << 5 << "3 из 10 объектов · осталось 0:05";
        QTest::newRow("one item without bytes (a removal)")
            << Counts{0, 0, 0, 1} << -1 << "0 из 1 объекта";
    }
    void line() {
        QFETCH(Counts, counts);
        QFETCH(int, secondsLeft);
        QFETCH(QString, line);
        QCOMPARE(figures::text(counts, secondsLeft), line);
    }

    // Where the whole line is too wide it gets shorter step by step, and is
    // cut off only when nothing else helps.
    void shortensToFit() {
        const QFontMetrics fm(look::font(look::TextStyle::Body));
        const Counts folder{GiB * 12 / 10, 3 * GiB, 318, 2040};
        const QString n = QStringLiteral("318 из 2") + QChar(0x00a0) + QStringLiteral("040");
        const QStringList forms = {
            n + " объектов · 1,2 ГБ из 3,0 ГБ · осталось 0:42",
            n + " объектов · 1,2 из 3,0 ГБ · осталось 0:42",
            n + " объектов · 1,2 из 3,0 ГБ · 0:42",
            n + " · 1,2 из 3,0 ГБ · 0:42",
        };
        for (const QString& form : forms)
            QCOMPARE(figures::text(folder, 42, fm, fm.horizontalAdvance(form)), form);
        const QString cut = figures::text(folder, 42, fm, fm.horizontalAdvance(forms.last()) - 1);
        QVERIFY2(cut.endsWith(QChar(0x2026)), qPrintable(cut));
        // Different units stay written out.
        const Counts mixed{900 * MiB, 3 * GiB, 2, 3};
        QCOMPARE(figures::text(mixed, -1, fm, fm.horizontalAdvance("2 из 3 · 900 МБ из 3,0 ГБ")),
                 "2 из 3 · 900 МБ из 3,0 ГБ");
    }

    // Half a second of nothing; then the figures, without the time; the time
    // from one second on.
    void showsNothingAtFirst() {
        figures::Estimate e;
        e.start(1000);
        QVERIFY(!e.shown(1600)); // no counts yet
        e.update(file(MiB, 100 * MiB), 1250, 1250);
        QVERIFY(!e.shown(1250));
        e.update(file(2 * MiB, 100 * MiB), 1500, 1500);
        QVERIFY(e.shown(1500));
        QCOMPARE(e.permille(), 20);
        QCOMPARE(e.secondsLeft(), -1);
        e.update(file(4 * MiB, 100 * MiB), 2000, 2000);
        QVERIFY(e.secondsLeft() > 0);
    }

    // At a steady pace the time left is right and counts down with the clock.
    void steadyPaceCountsDown() {
        const std::uint64_t total = 10 * GiB, pace = 100 * MiB;
        figures::Estimate e;
        e.start(0);
        int last = INT_MAX;
        for (qint64 now = 250; now <= 20000; now += 250) {
            e.update(atPace(now, pace, total), lastReport(now), now);
            if (now < 1000) continue;
            const double truth = double(total) / pace - double(now) / 1000;
            QVERIFY2(std::abs(e.secondsLeft() - truth) <= 1.5,
                     qPrintable(QStringLiteral("%1 s left at %2 ms, truly %3")
                                    .arg(e.secondsLeft())
                                    .arg(now)
                                    .arg(truth)));
            QVERIFY(e.secondsLeft() <= last);
            last = e.secondsLeft();
        }
    }

    // When the pace halves the time left grows steadily, without a jump, and
    // comes to the new truth within some seconds.
    void paceChangeWithoutJumps() {
        const std::uint64_t total = 4 * GiB;
        figures::Estimate e;
        e.start(0);
        std::uint64_t done = 0;
        int before = -1;
        qint64 now = 0;
        for (now = 250; now <= 30000; now += 250) {
            done += (now <= 10000 ? 100 : 50) * MiB / 4;
            e.update(file(done, total), now, now);
            const int left = e.secondsLeft();
            if (before >= 0)
                QVERIFY2(
                    std::abs(left - before) <= 6,
                    qPrintable(QStringLiteral("%1 → %2 at %3 ms").arg(before).arg(left).arg(now)));
            before = left;
        }
        const double truth = double(total - done) / (50 * MiB);
        QVERIFY2(std::abs(before - truth) <= truth * 0.1,
                 qPrintable(QStringLiteral("%1 s left, truly %2").arg(before).arg(truth)));
    }

    // While nothing moves the time left is not known; it comes back with the work.
    void stallHidesTheTime() {
        const std::uint64_t total = GiB;
        figures::Estimate e;
        e.start(0);
        qint64 now = 0;
        for (now = 250; now <= 3000; now += 250)
            e.update(atPace(now, 50 * MiB, total), lastReport(now), now);
        QVERIFY(e.secondsLeft() > 0);
        const Counts stuck = atPace(now, 50 * MiB, total);
        const qint64 stuckAt = lastReport(now);
        for (; now <= 7000; now += 250)
            e.update(stuck, stuckAt, now);
        QCOMPARE(e.secondsLeft(), -1);
        QVERIFY(e.shown(now));
        e.update({stuck.bytesDone + 20 * MiB, total, 0, 1}, now + 250, now + 250);
        QVERIFY(e.secondsLeft() > 0);
    }

    // Done: the bar full and no time left; a folder of empty files goes by its items.
    void endsAtTheTotals() {
        figures::Estimate e;
        e.start(0);
        e.update({0, 0, 5, 20}, 600, 600);
        QCOMPARE(e.permille(), 250);
        e.update({0, 0, 20, 20}, 1200, 1200);
        QCOMPARE(e.permille(), 1000);
        QCOMPARE(e.secondsLeft(), 0);
    }
};

QTEST_MAIN(TestFigures)
#include "tst_figures.moc"
