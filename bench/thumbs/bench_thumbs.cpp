// Thumbnails of a folder of 2,000 photos of 12 megapixels in the large-icon
// style: the time from being asked to show the folder until the first
// screen's thumbnails are painted (made, none in the cache yet), against
// decoding the same files with libjpeg's scaled decode on every core in the
// same run (the floor); the same from the cache on a second visit; how late
// a 10 ms timer on the UI thread runs meanwhile (the worst stall); and the
// resident memory before the folder, at its most, after leaving it and after
// visiting it again several times (what stays must not grow).
//
//   QT_QPA_PLATFORM=offscreen bench_thumbs [folder for the fixture]
//
// The photos are made by this program (a few seconds on all cores) into
// FOLDER/photos-2000 and kept there; bench/thumbs/run.sh removes them after.
#include "../../tests/common/allocator.h"
#include "../common/process.h"
#include "controls/filelist.h"
#include "look/styles.h"
#include "shell/paths.h"
#include "shell/thumbnailer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace controls;

namespace {

constexpr int Photos = 2000;
constexpr int Width = 4000, Height = 3000;

using bench::rssMiB;
using bench::settle;

QByteArray photoName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "/Фото %04d.jpg", i);
    return name;
}

// A photo-like picture: smooth colour fields with a little grain, so that it
// takes as long to decode as a camera's, at quality 85.
void makePhoto(const QByteArray& path, int seed, int width = Width, int height = Height) {
    FILE* out = std::fopen(path.constData(), "wb");
    if (!out) return;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(width) * 3);
    unsigned noise = unsigned(seed) * 2654435761u + 1;
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            const int r = (x * 255 / width + seed * 37) % 256;
            const int g = (y * 255 / height + seed * 11) % 256;
            const int b = ((x + y) * 255 / (width + height) + seed * 5) % 256;
            row[size_t(x) * 3 + 0] = (unsigned char)std::clamp(r + grain, 0, 255);
            row[size_t(x) * 3 + 1] = (unsigned char)std::clamp(g + grain, 0, 255);
            row[size_t(x) * 3 + 2] = (unsigned char)std::clamp(b + grain, 0, 255);
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

int countJpegs(const QByteArray& dir) {
    DIR* d = ::opendir(dir.constData());
    if (!d) return 0;
    int n = 0;
    while (const dirent* e = ::readdir(d))
        if (QByteArray(e->d_name).endsWith(".jpg")) ++n;
    ::closedir(d);
    return n;
}

template <class F> void onAllCores(int count, F each) {
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < QThread::idealThreadCount(); ++t)
        threads.emplace_back([&] {
            for (int i; (i = next++) < count;)
                each(i);
        });
    for (std::thread& t : threads)
        t.join();
}

QByteArray fixture(const QByteArray& root) {
    const QByteArray dir = root + "/photos-2000";
    if (countJpegs(dir) == Photos) return dir;
    std::printf("making %d photos of %d x %d in %s ...\n", Photos, Width, Height, dir.constData());
    std::fflush(stdout);
    ::mkdir(dir.constData(), 0755);
    onAllCores(Photos, [&](int i) { makePhoto(dir + photoName(i), i); });
    return dir;
}

// Reads every file once, so that both measurements find them in memory.
void warm(const QByteArray& dir) {
    onAllCores(Photos, [&](int i) {
        FILE* f = std::fopen((dir + photoName(i)).constData(), "rb");
        if (!f) return;
        char buf[1 << 16];
        while (std::fread(buf, 1, sizeof buf, f) > 0) {
        }
        std::fclose(f);
    });
}

// The floor: each file decoded by libjpeg at the smallest eighth that still
// gives 128 pixels, as fast as it goes, on every core.
double floorOf(const QList<QByteArray>& paths) {
    QElapsedTimer t;
    t.start();
    onAllCores(int(paths.size()), [&](int i) {
        FILE* in = std::fopen(paths[i].constData(), "rb");
        if (!in) return;
        jpeg_decompress_struct info;
        jpeg_error_mgr err;
        info.err = jpeg_std_error(&err);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, in);
        jpeg_read_header(&info, TRUE);
        const int longer = int(std::max(info.image_width, info.image_height));
        info.scale_num = unsigned(std::clamp((8 * 128 + longer - 1) / longer, 1, 8));
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&info);
        std::vector<unsigned char> row(size_t(info.output_width) * info.output_components);
        while (info.output_scanline < info.output_height) {
            JSAMPROW r = row.data();
            jpeg_read_scanlines(&info, &r, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(in);
    });
    return double(t.nsecsElapsed()) / 1e6;
}

// How late a 10 ms timer runs while it is on.
struct Stalls {
    double worst = 0;
    QElapsedTimer tick;
    QTimer timer;
    Stalls() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            worst = std::max(worst, double(tick.nsecsElapsed()) / 1e6 - 10.0);
            tick.restart();
        });
    }
    void start() {
        tick.start();
        timer.start();
    }
    // From now on; the thread may have been busy with the bench's own work.
    void reset() {
        worst = 0;
        tick.restart();
    }
};

// The rows on the view's screen now.
QList<int> shownRows(QAbstractItemView* view) {
    const QRect area = view->viewport()->rect().adjusted(2, 2, -2, -2);
    const QModelIndex first = view->indexAt(area.topLeft());
    int last = first.row();
    const int rows = view->model()->rowCount();
    while (last + 1 < rows && view->visualRect(view->model()->index(last + 1, 0)).intersects(area))
        ++last;
    QList<int> out;
    for (int r = first.row(); first.isValid() && r <= last; ++r)
        out.append(r);
    return out;
}

struct Screen {
    double ms = 0;
    double rows = 0;         // every row in the list
    double first = 0;        // the first thumbnail came
    QList<QByteArray> paths; // of the rows on the screen
};

// Until every row on the screen has its thumbnail and the view has painted
// once after the last one came.
Screen untilThumbnailed(FileList& list, QSet<QByteArray>& came, QElapsedTimer& t) {
    QAbstractItemView* view = list.currentView();
    Screen screen;
    QEventLoop loop;
    bool finished = false;
    auto check = [&] {
        if (finished || list.isReading()) return;
        const QList<int> rows = shownRows(view);
        if (rows.isEmpty()) return;
        for (int r : rows)
            if (!came.contains(shell::fileName(list.itemPath(r)))) return;
        screen.paths.clear();
        for (int r : rows)
            screen.paths.append(list.itemPath(r));
        view->viewport()->repaint();
        screen.ms = double(t.nsecsElapsed()) / 1e6;
        finished = true;
        loop.quit();
    };
    auto* thumbs = list.findChild<shell::Thumbnailer*>();
    const auto a = QObject::connect(thumbs, &shell::Thumbnailer::came, &loop, [&] {
        if (screen.first == 0) screen.first = double(t.nsecsElapsed()) / 1e6;
        QTimer::singleShot(0, &loop, check);
    });
    const auto b = QObject::connect(&list, &FileList::loaded, &loop, [&] {
        screen.rows = double(t.nsecsElapsed()) / 1e6;
        QTimer::singleShot(0, &loop, check);
    });
    QTimer::singleShot(0, &loop, check);
    loop.exec();
    QObject::disconnect(a);
    QObject::disconnect(b);
    return screen;
}

void leave(FileList& list, const QByteArray& empty) {
    QEventLoop loop;
    QObject::connect(&list, &FileList::loaded, &loop, &QEventLoop::quit);
    list.showFolder(empty);
    if (list.isReading()) loop.exec();
    settle(500);
}

} // namespace

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray root = argc > 1 ? QByteArray(argv[1]) : QByteArray("/tmp/tv-bench-thumbs");
    ::mkdir(root.constData(), 0755);
    const QByteArray home = root + "/home-thumbs";
    if (std::system(("rm -rf '" + home + "'").constData()) != 0) return 2;
    ::mkdir(home.constData(), 0755);
    ::mkdir((home + "/Desktop").constData(), 0755);
    // A picture where the list starts: what every first picture loads once
    // (its type's icon, the image readers, the job threads) is in the memory
    // before the folder.
    makePhoto(home + "/Desktop/start.jpg", 0, 640, 480);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache"); // an empty thumbnail cache

    QApplication app(argc, argv);
    look::installLook();
    const QByteArray dir = fixture(root);
    warm(dir);

    FileList list;
    list.resize(387, 464);
    list.show();
    leave(list, home + "/Desktop");
    QSet<QByteArray> came;
    QObject::connect(list.findChild<shell::Thumbnailer*>(), &shell::Thumbnailer::came,
                     [&](const QByteArray& name) { came.insert(name); });
    const double before = rssMiB();

    Stalls stalls;
    QElapsedTimer t;
    // Each visit of the folder until its first screen is thumbnailed, the
    // cache emptied before each but the last ones when `fresh`.
    auto visit = [&](bool fresh) {
        if (fresh && std::system(("rm -rf '" + home + "/.cache'").constData()) != 0) std::abort();
        came.clear();
        stalls.reset();
        t.restart();
        list.showFolder(dir);
        return untilThumbnailed(list, came, t);
    };
    stalls.start();
    t.start();
    std::vector<Screen> made{visit(true)};
    std::vector<double> madeStalls{stalls.worst};

    // To the end of the folder and back, each screen waited for.
    QScrollBar* bar = list.currentView()->verticalScrollBar();
    stalls.reset();
    bar->setValue(bar->maximum());
    t.restart();
    const Screen last = untilThumbnailed(list, came, t);
    bar->setValue(0);
    const double scrollStall = stalls.worst;
    settle(300);
    const double most = rssMiB();
    leave(list, home + "/Desktop");
    const double after = rssMiB();

    // The floor right after each visit: the machine's load drifts, and each
    // visit is held against the floor measured next to it.
    std::vector<double> floors{floorOf(made.front().paths)};
    for (int i = 0; i < 4; ++i) {
        made.push_back(visit(true));
        madeStalls.push_back(stalls.worst);
        leave(list, home + "/Desktop");
        floors.push_back(floorOf(made.front().paths));
    }
    std::vector<Screen> cached;
    std::vector<double> cachedStalls;
    for (int i = 0; i < 3; ++i) {
        cached.push_back(visit(false));
        cachedStalls.push_back(stalls.worst);
        leave(list, home + "/Desktop");
    }
    stalls.timer.stop();
    const double afterAll = rssMiB();

    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto medianBy = [&](const std::vector<Screen>& runs, double Screen::*field) {
        std::vector<double> v;
        for (const Screen& r : runs)
            v.push_back(r.*field);
        return median(v);
    };
    const double floor = median(floors);
    std::vector<double> ratios;
    for (size_t i = 0; i < made.size(); ++i)
        ratios.push_back(made[i].ms / floors[i]);
    std::printf("%d photos of %d x %d, %d cores, %lld thumbnails on the first screen\n", Photos,
                Width, Height, QThread::idealThreadCount(), qlonglong(made.front().paths.size()));
    std::printf("floor: libjpeg's scaled decode of those files on all cores, %.1f ms "
                "(median of %zu, one after each visit)\n",
                floor, floors.size());
    std::printf("%-30s %5s %9s %9s %9s %8s %9s\n", "medians", "runs", "rows in", "first", "all ms",
                "ratio", "stall ms");
    const auto row = [&](const char* name, const std::vector<Screen>& runs, double ratio,
                         const std::vector<double>& stallsOf) {
        std::printf("%-30s %5zu %9.1f %9.1f %9.1f %7.2fx %9.1f\n", name, runs.size(),
                    medianBy(runs, &Screen::rows), medianBy(runs, &Screen::first),
                    medianBy(runs, &Screen::ms), ratio,
                    *std::max_element(stallsOf.begin(), stallsOf.end()));
    };
    row("first screen, made", made, median(ratios), madeStalls);
    row("first screen, from the cache", cached, medianBy(cached, &Screen::ms) / floor,
        cachedStalls);
    std::printf("%-30s %5d %9s %9.1f %9.1f %8s %9.1f\n", "the last screen, scrolled to", 1, "",
                last.first, last.ms, "", scrollStall);
    std::printf("resident memory: %.1f MiB before the folder, %.1f MiB at most (+%.1f), "
                "%.1f MiB after leaving it (+%.1f, %.2fx before), %.1f MiB after %zu visits more "
                "(+%.1f)\n",
                before, most, most - before, after, after - before, after / before, afterAll,
                made.size() - 1 + cached.size(), afterAll - after);
    std::printf("targets: made within 1.50x the floor, stalls under 50 ms, memory back after "
                "leaving\n");
    return 0;
}
