// What the program holds in memory as it shows big folders: the whole window
// set, its main window walking from a small desktop into folders of 10,000,
// 100,000, 300,000 and 1,000,000 files and back each time, in the large-icon
// style and then in the report style. Prints the resident memory fresh, each
// folder's cost per row above the program just before it, and the resident
// memory back on the desktop against the fresh figure, all in this run.
//
//   QT_QPA_PLATFORM=offscreen bench_memory [folder for the fixtures]
#include "../../tests/common/allocator.h"
#include "../common/bigfolders.h"
#include "../common/process.h"
#include "app/application.h"
#include "app/windowset.h"
#include "controls/filelist.h"
#include "controls/foldertree.h"
#include "forms/main.h"
#include "shell/places.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace forms;
using namespace app;
using namespace controls;

namespace {

using bench::rssMiB;
using bench::settle;

// As a click on the folder in the tree: the list and the selector follow.
void go(TKorvane* main, const QByteArray& path) {
    QEventLoop loop;
    QObject::connect(main->Files, &FileList::loaded, &loop, &QEventLoop::quit);
    const shell::Place place = shell::placeForPath(path);
    main->Dirs->showPlace(place);
    emit main->Dirs->placeSelected(place);
    if (main->Files->isReading()) loop.exec();
    settle(300); // painted, deferred deletions done
}

} // namespace

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray root = argc > 1 ? QByteArray(argv[1]) : bench::dataRoot("/tmp/tv-bench-data");
    // A home of its own with a small desktop.
    const QByteArray home = root + "/home-memory";
    ::mkdir(home.constData(), 0755);
    ::mkdir((home + "/Desktop").constData(), 0755);
    for (const char* name : {"/Desktop/notes.txt", "/Desktop/photo.jpg", "/Desktop/plan.pdf"})
        if (const int fd = ::open((home + name).constData(), O_WRONLY | O_CREAT, 0644); fd >= 0)
            ::close(fd);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");

    std::vector<QByteArray> folders;
    for (int n : {10000, 100000, 300000, 1000000})
        folders.push_back(bench::fixture(root, n));

    Application app(argc, argv);
    WindowSet set;
    TKorvane* main = windows().Korvane;
    main->show();
    const QByteArray desktop = main->Files->currentFolder();
    go(main, desktop);
    settle(1000);
    const double fresh = rssMiB();
    std::printf("%d cores; fresh, on the desktop: %.1f MiB resident\n", QThread::idealThreadCount(),
                fresh);
    double worstPerRow = 0;
    std::vector<std::pair<const char*, double>> backs;
    for (const FileList::ViewStyle style : {FileList::LargeIcons, FileList::Report}) {
        const char* name = style == FileList::Report ? "report" : "large icons";
        main->Files->setViewStyle(style);
        std::printf("\n%s\n%-10s %12s %12s %14s %14s\n", name, "files", "before MiB", "shown MiB",
                    "bytes/row", "back MiB");
        double back = 0;
        for (const QByteArray& dir : folders) {
            const double before = rssMiB();
            go(main, dir);
            const double shown = rssMiB();
            const int rows = main->Files->count();
            const double perRow = (shown - before) * 1024 * 1024 / qMax(1, rows);
            worstPerRow = qMax(worstPerRow, perRow);
            go(main, desktop);
            back = rssMiB();
            std::printf("%-10d %12.1f %12.1f %14.0f %14.1f\n", rows, before, shown, perRow, back);
            std::fflush(stdout);
        }
        backs.emplace_back(name, back);
    }
    std::printf("\nworst bytes per shown row: %.0f (target <= 250) %s\n", worstPerRow,
                worstPerRow <= 250 ? "MET" : "NOT MET");
    for (const auto& [name, back] : backs)
        std::printf("back on the desktop after the %s walk: %.1f MiB = %.2fx the fresh program "
                    "(target <= 1.30) %s\n",
                    name, back, back / fresh, back / fresh <= 1.3 ? "MET" : "NOT MET");
    return 0;
}
