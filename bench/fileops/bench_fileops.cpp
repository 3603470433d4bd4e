// Speed of the file operation core against the system's tools, same run:
//   file:  copy of a large file on one disk and from disk to /dev/shm against
//          cp, a durable move across file systems against cp && sync && rm,
//          a move within one file system for a small and a large file;
//   trees: a folder of 10,000 small files (4 KiB) and one of 20 files of
//          50 MiB, copied on one disk and to the other file system against
//          cp -a, and moved across file systems against cp -a && sync && rm -r.
// Usage: bench_fileops FOLDER [OTHER_FS_FOLDER=/dev/shm] [SIZE_MIB=1024] [file|trees|all]
// Works in temporary folders below both and removes them afterwards.
#include "../../tests/common/allocator.h"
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

// POSIX leaves this declaration to the program. spawn() passes it on, so the tools run with this
// process's own environment.
extern char** environ;

namespace {

// Options that take a test seam.
fileops::Options seamed(const fileops::Seam& seam) {
    // The options hold the seam's address, not a copy, so the seam must live until the call that
    // uses them has returned.
    fileops::Options o;
    o.seam = &seam;
    return o;
}

using Clock = std::chrono::steady_clock;
// Timed runs of each contender in one race(). The count is odd, so median() has a true middle to
// pick: the third smallest of five times.
constexpr int Rounds = 5;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_fileops: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Runs a tool with its arguments as they are, no shell in between.
void spawn(std::vector<std::string> args) {
    // The pointers go into the strings of `args`, which is taken by value so that they are
    // writable and stay in place until the tool has ended. Adding to `args` after this loop could
    // leave them dangling.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The argument list must end with a null pointer, which is how the new process finds its end.
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        die("spawn " + args[0]);
    int status = 0;
    // Waiting here makes the measured time cover the tool from start to exit. It also lets a
    // sequence such as cp, sync, rm run strictly one after the other.
    waitpid(pid, &status, 0);
    // A baseline that failed would leave a short, meaningless time, so anything but a normal exit
    // with status 0 ends the benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_fileops: %s failed\n", args[0].c_str());
        std::exit(1);
    }
}

// Wraps each call of the core, inside the timed part too, so that a failed operation ends the
// program instead of entering the figures as a fast one.
void check(const fileops::Result& r, const char* what) {
    if (!r) {
        std::fprintf(stderr, "bench_fileops: %s: %s\n", what, std::strerror(r.error));
        std::exit(1);
    }
}

// Creates a new file of exactly `bytes` bytes. O_EXCL makes a leftover of the same name an error
// instead of overwriting it. With `durable` the data is on disk on return; makeTree() turns that
// off, since one fsync per file would be slow, and calls sync() once at the end.
void writeFile(const std::string& path, long long bytes, bool durable = true) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) die("create " + path);
    std::vector<unsigned long long> buf(1 << 17);
    // A fixed, non-zero start value: the same contents come out in every run, and a xorshift
    // generator started at zero would yield nothing but zeros.
    unsigned long long x = 88172645463325252ull;
    for (long long done = 0; done < bytes;) {
        // Refilled for each chunk with `x` carried on, so the chunks of a large file differ from
        // one another.
        for (auto& w : buf) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            w = x;
        }
        // The buffer is 131,072 words of 8 bytes, 1 MiB. A file of 2.5 MiB is written as 1, 1 and
        // 0.5 MiB, a 4 KiB one in a single short write.
        const size_t n = size_t(std::min<long long>(bytes - done, buf.size() * 8));
        if (write(fd, buf.data(), n) != ssize_t(n)) die("write " + path);
        done += n;
    }
    if (durable) fsync(fd);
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

// Wall time of one call, by a clock that never steps back when the system time is set.
double seconds(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: for 100 samples, the 51st smallest. The list must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Removes the contents before their folder (FTW_DEPTH), as a folder must be empty to go, and takes
// symbolic links as links instead of following them (FTW_PHYS). The callback returns 0 whatever
// remove() says, so one entry that stays does not stop the walk.
void removeTree(const std::string& root) {
    nftw(
        root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p), 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Median seconds of the file operation core and of the system's tool.
struct Pair {
    double ours, base;
};

// Alternates the two contenders, each starting with no dirty data pending.
Pair race(const std::function<void()>& prepare, const std::function<void()>& ours,
          const std::function<void()>& base, const std::function<void()>& undo) {
    // Whoever goes first changes with each round: ours then base in round 0, base then ours in
    // round 1. A drift in the machine's speed thus falls on both. Only the contender itself is
    // timed; prepare(), sync() and undo() stay outside.
    std::vector<double> a, b;
    for (int i = 0; i < Rounds; ++i) {
        for (int which = 0; which < 2; ++which) {
            prepare();
            // Comes after prepare() so that the writeback of what it has just copied, or of the
            // previous run, is not charged to the contender.
            sync();
            (((i + which) % 2 == 0) ? a : b)
                .push_back(seconds(((i + which) % 2 == 0) ? ours : base));
            // Each run must find its target absent again, the second contender of a round just as
            // the first.
            undo();
        }
    }
    return {median(a), median(b)};
}

// A folder of `folders` sub-folders holding `files` files of `bytes` each.
void makeTree(const std::string& root, int folders, int files, long long bytes) {
    if (mkdir(root.c_str(), 0755) != 0) die("mkdir " + root);
    for (int f = 0; f < folders; ++f) {
        const std::string sub = root + "/folder " + std::to_string(f);
        if (mkdir(sub.c_str(), 0755) != 0) die("mkdir " + sub);
        for (int i = 0; i < files; ++i)
            writeFile(sub + "/file " + std::to_string(i) + ".dat", bytes, false);
    }
    // The files were written without fsync, so this one call brings the whole tree to disk.
    sync();
}

// Reads each regular file of the tree once. Symbolic links and special files are passed over, as
// opening a pipe, say, could block.
void warmTree(const std::string& root) {
    nftw(
        root.c_str(),
        [](const char* p, const struct stat* st, int type, FTW*) {
            if (type == FTW_F && S_ISREG(st->st_mode)) warm(p);
            return 0;
        },
        16, FTW_PHYS);
}

// Prints one row. A ratio above 1 means the core was faster: 0.5 s against 1.0 s for 1024 MiB
// gives 2048 and 1024 MiB/s, ratio 2.00.
void line(const char* what, double bytes, Pair p, const char* baseName) {
    const double mib = bytes / (1 << 20);
    std::printf("%-34s ours %7.3f s %8.0f MiB/s   %-14s %7.3f s %8.0f MiB/s   ratio %.2f\n", what,
                p.ours, mib / p.ours, baseName, p.base, mib / p.base, p.base / p.ours);
}

void fileFigures(const std::string& disk, const std::string& mem, long long size) {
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
        // The same copy once more with this seam set, raced against its own fresh runs of cp and
        // not the figures above.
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
        // A move uses up its source, so prepare() makes a new copy of it before each run, and the
        // final sync() in race() flushes that copy first.
        const std::string moving = from + "/moving.bin", moved = to + "/moving.bin";
        const Pair p = race([&] { check(fileops::copy(src, moving), "prepare"); },
                            [&] { check(fileops::move(moving, moved), "move"); },
                            [&] {
                                spawn({"cp", moving, moved});
                                spawn({"sync"});
                                spawn({"rm", moving});
                            },
                            [&] {
                                // Clears both places, since a finished move leaves just the new
                                // one; unlink() on the missing one fails without harm.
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
        // Fails on the second pass because the folder is already there, which is fine.
        mkdir((disk + "/sub").c_str(), 0755);
        if (i == 0)
            writeFile(one, sizes[0]);
        else
            check(fileops::copy(src, one), "prepare");
        sync();
        std::vector<double> t;
        // Each pass moves the file there and back, so it ends where it began and can be removed
        // under its first name. That makes 100 samples per size.
        for (int k = 0; k < 50; ++k) {
            t.push_back(seconds([&] { check(fileops::move(one, two), "move"); }));
            t.push_back(seconds([&] { check(fileops::move(two, one), "move"); }));
        }
        perMove[i] = median(t);
        unlink(one.c_str());
        std::printf("move within the disk, %5lld MiB: %8.1f us per move\n", sizes[i] >> 20,
                    perMove[i] * 1e6);
    }
    // Near 1 when the time of a move does not depend on the size of the file.
    std::printf("move within the disk, large / small time: %.2f\n", perMove[1] / perMove[0]);

    unlink(src.c_str());
}

void treeFigures(const std::string& disk, const std::string& mem) {
    struct Shape {
        const char* name;
        int folders, files;
        long long bytes;
    };
    // 10 folders of 1000 files make about 39 MiB, where the work per file dominates; 20 large
    // files make 1000 MiB, where throughput does.
    const Shape shapes[] = {{"10,000 files of 4 KiB", 10, 1000, 4 << 10},
                            {"20 files of 50 MiB", 1, 20, 50ll << 20}};
    std::printf("\nfolders: source in the page cache; sync() before every timed run; median of "
                "%d alternating runs; ratio = baseline time / our time\n\n",
                Rounds);
    for (const Shape& shape : shapes) {
        const std::string src = disk + "/tree";
        makeTree(src, shape.folders, shape.files, shape.bytes);
        warmTree(src);
        const double bytes = double(shape.folders) * shape.files * double(shape.bytes);
        std::printf("%s\n", shape.name);
        for (const auto& [label, folder] :
             {std::pair<const char*, std::string>{"  copy, same disk", disk},
              {"  copy, disk -> other fs", mem}}) {
            // Must not exist when a run starts: cp -a would then copy into it, to copy/tree,
            // instead of creating it.
            const std::string dst = folder + "/copy";
            const Pair p = race([] {}, [&] { check(fileops::copy(src, dst), "copy"); },
                                [&] {
                                    spawn({"cp", "-a", src, dst});
                                },
                                [&] { removeTree(dst); });
            line(label, bytes, p, "cp -a");
        }
        for (const auto& [label, from, to] : {std::tuple<const char*, std::string, std::string>{
                                                  "  move, disk -> other fs", disk, mem},
                                              {"  move, other fs -> disk", mem, disk}}) {
            const std::string moving = from + "/moving", moved = to + "/moved";
            const Pair p = race([&] { check(fileops::copy(src, moving), "prepare"); },
                                [&] { check(fileops::move(moving, moved), "move"); },
                                [&] {
                                    spawn({"cp", "-a", moving, moved});
                                    spawn({"sync"});
                                    spawn({"rm", "-r", moving});
                                },
                                [&] {
                                    removeTree(moved);
                                    removeTree(moving);
                                });
            line(label, bytes, p, "cp-a+sync+rm");
        }
        // The next shape uses the same path, and makeTree() ends the program if that folder
        // exists.
        removeTree(src);
    }
}

} // namespace

int main(int argc, char** argv) {
    fx::allocatorAsInProgram();
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s FOLDER [OTHER_FS_FOLDER=/dev/shm] [SIZE_MIB=1024] "
                     "[file|trees|all]\n",
                     argv[0]);
        return 2;
    }
    const std::string diskBase = argv[1];
    const std::string memBase = argc > 2 ? argv[2] : "/dev/shm";
    // MiB to bytes: 1024 << 20 is 1,073,741,824.
    const long long size = (argc > 3 ? std::atoll(argv[3]) : 1024) << 20;
    const std::string what = argc > 4 ? argv[4] : "all";

    // mkdtemp() writes the generated name over the X's, so these strings have to be modifiable.
    std::string diskT = diskBase + "/tv-bench-XXXXXX", memT = memBase + "/tv-bench-XXXXXX";
    if (!mkdtemp(diskT.data())) die("mkdtemp " + diskBase);
    if (!mkdtemp(memT.data())) die("mkdtemp " + memBase);
    const std::string disk = diskT, mem = memT;
    struct stat a, b;
    stat(disk.c_str(), &a);
    stat(mem.c_str(), &b);
    // The rows for another file system then cross none, and a move between the two folders can be
    // a plain rename.
    if (a.st_dev == b.st_dev) std::printf("note: both folders are on one file system\n");
    // Anything other than "file" or "trees" runs both parts.
    if (what != "trees") fileFigures(disk, mem, size);
    if (what != "file") treeFigures(disk, mem);
    removeTree(disk);
    removeTree(mem);
    return 0;
}
