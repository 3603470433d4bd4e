// How soon the file list shows what another program does in its folder:
//
// - one new file in a quiet folder, from its making to the list's first
//   paint that has it, ten trials, against a bare Qt window in the same run
//   (QFileSystemWatcher, QDir and a QListWidget: what any Qt program gets);
//   target: within 20 ms;
// - a burst of 10,000 new files, made as fast as a thread can, from the
//   first to the paint that has the last, against the time the making took,
//   and the worst lateness of a 10 ms timer on the UI thread meanwhile;
//   targets: within 1.3x the making, no stall over 50 ms.
//
//   QT_QPA_PLATFORM=offscreen bench_watch [folder for the fixtures]
#include "../../tests/common/allocator.h"
#include "../common/bigfolders.h"
#include "controls/filelist.h"
#include "look/styles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace controls;

namespace {

using bench::median;

void makeFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

// Calls `done` after the first paint of `view` once `ready()` holds.
class PaintWatch : public QObject {
public:
    PaintWatch(QAbstractItemView* view, std::function<bool()> ready, std::function<void()> done)
        : view_(view), ready_(std::move(ready)), done_(std::move(done)) {
        view_->viewport()->installEventFilter(this);
    }
    ~PaintWatch() override { view_->viewport()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (!fired_ && e->type() == QEvent::Paint && ready_()) {
            fired_ = true;
            QTimer::singleShot(0, this, [this] { done_(); }); // after this paint
        }
        return false;
    }

private:
    QAbstractItemView* view_;
    std::function<bool()> ready_;
    std::function<void()> done_;
    bool fired_ = false;
};

// Milliseconds from making `name` in `dir` to the paint of `view` that has it.
double oneFile(QAbstractItemView* view, const QByteArray& dir, const QByteArray& name,
               const std::function<bool()>& has) {
    QEventLoop loop;
    QElapsedTimer t;
    double ms = -1;
    PaintWatch watch(view, has, [&] {
        ms = double(t.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    t.start();
    makeFile(dir + "/" + name);
    loop.exec();
    return ms;
}

// The bare Qt window: the folder's files listed again on every change.
class BareList : public QListWidget {
public:
    explicit BareList(const QString& dir) : dir_(dir) {
        watcher_.addPath(dir);
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { relist(); });
        relist();
    }
    void relist() {
        clear();
        addItems(QDir(dir_).entryList(QDir::Files | QDir::Hidden, QDir::Name));
    }

private:
    QString dir_;
    QFileSystemWatcher watcher_;
};

void printTrials(const char* who, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-22s median %6.1f ms, min %6.1f, max %6.1f  (", who, median(ms), ms.front(),
                ms.back());
    for (double m : ms)
        std::printf(" %.1f", m);
    std::printf(" )\n");
}

int run(const QByteArray& root) {
    const QByteArray base = root + "/watch-" + QByteArray::number(::getpid());
    ::mkdir(base.constData(), 0755);
    const QByteArray quiet = base + "/quiet";
    ::mkdir(quiet.constData(), 0755);
    for (int i = 0; i < 20; ++i)
        makeFile(quiet + "/был " + QByteArray::number(i) + ".txt");

    FileList list;
    list.resize(387, 464);
    list.setViewStyle(FileList::Report);
    list.show();
    BareList bare(QFile::decodeName(quiet));
    bare.resize(387, 464);
    bare.show();
    {
        QEventLoop wait;
        QObject::connect(&list, &FileList::loaded, &wait, &QEventLoop::quit);
        list.showFolder(quiet);
        if (list.isReading()) wait.exec();
    }
    QTest::qWait(300);

    constexpr int Trials = 10;
    std::vector<double> ours, theirs;
    for (int i = 0; i < Trials; ++i) {
        // Alternated, each in a folder quiet for a while, as a user's is.
        const QByteArray a = "новый " + QByteArray::number(i) + ".txt";
        ours.push_back(oneFile(list.currentView(), quiet, a, [&] { return list.itemOf(a) >= 0; }));
        QTest::qWait(400);
        const QByteArray b = "bare " + QByteArray::number(i) + ".txt";
        theirs.push_back(oneFile(&bare, quiet, b, [&] {
            return !bare.findItems(QFile::decodeName(b), Qt::MatchExactly).isEmpty();
        }));
        QTest::qWait(400);
    }
    std::printf("one new file in a quiet folder, making it to the first paint that has it, "
                "%d trials each:\n",
                Trials);
    printTrials("tarvidon", ours);
    printTrials("bare Qt window", theirs);
    std::printf("ratio tarvidon/bare (medians): %.2f; target: within 20 ms %s\n",
                median(ours) / median(theirs), median(ours) <= 20 ? "MET" : "NOT MET");
    std::fflush(stdout);

    // The burst: into a folder of its own, shown by the list alone.
    const QByteArray burst = base + "/burst";
    ::mkdir(burst.constData(), 0755);
    bare.hide();
    {
        QEventLoop wait;
        QObject::connect(&list, &FileList::loaded, &wait, &QEventLoop::quit);
        list.showFolder(burst);
        if (list.isReading()) wait.exec();
    }
    QTest::qWait(300);
    constexpr int Files = 10000;
    const QByteArray last = "файл " + QByteArray::number(Files - 1);
    QEventLoop loop;
    QElapsedTimer t, tick;
    double shown = -1, stall = 0;
    std::atomic<qint64> madeNs{0};
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        stall = std::max(stall, double(tick.nsecsElapsed()) / 1e6 - 10.0);
        tick.restart();
    });
    PaintWatch watch(
        list.currentView(), [&] { return list.count() == Files; },
        [&] {
            shown = double(t.nsecsElapsed()) / 1e6;
            loop.quit();
        });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // What the burst costs the list: its reads of the folder.
    int reads = 0;
    QObject::connect(&list, &FileList::loaded, &loop, [&] { ++reads; });
    t.start();
    tick.start();
    timer.start();
    std::thread maker([&] {
        for (int i = 0; i < Files; ++i)
            makeFile(burst + "/файл " + QByteArray::number(i));
        madeNs = t.nsecsElapsed();
    });
    loop.exec();
    timer.stop();
    maker.join();
    const double made = double(madeNs) / 1e6;
    std::printf("\na burst of %d new files (%d cores): made in %.1f ms, the last shown after "
                "%.1f ms = %.2fx (target <= 1.30x) %s; worst stall %.1f ms (target <= 50) %s; "
                "%d reads of the folder\n",
                Files, QThread::idealThreadCount(), made, shown, shown / made,
                shown > 0 && shown <= 1.3 * made ? "MET" : "NOT MET", stall,
                stall <= 50 ? "MET" : "NOT MET", reads);

    // Nothing of it is kept.
    for (const QByteArray& dir : {quiet, burst}) {
        for (const QString& f : QDir(QFile::decodeName(dir)).entryList(QDir::Files))
            ::unlink((dir + "/" + QFile::encodeName(f)).constData());
        ::rmdir(dir.constData());
    }
    ::rmdir(base.constData());
    return shown > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray root = bench::dataRoot(argc > 1 ? argv[1] : "/tmp/tv-bench-watch");
    // A home of its own, so the list starts on an empty desktop.
    const QByteArray home = root + "/home";
    ::mkdir(home.constData(), 0755);
    ::mkdir((home + "/Desktop").constData(), 0755);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    QApplication app(argc, argv);
    look::installLook();
    return run(root);
}
