// Whether a folder's first screen is right when it is first painted: a
// folder of 10,000 files with names that tell their types, shown in each
// style of the file list, and in the bare Qt window (QFileSystemModel in a
// QTreeView, what any Qt program gets) in the same run. Every paint of the
// view is looked at; printed: the first paint with rows, and the last paint
// that changed what is on the screen (within 3 s), after that first paint.
// Target: the list's first screen stops changing within 100 ms.
//
//   QT_QPA_PLATFORM=offscreen bench_firstscreen [--program] [fixtures [folder]]
//
// With --program the whole program's main window is made, and the folder is
// chosen in its tree as a click would; the list alone otherwise.
#include "../../tests/common/allocator.h"
#include "../common/bigfolders.h"
#include "app/application.h"
#include "app/windowset.h"
#include "controls/filelist.h"
#include "controls/foldertree.h"
#include "forms/main.h"
#include "look/styles.h"
#include "shell/places.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace forms;
using namespace controls;

namespace {

using bench::median;

// 10,000 empty files, each with a suffix that names its type.
QByteArray namedFixture(const QByteArray& root) {
    static const char* const suffixes[] = {".txt",    ".jpg", ".pdf",  ".cpp",
                                           ".tar.gz", ".odt", ".html", ".mp3"};
    const int count = 10000;
    const QByteArray dir = root + "/named-" + QByteArray::number(count);
    if (bench::countEntries(dir) == count) return dir;
    ::mkdir(dir.constData(), 0755);
    for (int i = 0; i < count; ++i) {
        const QByteArray path = dir + "/Файл " + QByteArray::number(i) + suffixes[i % 8];
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
    return dir;
}

struct Settle {
    double first = -1; // asked to show -> the first paint with rows
    double last = -1;  // asked to show -> the last paint that changed the screen
};

// Grabs the viewport after each of its paints and notes when it changed.
class ScreenWatch : public QObject {
public:
    ScreenWatch(QAbstractItemView* view, QElapsedTimer& clock, Settle& out)
        : view_(view), clock_(clock), out_(out) {
        view_->viewport()->installEventFilter(this);
    }
    ~ScreenWatch() override { view_->viewport()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && view_->model() && view_->model()->rowCount() > 0 &&
            !pending_) {
            pending_ = true;
            const double at = double(clock_.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, this, [this, at] { look(at); });
        }
        return false;
    }

private:
    void look(double at) {
        pending_ = false;
        view_->viewport()->removeEventFilter(this); // grabbing paints too
        const QImage now = view_->viewport()->grab().toImage();
        view_->viewport()->installEventFilter(this);
        if (out_.first < 0) out_.first = at;
        if (now != last_) {
            out_.last = at;
            last_ = now;
        }
    }
    QAbstractItemView* view_;
    QElapsedTimer& clock_;
    Settle& out_;
    QImage last_;
    bool pending_ = false;
};

Settle watch(QAbstractItemView* view, const std::function<void()>& show) {
    Settle s;
    QElapsedTimer clock;
    ScreenWatch screen(view, clock, s);
    clock.start();
    show();
    QTest::qWait(3000);
    return s;
}

void print(const char* who, const std::vector<Settle>& runs) {
    std::vector<double> firsts, settles;
    for (const Settle& s : runs) {
        firsts.push_back(s.first);
        settles.push_back(s.last - s.first);
    }
    std::printf("%-26s first paint %7.1f ms, then still changing for %7.1f ms (max %.1f)\n", who,
                median(firsts), median(settles), *std::max_element(settles.begin(), settles.end()));
    std::fflush(stdout);
}

// The main window's list, its folder chosen in the tree.
int program(int argc, char** argv, const QByteArray& dir) {
    app::Application application(argc, argv);
    app::WindowSet set;
    forms::TKorvane* main = forms::windows().Korvane;
    main->show();
    QTest::qWait(1000);
    const char* const styles[] = {"main window large icons", "main window small icons",
                                  "main window list", "main window report"};
    for (int style : {3, 0}) {
        main->Files->setViewStyle(FileList::ViewStyle(style));
        std::vector<Settle> runs;
        for (int i = 0; i < 3; ++i) {
            // From the desktop, as a click in the tree does.
            for (const shell::Place& to : {shell::desktop(), shell::placeForPath(dir)}) {
                if (to.path != dir) {
                    main->Dirs->showPlace(to);
                    emit main->Dirs->placeSelected(to);
                    QTest::qWait(500);
                    continue;
                }
                runs.push_back(watch(main->Files->currentView(), [&] {
                    main->Dirs->showPlace(to);
                    emit main->Dirs->placeSelected(to);
                }));
            }
        }
        print(styles[style], runs);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool whole = argc > 1 && QByteArray(argv[1]) == "--program";
    const int at = whole ? 2 : 1;
    const QByteArray root = bench::dataRoot(argc > at ? argv[at] : "/tmp/tv-bench-firstscreen");
    const QByteArray home = root + "/home";
    ::mkdir(home.constData(), 0755);
    ::mkdir((home + "/Desktop").constData(), 0755);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    const QByteArray dir = argc > at + 1 ? QByteArray(argv[at + 1]) : namedFixture(root);
    std::printf("%d files, %d cores; 3 runs each, from the desktop\n", bench::countEntries(dir),
                QThread::idealThreadCount());
    if (whole) return program(argc, argv, dir);
    QApplication app(argc, argv);
    look::installLook();
    const char* const styles[] = {"tarvidon large icons", "tarvidon small icons", "tarvidon list",
                                  "tarvidon report"};
    for (int style : {3, 0, 1, 2}) {
        std::vector<Settle> runs;
        for (int i = 0; i < 3; ++i) {
            FileList list; // a new list each time: nothing of the folder known before
            list.resize(387, 464);
            list.setViewStyle(FileList::ViewStyle(style));
            list.show();
            QTest::qWait(300);
            runs.push_back(watch(list.currentView(), [&] { list.showFolder(dir); }));
        }
        print(styles[style], runs);
    }
    std::vector<Settle> runs;
    for (int i = 0; i < 3; ++i) {
        QFileSystemModel model;
        QTreeView tree;
        tree.resize(387, 464);
        tree.show();
        QTest::qWait(300);
        runs.push_back(watch(&tree, [&] {
            tree.setModel(&model);
            tree.setRootIndex(model.setRootPath(QFile::decodeName(dir)));
        }));
    }
    print("bare Qt (QFileSystemModel)", runs);
    return 0;
}
