// tv_slowfs BACKING MOUNTPOINT CONTROL [--log FILE] [FUSE OPTIONS...]
//
// A disk that answers slowly, or not at all, as a network disk does when its
// server is far away or gone: a FUSE pass-through of the folder BACKING,
// mounted at MOUNTPOINT (type "fuse.slowfs"), whose every call first waits as
// the file CONTROL says, read anew at each call:
//
//   missing, empty or "0"   no wait
//   a number                that many milliseconds
//   "hang"                  held until the file says otherwise
//   "fail EIO" (ENOTCONN, ETIMEDOUT or a number)   answers that error
//
// A held call ends with EINTR when the kernel interrupts it (its caller got a
// signal or was killed), so that a process stuck on the disk can still be
// ended, as on a network file system. CONTROL.held tells how many calls are
// held now ("0" once the disk is mounted). --log appends one line per call
// as it comes, with the milliseconds since the start ("1234 getattr /path"). The daemon stays in
// the foreground and ends with its parent, unmounting (lazily) on the way; SIGTERM does the same.
//
// Every path reaches the disk afresh (no name or negative cache), so a hang
// holds the next call that names a path; attributes of an open file may be
// kept for a second. The kernel looks up a name new to a folder one at a
// time; one it has seen is looked at again side by side with others.
#define FUSE_USE_VERSION 312
#include <fuse3/fuse.h>
#include <fuse3/fuse_lowlevel.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string g_root;    // the backing folder, absolute
std::string g_control; // the control file
int g_log = -1;        // the call log, or -1

struct Told {
    enum Kind { None, Delay, Hang, Fail } kind = None;
    int value = 0; // milliseconds, or the error
};

int errorNamed(const char* s) {
    if (!std::strncmp(s, "EIO", 3)) return EIO;
    if (!std::strncmp(s, "ENOTCONN", 8)) return ENOTCONN;
    if (!std::strncmp(s, "ETIMEDOUT", 9)) return ETIMEDOUT;
    const int n = std::atoi(s);
    return n > 0 ? n : EIO;
}

Told readControl() {
    Told t;
    const int fd = ::open(g_control.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return t;
    char buf[64] = {};
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return t;
    const char* s = buf;
    while (*s == ' ' || *s == '\t' || *s == '\n')
        ++s;
    if (!std::strncmp(s, "hang", 4)) {
        t.kind = Told::Hang;
    } else if (!std::strncmp(s, "fail", 4)) {
        s += 4;
        while (*s == ' ')
            ++s;
        t.kind = Told::Fail;
        t.value = errorNamed(s);
    } else if (const int ms = std::atoi(s); ms > 0) {
        t.kind = Told::Delay;
        t.value = ms;
    }
    return t;
}

// The count of held calls, written where tests read it: a new file renamed
// over the old, so that a reader never sees half a number.
std::mutex g_heldLock;
int g_held = 0;

void writeHeld(int n) {
    const std::string path = g_control + ".held", temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string text = std::to_string(n) + "\n";
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    if (ok) ::rename(temp.c_str(), path.c_str());
}

struct Held {
    Held() { change(+1); }
    ~Held() { change(-1); }
    static void change(int by) {
        std::lock_guard lock(g_heldLock);
        g_held += by;
        writeHeld(g_held);
    }
};

// The kernel gave up on the call (a signal reached its caller), or the daemon
// is ending.
bool givenUp() {
    if (fuse_interrupted()) return true;
    fuse_context* c = fuse_get_context();
    return c && c->fuse && fuse_session_exited(fuse_get_session(c->fuse));
}

const Clock::time_point g_start = Clock::now();

void logCall(const char* op, const char* path) {
    if (g_log < 0) return;
    const auto ms = std::chrono::duration_cast<milliseconds>(Clock::now() - g_start).count();
    const std::string line =
        std::to_string(ms) + " " + op + " " + (path ? path : "(open file)") + "\n";
    [[maybe_unused]] const ssize_t n = ::write(g_log, line.data(), line.size());
}

// What every call does first: 0 to go on, or the error to answer.
int waitAsTold(const char* op, const char* path) {
    logCall(op, path);
    Told t = readControl();
    if (t.kind == Told::Fail) return -t.value;
    if (t.kind == Told::Delay) {
        const auto end = Clock::now() + milliseconds(t.value);
        for (auto now = Clock::now(); now < end; now = Clock::now()) {
            if (givenUp()) return -EINTR;
            std::this_thread::sleep_for(std::min<Clock::duration>(end - now, milliseconds(5)));
        }
        return 0;
    }
    if (t.kind != Told::Hang) return 0;
    Held held;
    for (;;) {
        if (givenUp()) return -EINTR;
        std::this_thread::sleep_for(milliseconds(10));
        t = readControl();
        if (t.kind == Told::Fail) return -t.value;
        if (t.kind != Told::Hang) return 0;
    }
}

#define WAIT(op, path)                                                                             \
    if (const int w = waitAsTold(op, path)) return w

std::string full(const char* path) {
    return g_root + path;
}

int result(int r) {
    return r < 0 ? -errno : r;
}

void* fsInit(fuse_conn_info* conn, fuse_config* cfg) {
    cfg->use_ino = 1;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->attr_timeout = 1;
    cfg->hard_remove = 1; // no ".fuse_hidden" files in the backing folder
    cfg->nullpath_ok = 1;
    // Names and types only, each chunk of a folder one call. A name seen for
    // the first time in a folder is looked up one at a time, as on every disk
    // of this libfuse (sshfs too): it never tells the kernel that lookups may
    // run side by side. Names seen before are looked at again side by side.
    conn->want &= ~FUSE_CAP_READDIRPLUS;
    return nullptr;
}

int fsGetattr(const char* path, struct stat* st, fuse_file_info* fi) {
    WAIT("getattr", path);
    return result(fi ? ::fstat(int(fi->fh), st) : ::lstat(full(path).c_str(), st));
}

int fsAccess(const char* path, int mask) {
    WAIT("access", path);
    return result(::access(full(path).c_str(), mask));
}

int fsReadlink(const char* path, char* buf, size_t size) {
    WAIT("readlink", path);
    const ssize_t n = ::readlink(full(path).c_str(), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = '\0';
    return 0;
}

struct Dir {
    DIR* dp;
    off_t offset = 0;
    dirent* entry = nullptr; // read but not yet handed over
};

Dir* dirOf(fuse_file_info* fi) {
    return reinterpret_cast<Dir*>(uintptr_t(fi->fh));
}

int fsOpendir(const char* path, fuse_file_info* fi) {
    WAIT("opendir", path);
    DIR* dp = ::opendir(full(path).c_str());
    if (!dp) return -errno;
    fi->fh = uintptr_t(new Dir{dp});
    return 0;
}

// One chunk of the folder a call, from where the kernel asks.
int fsReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
              fuse_readdir_flags) {
    WAIT("readdir", path);
    Dir* d = dirOf(fi);
    if (offset != d->offset) {
        ::seekdir(d->dp, offset);
        d->entry = nullptr;
        d->offset = offset;
    }
    for (;;) {
        if (!d->entry) {
            errno = 0;
            d->entry = ::readdir(d->dp);
            if (!d->entry) return -errno;
        }
        struct stat st = {};
        st.st_ino = d->entry->d_ino;
        st.st_mode = DTTOIF(d->entry->d_type);
        const off_t next = ::telldir(d->dp);
        if (fill(buf, d->entry->d_name, &st, next, fuse_fill_dir_flags(0))) return 0;
        d->entry = nullptr;
        d->offset = next;
    }
}

// Releases come after the caller has gone on (close does not wait for them):
// they never wait.
int fsReleasedir(const char*, fuse_file_info* fi) {
    Dir* d = dirOf(fi);
    ::closedir(d->dp);
    delete d;
    return 0;
}

int fsMknod(const char* path, mode_t mode, dev_t rdev) {
    WAIT("mknod", path);
    return result(::mknod(full(path).c_str(), mode, rdev));
}

int fsMkdir(const char* path, mode_t mode) {
    WAIT("mkdir", path);
    return result(::mkdir(full(path).c_str(), mode));
}

int fsUnlink(const char* path) {
    WAIT("unlink", path);
    return result(::unlink(full(path).c_str()));
}

int fsRmdir(const char* path) {
    WAIT("rmdir", path);
    return result(::rmdir(full(path).c_str()));
}

int fsSymlink(const char* target, const char* path) {
    WAIT("symlink", path);
    return result(::symlink(target, full(path).c_str()));
}

int fsRename(const char* from, const char* to, unsigned int flags) {
    WAIT("rename", from);
    return result(::renameat2(AT_FDCWD, full(from).c_str(), AT_FDCWD, full(to).c_str(), flags));
}

int fsLink(const char* from, const char* to) {
    WAIT("link", to);
    return result(::link(full(from).c_str(), full(to).c_str()));
}

int fsChmod(const char* path, mode_t mode, fuse_file_info* fi) {
    WAIT("chmod", path);
    return result(fi ? ::fchmod(int(fi->fh), mode) : ::chmod(full(path).c_str(), mode));
}

int fsChown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    WAIT("chown", path);
    return result(fi ? ::fchown(int(fi->fh), uid, gid) : ::lchown(full(path).c_str(), uid, gid));
}

int fsTruncate(const char* path, off_t size, fuse_file_info* fi) {
    WAIT("truncate", path);
    return result(fi ? ::ftruncate(int(fi->fh), size) : ::truncate(full(path).c_str(), size));
}

int fsUtimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
    WAIT("utimens", path);
    return result(fi ? ::futimens(int(fi->fh), tv)
                     : ::utimensat(AT_FDCWD, full(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int fsCreate(const char* path, mode_t mode, fuse_file_info* fi) {
    WAIT("create", path);
    const int fd = ::open(full(path).c_str(), fi->flags | O_CLOEXEC, mode);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int fsOpen(const char* path, fuse_file_info* fi) {
    WAIT("open", path);
    const int fd = ::open(full(path).c_str(), fi->flags | O_CLOEXEC);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int fsRead(const char* path, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    WAIT("read", path);
    const ssize_t n = ::pread(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}

int fsWrite(const char* path, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    WAIT("write", path);
    const ssize_t n = ::pwrite(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}

int fsStatfs(const char* path, struct statvfs* st) {
    WAIT("statfs", path);
    return result(::statvfs(full(path).c_str(), st));
}

// Called at each close(); what close reports of the writing.
int fsFlush(const char* path, fuse_file_info* fi) {
    WAIT("flush", path);
    return result(::close(::dup(int(fi->fh))));
}

int fsRelease(const char*, fuse_file_info* fi) {
    ::close(int(fi->fh));
    return 0;
}

int fsFsync(const char* path, int datasync, fuse_file_info* fi) {
    WAIT("fsync", path);
    return result(datasync ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

int fsFallocate(const char* path, int mode, off_t offset, off_t length, fuse_file_info* fi) {
    WAIT("fallocate", path);
    return result(::fallocate(int(fi->fh), mode, offset, length));
}

ssize_t fsCopyFileRange(const char* path, fuse_file_info* in, off_t inOffset, const char*,
                        fuse_file_info* out, off_t outOffset, size_t size, int flags) {
    WAIT("copy_file_range", path);
    const ssize_t n =
        ::copy_file_range(int(in->fh), &inOffset, int(out->fh), &outOffset, size, unsigned(flags));
    return n < 0 ? -errno : n;
}

off_t fsLseek(const char* path, off_t offset, int whence, fuse_file_info* fi) {
    WAIT("lseek", path);
    const off_t r = ::lseek(int(fi->fh), offset, whence);
    return r < 0 ? -errno : r;
}

int fsSetxattr(const char* path, const char* name, const char* value, size_t size, int flags) {
    WAIT("setxattr", path);
    return result(::lsetxattr(full(path).c_str(), name, value, size, flags));
}

int fsGetxattr(const char* path, const char* name, char* value, size_t size) {
    WAIT("getxattr", path);
    const ssize_t n = ::lgetxattr(full(path).c_str(), name, value, size);
    return n < 0 ? -errno : int(n);
}

int fsListxattr(const char* path, char* list, size_t size) {
    WAIT("listxattr", path);
    const ssize_t n = ::llistxattr(full(path).c_str(), list, size);
    return n < 0 ? -errno : int(n);
}

int fsRemovexattr(const char* path, const char* name) {
    WAIT("removexattr", path);
    return result(::lremovexattr(full(path).c_str(), name));
}

fuse_operations operations() {
    fuse_operations op = {};
    op.init = fsInit;
    op.getattr = fsGetattr;
    op.access = fsAccess;
    op.readlink = fsReadlink;
    op.opendir = fsOpendir;
    op.readdir = fsReaddir;
    op.releasedir = fsReleasedir;
    op.mknod = fsMknod;
    op.mkdir = fsMkdir;
    op.unlink = fsUnlink;
    op.rmdir = fsRmdir;
    op.symlink = fsSymlink;
    op.rename = fsRename;
    op.link = fsLink;
    op.chmod = fsChmod;
    op.chown = fsChown;
    op.truncate = fsTruncate;
    op.utimens = fsUtimens;
    op.create = fsCreate;
    op.open = fsOpen;
    op.read = fsRead;
    op.write = fsWrite;
    op.statfs = fsStatfs;
    op.flush = fsFlush;
    op.release = fsRelease;
    op.fsync = fsFsync;
    op.fallocate = fsFallocate;
    op.copy_file_range = fsCopyFileRange;
    op.lseek = fsLseek;
    op.setxattr = fsSetxattr;
    op.getxattr = fsGetxattr;
    op.listxattr = fsListxattr;
    op.removexattr = fsRemovexattr;
    return op;
}

int usage() {
    std::fprintf(stderr, "usage: tv_slowfs BACKING MOUNTPOINT CONTROL [--log FILE] [FUSE "
                         "OPTIONS...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    // A test that dies leaves no disk behind.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    char root[PATH_MAX];
    if (!::realpath(argv[1], root)) {
        std::fprintf(stderr, "tv_slowfs: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    g_root = root;
    const char* point = argv[2];
    g_control = argv[3];

    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    fuse_opt_add_arg(&args, argv[0]);
    std::string options = "fsname=slowfs,subtype=slowfs,default_permissions";
    if (::geteuid() == 0) options += ",allow_other";
    fuse_opt_add_arg(&args, "-o");
    fuse_opt_add_arg(&args, options.c_str());
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--log") && i + 1 < argc) {
            g_log = ::open(argv[++i], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (g_log < 0) {
                std::fprintf(stderr, "tv_slowfs: %s: %s\n", argv[i], std::strerror(errno));
                return 1;
            }
        } else {
            fuse_opt_add_arg(&args, argv[i]);
        }
    }

    const fuse_operations op = operations();
    fuse* f = fuse_new(&args, &op, sizeof op, nullptr);
    if (!f) {
        fuse_opt_free_args(&args);
        return 1;
    }
    int status = 1;
    if (fuse_mount(f, point) == 0) {
        fuse_session* se = fuse_get_session(f);
        fuse_set_signal_handlers(se);
        writeHeld(0);
        // Every held call ties up a thread; an interrupt needs a free one.
        fuse_loop_config* loop = fuse_loop_cfg_create();
        fuse_loop_cfg_set_max_threads(loop, 1000);
        status = fuse_loop_mt(f, loop) == 0 ? 0 : 1;
        fuse_loop_cfg_destroy(loop);
        fuse_remove_signal_handlers(se);
        fuse_unmount(f);
    }
    fuse_destroy(f);
    fuse_opt_free_args(&args);
    if (g_log >= 0) ::close(g_log);
    return status;
}
