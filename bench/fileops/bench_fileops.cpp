// Speed of the file operation core against the system's tools, same run:
//   copy of a large file on one disk and from disk to /dev/shm against cp,
//   a durable move across file systems against cp && sync && rm,
//   a move within one file system for a small and a large file.
// Usage: bench_fileops FOLDER [OTHER_FS_FOLDER=/dev/shm] [SIZE_MIB=1024]
// Works in temporary folders below both and removes them afterwards.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fileops/fileops.h"

extern char** environ;

namespace {

// Options that take a test seam (and follow a link given as the source).
fileops::Options seamed(const fileops::Seam& seam, bool followLink = false) {
    fileops::Options o;
    o.seam = &seam;
    o.followLink = followLink;
    return o;
}

using Clock = std::chrono::steady_clock;
constexpr int Rounds = 5;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_fileops: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Runs a tool with its arguments as they are, no shell in between.
void spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        die("spawn " + args[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_fileops: %s failed\n", args[0].c_str());
        std::exit(1);
    }
}

void check(const fileops::Result& r, const char* what) {
    if (!r) {
        std::fprintf(stderr, "bench_fileops: %s: %s\n", what, std::strerror(r.error));
        std::exit(1);
    }
}

void writeFile(const std::string& path, long long bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) die("create " + path);
    std::vector<unsigned long long> buf(1 << 17);
    unsigned long long x = 88172645463325252ull;
    for (long long done = 0; done < bytes;) {
        for (auto& w : buf) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            w = x;
        }
        const size_t n = size_t(std::min<long long>(bytes - done, buf.size() * 8));
        if (write(fd, buf.data(), n) != ssize_t(n)) die("write " + path);
        done += n;
    }
    fsync(fd);
    close(fd);
}

// Reads a file once so that the timed runs start from a warm page cache.
void warm(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buf(1 << 20);
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
}

double seconds(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void removeTree(const std::string& root) {
    nftw(
        root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p), 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
}

struct Pair {
    double ours, base;
};

// Alternates the two contenders, each starting with no dirty data pending.
Pair race(const std::function<void()>& prepare, const std::function<void()>& ours,
          const std::function<void()>& base, const std::function<void()>& undo) {
    std::vector<double> a, b;
    for (int i = 0; i < Rounds; ++i) {
        for (int which = 0; which < 2; ++which) {
            prepare();
            sync();
            (((i + which) % 2 == 0) ? a : b)
                .push_back(seconds(((i + which) % 2 == 0) ? ours : base));
            undo();
        }
    }
    return {median(a), median(b)};
}

void line(const char* what, double bytes, Pair p, const char* baseName) {
    const double mib = bytes / (1 << 20);
    std::printf("%-34s ours %7.3f s %8.0f MiB/s   %-14s %7.3f s %8.0f MiB/s   ratio %.2f\n", what,
                p.ours, mib / p.ours, baseName, p.base, mib / p.base, p.base / p.ours);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [OTHER_FS_FOLDER=/dev/shm] [SIZE_MIB=1024]\n",
                     argv[0]);
        return 2;
    }
    const std::string diskBase = argv[1];
    const std::string memBase = argc > 2 ? argv[2] : "/dev/shm";
    const long long size = (argc > 3 ? std::atoll(argv[3]) : 1024) << 20;

    std::string diskT = diskBase + "/tv-bench-XXXXXX", memT = memBase + "/tv-bench-XXXXXX";
    if (!mkdtemp(diskT.data())) die("mkdtemp " + diskBase);
    if (!mkdtemp(memT.data())) die("mkdtemp " + memBase);
    const std::string disk = diskT, mem = memT;
    struct stat a, b;
    stat(disk.c_str(), &a);
    stat(mem.c_str(), &b);
    if (a.st_dev == b.st_dev) std::printf("note: both folders are on one file system\n");

    const std::string src = disk + "/source.bin";
    writeFile(src, size);
    warm(src);
    std::printf("file of %lld MiB; source in the page cache (read once before timing);\n"
                "sync() before every timed run; median of %d alternating runs; ratio = "
                "baseline time / our time (>1: we are faster)\n\n",
                size >> 20, Rounds);

    auto unlinkIt = [](const std::string& p) { return [p] { unlink(p.c_str()); }; };
    auto nothing = [] {};

    for (const auto& [label, folder] :
         {std::pair<const char*, std::string>{"copy, same disk", disk},
          {"copy, disk -> other fs", mem}}) {
        const std::string dst = folder + "/copy.bin";
        const Pair p = race(
            nothing, [&] { check(fileops::copy(src, dst), "copy"); },
            [&] {
                spawn({"cp", src, dst});
            },
            unlinkIt(dst));
        line(label, double(size), p, "cp");
        fileops::Seam plain;
        plain.plainCopy = true;
        const Pair q = race(
            nothing, [&] { check(fileops::copy(src, dst, seamed(plain)), "copy"); },
            [&] {
                spawn({"cp", src, dst});
            },
            unlinkIt(dst));
        line("  (read/write loop only)", double(size), q, "cp");
    }

    // A durable move: the file is on disk at its new place before the old one goes.
    for (const auto& [label, from, to] : {std::tuple<const char*, std::string, std::string>{
                                              "durable move, other fs -> disk", mem, disk},
                                          {"durable move, disk -> other fs", disk, mem}}) {
        const std::string moving = from + "/moving.bin", moved = to + "/moving.bin";
        const Pair p = race([&] { check(fileops::copy(src, moving), "prepare"); },
                            [&] { check(fileops::move(moving, moved), "move"); },
                            [&] {
                                spawn({"cp", moving, moved});
                                spawn({"sync"});
                                spawn({"rm", moving});
                            },
                            [&] {
                                unlink(moved.c_str());
                                unlink(moving.c_str());
                            });
        line(label, double(size), p, "cp+sync+rm");
    }

    // Within one file system a move is a rename whatever the size.
    std::printf("\n");
    double perMove[2];
    const long long sizes[2] = {1ll << 20, size};
    for (int i = 0; i < 2; ++i) {
        const std::string one = disk + "/one.bin", two = disk + "/sub/one.bin";
        mkdir((disk + "/sub").c_str(), 0755);
        if (i == 0)
            writeFile(one, sizes[0]);
        else
            check(fileops::copy(src, one), "prepare");
        sync();
        std::vector<double> t;
        for (int k = 0; k < 50; ++k) {
            t.push_back(seconds([&] { check(fileops::move(one, two), "move"); }));
            t.push_back(seconds([&] { check(fileops::move(two, one), "move"); }));
        }
        perMove[i] = median(t);
        unlink(one.c_str());
        std::printf("move within the disk, %5lld MiB: %8.1f us per move\n", sizes[i] >> 20,
                    perMove[i] * 1e6);
    }
    std::printf("move within the disk, large / small time: %.2f\n", perMove[1] / perMove[0]);

    removeTree(disk);
    removeTree(mem);
    return 0;
}
