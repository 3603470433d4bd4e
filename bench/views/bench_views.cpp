// How long the file list takes from being asked to show a big folder to
// having painted it, in each view style, against reading the same folder
// with readdir and one stat per entry (the floor); and how late a 10 ms
// timer on the UI thread runs meanwhile (the worst stall).
//
//   QT_QPA_PLATFORM=offscreen bench_views [folder for the fixtures]
//   QT_QPA_PLATFORM=offscreen bench_views --million [folder for the fixture]
//
// The second form shows a folder of 1,000,000 files in the large-icon and
// report styles, then scrolls to its end and types the name of its last file
// (bench/million/run.sh runs it on the whole machine and on two cores).
#include "../../tests/common/allocator.h"
#include "../common/bigfolders.h"
#include "controls/filelist.h"
#include "look/styles.h"
#include "shell/folders.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace controls;

namespace {

using bench::median;

struct Run {
    double ms = 0;     // asked to show → painted with every item in
    double stall = 0;  // worst lateness of a 10 ms timer meanwhile
    double scroll = 0; // worst time to scroll to the end or back and repaint
    double first = 0;  // asked to show → the first items in the list
    double loaded = 0; // asked to show → every item in the list
    int items = 0;
};

// Calls `done` once a paint of the view has finished after the list has
// every item and the view has laid them all out (a big folder is laid out
// in batches). No busy polling: a spinning UI thread would take a core from
// the reader and make the figures worse on few cores than any real use.
class PaintWatch : public QObject {
public:
    bool armed = false;
    QAbstractItemView* view = nullptr;
    std::function<void()> done;
    bool eventFilter(QObject*, QEvent* e) override {
        const int rows = view->model()->rowCount();
        if (armed && e->type() == QEvent::Paint &&
            (rows == 0 || view->visualRect(view->model()->index(rows - 1, 0)).isValid())) {
            armed = false;
            QTimer::singleShot(0, this, [this] { done(); }); // after this paint
        }
        return false;
    }
};

Run measure(FileList& list, const QByteArray& dir) {
    // Start from a small folder so the big one is new to the list.
    {
        QEventLoop wait;
        QObject::connect(&list, &FileList::loaded, &wait, &QEventLoop::quit);
        list.showPlace(shell::desktop());
        if (list.isReading()) wait.exec();
        QApplication::processEvents();
    }
    QAbstractItemView* view = list.currentView();
    PaintWatch watch;
    watch.view = view;
    view->viewport()->installEventFilter(&watch);

    Run run;
    QElapsedTimer t;
    QElapsedTimer tick;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        run.stall = std::max(run.stall, double(tick.nsecsElapsed()) / 1e6 - 10.0);
        tick.restart();
    });

    QEventLoop loop;
    QMetaObject::Connection firstRows =
        QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, &loop, [&] {
            if (run.first == 0) run.first = double(t.nsecsElapsed()) / 1e6;
        });
    QObject::connect(&list, &FileList::loaded, &loop, [&] {
        run.loaded = double(t.nsecsElapsed()) / 1e6;
        watch.armed = true;
        view->viewport()->update();
    });
    watch.done = [&] {
        run.ms = double(t.nsecsElapsed()) / 1e6;
        loop.quit();
    };
    t.start();
    tick.start();
    timer.start();
    list.showFolder(dir);
    loop.exec();
    timer.stop();
    QObject::disconnect(firstRows);
    view->viewport()->removeEventFilter(&watch);
    run.items = list.count();

    // Scrolling to the end and back.
    for (int to : {view->verticalScrollBar()->maximum(), 0}) {
        QElapsedTimer s;
        s.start();
        QScrollBar* bar = list.viewStyle() == FileList::List ? view->horizontalScrollBar()
                                                             : view->verticalScrollBar();
        bar->setValue(to == 0 ? 0 : bar->maximum());
        view->viewport()->repaint();
        run.scroll = std::max(run.scroll, double(s.nsecsElapsed()) / 1e6);
    }
    return run;
}

// Types `name` into the list one key at a time, as a user would; returns the
// worst time from a key to the list having moved and repainted.
double typeName(FileList& list, const QString& name, QString& landed) {
    QAbstractItemView* view = list.currentView();
    view->setFocus();
    double worst = 0;
    for (const QChar c : name) {
        QElapsedTimer t;
        t.start();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(view, &key);
        view->viewport()->repaint();
        worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
    }
    landed = list.itemText(list.currentView()->currentIndex().row());
    return worst;
}

int million(const QByteArray& root) {
    const QByteArray dir = bench::fixture(root, 1000000);
    std::printf("%d cores\n", QThread::idealThreadCount());
    const double floor = bench::floorOf(dir, 3);
    std::printf("%d files: readdir + stat floor %.1f ms (one thread)\n", bench::countEntries(dir),
                floor);
    FileList list;
    list.resize(387, 464);
    list.show();
    std::printf("%-12s %10s %8s %10s %12s %10s %7s\n", "style", "shown ms", "ratio", "stall ms",
                "scroll ms", "typing ms", "items");
    for (const FileList::ViewStyle style : {FileList::LargeIcons, FileList::Report}) {
        list.setViewStyle(style);
        std::vector<double> ms, stalls, scrolls, typing;
        int items = 0;
        QString landed;
        for (int i = 0; i < 3; ++i) {
            const Run r = measure(list, dir);
            ms.push_back(r.ms);
            stalls.push_back(r.stall);
            scrolls.push_back(r.scroll);
            items = r.items;
            list.setSelectedIndex(-1);
            list.currentView()->setCurrentIndex(list.currentView()->model()->index(0, 0));
            typing.push_back(typeName(list, QStringLiteral("файл 999999"), landed));
            QTest::qWait(500); // ends the typed search
        }
        const double m = median(ms);
        std::printf("%-12s %10.1f %7.2fx %10.1f %12.1f %10.1f %7d  (typed to \"%s\")\n",
                    style == FileList::Report ? "report" : "large icons", m, m / floor,
                    *std::max_element(stalls.begin(), stalls.end()),
                    *std::max_element(scrolls.begin(), scrolls.end()),
                    *std::max_element(typing.begin(), typing.end()), items,
                    landed.toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool big = argc > 1 && QByteArray(argv[1]) == "--million";
    const int at = big ? 2 : 1;
    const QByteArray root = argc > at ? QByteArray(argv[at]) : QByteArray("/tmp/tv-bench-views");
    // A home of its own, so the list starts on a small desktop.
    ::mkdir(root.constData(), 0755);
    const QByteArray home = root + "/home";
    ::mkdir(home.constData(), 0755);
    ::mkdir((home + "/Desktop").constData(), 0755);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");

    QApplication app(argc, argv);
    look::installLook();
    if (big) return million(root);
    std::printf("making fixtures in %s (%d cores) ...\n", root.constData(),
                QThread::idealThreadCount());
    std::fflush(stdout);
    const QByteArray big100k = bench::fixture(root, 100000);
    const QByteArray small = bench::fixture(root, 10000);

    FileList list;
    list.resize(387, 464);
    list.show();

    const char* const styles[] = {"large icons", "small icons", "list", "report"};
    for (const QByteArray& dir : {big100k, small}) {
        const double floor = bench::floorOf(dir, 5);
        std::vector<double> reads;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            const shell::ReadResult r = shell::readFolder(dir, shell::Listing::NonFolders, true);
            reads.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const double read = median(reads);
        std::printf("\n%d files: readdir + stat floor %.1f ms; the shell's own read and sort "
                    "(worker thread) %.1f ms = %.2fx\n",
                    bench::countEntries(dir), floor, read, read / floor);
        std::printf("%-12s %10s %8s %10s %12s %10s %10s %7s\n", "style", "shown ms", "ratio",
                    "stall ms", "scroll ms", "first ms", "all in ms", "items");
        for (int style = 0; style < 4; ++style) {
            list.setViewStyle(FileList::ViewStyle(style));
            measure(list, dir); // warm-up: icons, fonts, allocator
            std::vector<double> ms, stalls, scrolls, firsts, loadeds;
            int items = 0;
            for (int i = 0; i < 3; ++i) {
                const Run r = measure(list, dir);
                ms.push_back(r.ms);
                stalls.push_back(r.stall);
                scrolls.push_back(r.scroll);
                firsts.push_back(r.first);
                loadeds.push_back(r.loaded);
                items = r.items;
            }
            const double m = median(ms);
            std::printf("%-12s %10.1f %7.2fx %10.1f %12.1f %10.1f %10.1f %7d\n", styles[style], m,
                        m / floor, *std::max_element(stalls.begin(), stalls.end()),
                        *std::max_element(scrolls.begin(), scrolls.end()), median(firsts),
                        median(loadeds), items);
            std::fflush(stdout);
        }
    }
    return 0;
}
