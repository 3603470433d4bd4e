#pragma once
// The figures a progress window shows of a running copy or move: how much is
// done of how much there is, and the time left once the pace is known. No
// widgets: the window shows what these give.
#include <QString>

#include <cstdint>
#include <deque>
#include <mutex>

class QFontMetrics;

namespace controls {

namespace figures {

struct Counts {
    std::uint64_t bytesDone = 0, bytesTotal = 0;
    // Files, links and folders: a folder counts all it holds and itself.
    std::uint64_t itemsDone = 0, itemsTotal = 0;
    bool operator==(const Counts&) const = default;
};

// "0:42", "12:05", "1:02:03".
QString durationText(int seconds);

// The line: "1,2 ГБ из 3,0 ГБ · осталось 0:42", for a folder or several
// items first "318 из 2 040 объектов · ". A negative `secondsLeft` leaves the time out.
QString text(const Counts& counts, int secondsLeft);
// The same in the widest of its shorter forms that fits `width` pixels: one
// unit for both sizes ("1,2 из 3,0 ГБ"), the time without "осталось", the
// count without "файлов", at last cut off.
QString text(const Counts& counts, int secondsLeft, const QFontMetrics& metrics, int width);

// When the figures show, how far the work is and the time left, from the
// counts as they come. Times are milliseconds on one steady clock.
class Estimate {
public:
    void start(qint64 now);
    // The latest counts, made at `countedAt`, given a few times a second,
    // changed or not; one operation's, however many items it has.
    void update(const Counts& counts, qint64 countedAt, qint64 now);

    // Nothing is shown of an operation that ends within half a second, nor
    // before the first counts.
    bool shown(qint64 now) const;
    const Counts& counts() const { return counts_; }
    int permille() const;
    // Once the operation has run a second, the time left at the pace of
    // the last few seconds, counting down steadily between changes of pace;
    // -1 before then and while nothing moves.
    int secondsLeft() const;

private:
    struct Sample {
        qint64 at;
        double done;
    };
    double fraction() const;

    qint64 started_ = 0, lastUpdate_ = 0;
    bool haveCounts_ = false;
    Counts counts_;
    std::deque<Sample> samples_; // the pace is taken over these
    double left_ = -1;           // seconds, as shown
};

// The latest counts, handed from the operation's thread to the UI thread
// with the time they were made.
class Latest {
public:
    // The steady clock the times are on, in milliseconds.
    static qint64 now();
    void post(const Counts& counts);
    // False until the first counts.
    bool get(Counts& counts, qint64& at) const;

private:
    mutable std::mutex mutex_;
    Counts counts_;
    qint64 at_ = 0;
    bool posted_ = false;
};

} // namespace figures

} // namespace controls
