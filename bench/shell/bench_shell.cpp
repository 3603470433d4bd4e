// Reading and ordering a folder of 100,000 files against a bare readdir plus
// one stat per entry, and how soon a watched folder settles after a burst of
// 10,000 new files compared with the time to make them. Figures are ratios
// against baselines measured in this run.
#include "../../tests/common/allocator.h"
#include "shell/folders.h"
#include "shell/paths.h"
#include "shell/reader.h"
#include "shell/watcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// True if the file could be opened and closed. There is no O_EXCL, so an existing file counts as
// made.
bool makeFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// Mixed names as a real big folder has them: numbered, cased, Cyrillic.
QByteArray nameOf(int i) {
    // For example, 200 gives stem 2 and 200 * 7919 % 1000003 = 583797, so "Отчёт 583797.jpg". The
    // modulus is prime, so numbers repeat only after 1,000,003 files, and the product fits an int
    // for the 100,000 used here. Consecutive files get scattered numbers, which leaves the
    // ordering real work.
    static const char* const stems[] = {"IMG_", "report ", "Отчёт ", "data-", "Photo", "запись_"};
    return QByteArray(stems[i % 6]) + QByteArray::number(i * 7919 % 1000003) +
           (i % 3 ? ".jpg" : ".txt");
}

// The least that listing a folder with its file details costs: one pass of readdir, one stat per
// entry, nothing kept or sorted.
double baseline(const QByteArray& dir) {
    QElapsedTimer t;
    t.start();
    DIR* d = opendir(dir.constData());
    const int fd = dirfd(d);
    long n = 0;
    while (const dirent* e = readdir(d)) {
        struct stat st;
        // Looks the name up relative to the open folder, which spares resolving the full path each
        // time. Links are not followed. "." and ".." count as well, so a full folder gives
        // 100,002.
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++n;
    }
    closedir(d);
    const double r = ms(t);
    if (n < 100000) std::fprintf(stderr, "baseline saw only %ld entries\n", n);
    return r;
}

// The smallest of `runs` times, since other work on the machine can only make a run slower. `runs`
// must be at least 1.
double best(int runs, const std::function<double()>& f) {
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(f());
    return *std::min_element(v.begin(), v.end());
}

// Contents go before their folder, and links are removed, not followed. Here the result of
// remove() is handed back, so the first failure ends the walk.
void removeTree(const QByteArray& path) {
    ::nftw(
        path.constData(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 64,
        FTW_DEPTH | FTW_PHYS);
}

} // namespace

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    // removeTree() at the end of main() takes the folder away instead.
    tmp.setAutoRemove(false);
    const QByteArray root = QFile::encodeName(tmp.path());
    const QByteArray big = shell::joinPath(root, "big");
    ::mkdir(big.constData(), 0755);
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        makeFile(shell::joinPath(big, nameOf(i)));

    const int runs = 5;
    const double base = best(runs, [&] { return baseline(big); });
    qsizetype listed = 0;
    const double read = best(runs, [&] {
        QElapsedTimer t;
        t.start();
        listed = shell::readFolder(big, shell::Listing::NonFolders, true).rows.size();
        return ms(t);
    });
    int batches = 0;
    qsizetype delivered = 0;
    const double reader = best(runs, [&] {
        // A new reader for each run. Both signals are connected before start(), so that no batch
        // and no end can be missed; `finished` is what ends app.exec() below.
        shell::FolderReader r;
        // Reset per run, so the printed counts are those of the last run and not the sum of five.
        batches = 0;
        delivered = 0;
        QObject::connect(&r, &shell::FolderReader::batch, [&](const shell::RowBlockPtr& b) {
            ++batches;
            delivered += b->size();
        });
        QObject::connect(&r, &shell::FolderReader::finished, &app, [&] { app.exit(0); });
        QElapsedTimer t;
        t.start();
        r.start(big, shell::Listing::NonFolders, true);
        app.exec();
        return ms(t);
    });
    // The longest the UI thread is held by one delivery step.
    double longestStep = 0;
    {
        shell::FolderReader r;
        QElapsedTimer step;
        QObject::connect(&r, &shell::FolderReader::batch, [&] { step.start(); });
        QTimer probe;
        QElapsedTimer gap;
        gap.start();
        // With interval 0 the timer fires on every turn of the event loop, so the time between two
        // firings is how long other work held the thread.
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longestStep = std::max(longestStep, ms(gap));
            gap.restart();
        });
        QObject::connect(&r, &shell::FolderReader::finished, &app, [&] { app.exit(0); });
        probe.start();
        // Leaves the setup out of the first gap, while the time spent inside start() still counts.
        gap.restart();
        r.start(big, shell::Listing::NonFolders, true);
        app.exec();
    }

    std::printf("folder of %d files (best of %d runs, %d cores)\n", count, runs,
                QThread::idealThreadCount());
    std::printf("  readdir + stat per entry:   %8.1f ms  (baseline)\n", base);
    std::printf("  readFolder (read + order):  %8.1f ms  ratio %.2f  (%lld entries)\n", read,
                read / base, (long long)listed);
    std::printf("  FolderReader, all batches:  %8.1f ms  ratio %.2f  (%lld entries, %d batches)\n",
                reader, reader / base, (long long)delivered, batches);
    std::printf("  longest UI-thread gap while loading: %.1f ms\n", longestStep);

    // Burst: another thread makes the files while this one runs the watcher.
    const QByteArray watched = shell::joinPath(root, "watched");
    ::mkdir(watched.constData(), 0755);
    shell::FolderWatcher w;
    // Watching begins before the maker thread starts, so the burst is seen from its first file.
    w.watch(watched);
    const int burst = 10000;
    int signals_ = 0;
    QElapsedTimer since;
    double lastSignal = 0;
    QObject::connect(&w, &shell::FolderWatcher::changed, [&] {
        ++signals_;
        // Overwritten by each signal, so in the end it holds the time of the last one, counted
        // from just before the maker started.
        lastSignal = ms(since);
    });
    double createMs = 0;
    since.start();
    std::thread maker([&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < burst; ++i)
            makeFile(shell::joinPath(watched, "n" + QByteArray::number(i)));
        // Stays 0 until all files are made, which the settle timer takes as "still working".
        createMs = ms(t);
    });
    // Settled once nothing has come for two seconds after the maker is done.
    QTimer settle;
    settle.setInterval(50);
    QObject::connect(&settle, &QTimer::timeout, [&] {
        // Counts from the later of the two events: files done at 400 ms and a last signal at 650
        // ms end the loop at the first tick past 2650 ms. Without any signal it ends two seconds
        // after the files are done.
        if (createMs > 0 && ms(since) - std::max(lastSignal, createMs) > 2000) app.exit(0);
    });
    settle.start();
    app.exec();
    // A std::thread destroyed while still joinable terminates the program.
    maker.join();
    std::printf("burst of %d files in a watched folder\n", burst);
    // The baseline for the burst. A ratio of 1.10 in the next row means the last signal came a
    // tenth of the creation time after the files were done.
    std::printf("  creating them:              %8.1f ms  (baseline)\n", createMs);
    std::printf("  until the last changed():   %8.1f ms  ratio %.2f\n", lastSignal,
                lastSignal / createMs);
    // Shows how far signals are bundled: 25 signals for 10,000 files print as 0.0025 per file.
    std::printf("  changed() signals:          %8d      (%.4f per file)\n", signals_,
                double(signals_) / burst);

    removeTree(root);
    return 0;
}
