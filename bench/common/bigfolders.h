#pragma once
// Big folders for the benchmarks, made once and kept, and the floor any
// listing of them has to pay: readdir plus one stat per entry, one thread.
#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline int countEntries(const QByteArray& dir) {
    DIR* d = ::opendir(dir.constData());
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] && (e->d_name[1] != '.' || e->d_name[2]))) ++n;
    ::closedir(d);
    return n;
}

// Where the big folders live: TV_BENCH_DATA, else `fallback`. Kept between
// runs (a million files take a while to make), outside any checkout.
inline QByteArray dataRoot(const char* fallback) {
    const QByteArray env = qgetenv("TV_BENCH_DATA");
    const QByteArray root = env.isEmpty() ? QByteArray(fallback) : env;
    ::mkdir(root.constData(), 0755);
    return root;
}

// A folder of `count` empty files with a mix of types, made once and kept.
inline QByteArray fixture(const QByteArray& root, int count) {
    static const char* const suffixes[] = {".txt",    ".jpg", ".pdf", ".cpp",
                                           ".tar.gz", ".odt", "",     ".mp3"};
    const QByteArray dir = root + "/files-" + QByteArray::number(count);
    if (countEntries(dir) == count) return dir;
    std::printf("making %s ...\n", dir.constData());
    std::fflush(stdout);
    ::mkdir(root.constData(), 0755);
    ::mkdir(dir.constData(), 0755);
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/Файл %d%s", i, suffixes[i % 8]);
        const QByteArray path = dir + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
    return dir;
}

// readdir plus one stat per entry: what any listing has to do.
inline double floorMs(const QByteArray& dir) {
    QElapsedTimer t;
    t.start();
    DIR* d = ::opendir(dir.constData());
    int n = 0;
    struct stat st;
    while (const dirent* e = ::readdir(d)) {
        if (::fstatat(dirfd(d), e->d_name, &st, 0) == 0) ++n;
    }
    ::closedir(d);
    (void)n;
    return double(t.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor as the median of `runs` reads after one that warms the caches.
inline double floorOf(const QByteArray& dir, int runs) {
    floorMs(dir);
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i)
        floors.push_back(floorMs(dir));
    return median(floors);
}

} // namespace bench
