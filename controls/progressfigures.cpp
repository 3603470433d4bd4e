#include "controls/progressfigures.h"

#include "shell/columns.h"

#include <QFontMetrics>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace controls {

namespace figures {

namespace {

constexpr qint64 QuietMs = 500;   // an operation shorter than this shows nothing
constexpr qint64 SettleMs = 1000; // before this the pace says too little
constexpr qint64 PaceMs = 3000;   // the pace is that of this last stretch
constexpr qint64 StallMs = 1500;  // no change for this long: the pace is not known
constexpr double FollowMs = 2000; // the time shown follows the estimate this slowly

struct Form {
    bool oneUnit = false;
    bool timeWord = true;
    bool itemsWord = true;
};

QString itemsPart(const Counts& c, bool word) {
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QString s = ru.toString(qulonglong(c.itemsDone)) + QStringLiteral(" из ") +
                      ru.toString(qulonglong(c.itemsTotal));
    if (!word) return s;
    // Files, links and folders alike; after "из" the genitive: "из 21 объекта",
    // "из 2 040 объектов".
    const std::uint64_t n = c.itemsTotal;
    return s + (n % 10 == 1 && n % 100 != 11 ? QStringLiteral(" объекта")
                                             : QStringLiteral(" объектов"));
}

QString sizesPart(const Counts& c, bool oneUnit) {
    const QString done = shell::formatSize(qint64(c.bytesDone));
    const QString total = shell::formatSize(qint64(c.bytesTotal));
    const qsizetype d = done.lastIndexOf(QLatin1Char(' '));
    if (oneUnit && done.mid(d) == total.mid(total.lastIndexOf(QLatin1Char(' '))))
        return done.left(d) + QStringLiteral(" из ") + total;
    return done + QStringLiteral(" из ") + total;
}

QString compose(const Counts& c, int secondsLeft, Form form) {
    QStringList parts;
    // Items for several, or where there are no bytes to tell (a removal).
    if (c.itemsTotal > 1 || c.bytesTotal == 0) parts << itemsPart(c, form.itemsWord);
    if (c.bytesTotal > 0) parts << sizesPart(c, form.oneUnit);
    if (secondsLeft >= 0)
        parts << (form.timeWord ? QStringLiteral("осталось ") : QString()) +
                     durationText(secondsLeft);
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QString durationText(int seconds) {
    seconds = std::max(0, seconds);
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const QString mmss = QStringLiteral("%1:%2")
                             .arg(m, h > 0 ? 2 : 1, 10, QLatin1Char('0'))
                             .arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + mmss : mmss;
}

QString text(const Counts& counts, int secondsLeft) {
    return compose(counts, secondsLeft, {});
}

QString text(const Counts& counts, int secondsLeft, const QFontMetrics& metrics, int width) {
    QString line;
    for (Form form :
         {Form{}, Form{true, true, true}, Form{true, false, true}, Form{true, false, false}}) {
        line = compose(counts, secondsLeft, form);
        if (metrics.horizontalAdvance(line) <= width) return line;
    }
    return metrics.elidedText(line, Qt::ElideRight, width);
}

void Estimate::start(qint64 now) {
    *this = Estimate();
    started_ = lastUpdate_ = now;
    samples_.push_back({now, 0});
}

double Estimate::fraction() const {
    const Counts& c = counts_;
    if (c.bytesTotal > 0) return std::min(1.0, double(c.bytesDone) / double(c.bytesTotal));
    if (c.itemsTotal > 0) return std::min(1.0, double(c.itemsDone) / double(c.itemsTotal));
    return 0;
}

void Estimate::update(const Counts& counts, qint64 countedAt, qint64 now) {
    const qint64 step = std::max<qint64>(0, now - lastUpdate_);
    lastUpdate_ = now;
    counts_ = counts;
    haveCounts_ = true;
    const double done = fraction();
    if (done > samples_.back().done) samples_.push_back({countedAt, done});
    // Keep the last sample from before the stretch: the pace runs from there.
    while (samples_.size() >= 2 && samples_[1].at <= now - PaceMs)
        samples_.pop_front();
    if (done >= 1) {
        left_ = 0;
        return;
    }
    const Sample& from = samples_.front();
    const Sample& to = samples_.back();
    const bool moving = to.at > from.at && now - to.at < StallMs;
    if (now - started_ < SettleMs || !moving) {
        left_ = -1;
        return;
    }
    const double pace = (to.done - from.done) / double(to.at - from.at);
    const double estimate = (1 - done) / pace / 1000;
    if (left_ < 0) {
        left_ = estimate;
        return;
    }
    // Count down with the clock, and drift towards the estimate, so that a
    // change of pace shows as a steady change rather than a jump.
    left_ = std::max(0.0, left_ - double(step) / 1000);
    left_ += (estimate - left_) * (1 - std::exp(-double(step) / FollowMs));
}

bool Estimate::shown(qint64 now) const {
    return haveCounts_ && now - started_ >= QuietMs;
}

int Estimate::permille() const {
    return int(fraction() * 1000);
}

int Estimate::secondsLeft() const {
    return left_ < 0 ? -1 : int(std::ceil(left_));
}

qint64 Latest::now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Latest::post(const Counts& counts) {
    const qint64 at = now();
    std::lock_guard lock(mutex_);
    counts_ = counts;
    at_ = at;
    posted_ = true;
}

bool Latest::get(Counts& counts, qint64& at) const {
    std::lock_guard lock(mutex_);
    if (posted_) {
        counts = counts_;
        at = at_;
    }
    return posted_;
}

} // namespace figures

} // namespace controls
