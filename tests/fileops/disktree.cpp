/*
 * Builds small trees of files, links and folders for tests, reads them back from disk and lists
 * how two readings differ. A test makes its files with the builders, takes a snapshot, edits that
 * map into what it expects, runs its operation and passes a second snapshot to diff. Each snapshot
 * walks the folders and turns every name into an entry through read, which looks at the link and
 * not its target unless told otherwise. Paths stay raw bytes throughout and are escaped only for
 * printing. A refused call in a builder or reader mostly ends the process through die.
 */
#include "disktree.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace disktree {
namespace {

// The reason printed is the errno of the call that just failed. Aborting skips destructors, so
// temporary folders of the running test stay on the disk.
[[noreturn]] void die(const char* what, const std::string& path) {
    std::fprintf(stderr, "disktree: %s %s: %s\n", what, show(path).c_str(), std::strerror(errno));
    std::abort();
}

// Reads until end of file and ignores the reported size, so files that claim to be empty but have
// contents, as under /proc, come back whole.
std::string slurp(const std::string& path) {
    // Looking must not change access times.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOATIME);
    // Linux grants O_NOATIME only to the file's owner or a privileged process. For others this
    // second open works, but it may move the access time.
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) die("open", path);
    std::string out;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) die("read", path);
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return out;
}

// Sizes are asked for first, then the data is fetched into a buffer of that size. A file system
// without attributes gives the same empty map as a file that has none.
std::map<std::string, std::string> userXattrs(const std::string& path, bool follow) {
    std::map<std::string, std::string> out;
    auto list = follow ? ::listxattr : ::llistxattr;
    auto get = follow ? ::getxattr : ::lgetxattr;
    const ssize_t n = list(path.c_str(), nullptr, 0);
    if (n <= 0) return out;
    std::vector<char> names(static_cast<size_t>(n));
    const ssize_t got = list(path.c_str(), names.data(), names.size());
    // The list is a run of NUL-terminated names: for "user.a" and "user.b" the position goes 0, 7,
    // 14 and stops.
    for (ssize_t at = 0; at < got;) {
        const std::string name(names.data() + at);
        at += ssize_t(name.size()) + 1;
        if (name.rfind("user.", 0) != 0) continue;
        const ssize_t len = get(path.c_str(), name.c_str(), nullptr, 0);
        std::string value(size_t(std::max<ssize_t>(len, 0)), '\0');
        if (len > 0) get(path.c_str(), name.c_str(), value.data(), value.size());
        out[name] = value;
    }
    return out;
}

std::string showTime(timespec t) {
    return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
}

// Long contents appear only as a byte count and attribute values are cut to 20 bytes. That
// shortens the message alone, since diff compares them whole.
std::string describe(const Entry& e) {
    std::ostringstream s;
    s << e.kind << " mode " << std::oct << e.mode << std::dec << " mtime " << showTime(e.mtime)
      << " atime " << showTime(e.atime) << " " << e.bytes.size() << " bytes";
    if (e.kind == 'l')
        s << " -> " << show(e.bytes);
    else if (e.bytes.size() <= 40)
        s << " \"" << show(e.bytes) << "\"";
    for (const auto& [k, v] : e.xattrs)
        s << " " << k << "=" << show(v.substr(0, 20));
    return s.str();
}

bool same(timespec a, timespec b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// Going through unsigned char keeps bytes from 0x80 up at two hex digits. The backslash is escaped
// too, so a real "\x0a" in a name cannot be taken for a newline, which prints the same way.
std::string show(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

Entry read(const std::string& path, bool followLink) {
    struct stat st;
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        die("stat", path);
    Entry e;
    e.mode = st.st_mode & 07777;
    e.atime = st.st_atim;
    e.mtime = st.st_mtim;
    e.blocks = st.st_blocks;
    // Contents are read for regular files only, so a pipe or device is never opened here and
    // cannot block the test.
    if (S_ISREG(st.st_mode)) {
        e.kind = 'f';
        e.bytes = slurp(path);
    } else if (S_ISLNK(st.st_mode)) {
        e.kind = 'l';
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        // readlink adds no terminating NUL and returns the length, so the buffer is cut to it; a
        // failure leaves an empty target.
        target.resize(size_t(std::max<ssize_t>(n, 0)));
        e.bytes = target;
    } else if (S_ISDIR(st.st_mode)) {
        e.kind = 'd';
        e.atime = e.mtime = {}; // changes with every entry made or removed
    } else {
        e.kind = S_ISFIFO(st.st_mode) ? 'p' : 'o';
    }
    // A link looked at as itself gets no attributes, since Linux allows user.* only on regular
    // files and folders.
    if (e.kind != 'l' || followLink) e.xattrs = userXattrs(path, followLink);
    return e;
}

namespace {

// Everything below `root` into `tree`; one map for the whole, as merging each
// level's into its parent's costs the square of a deep tree's depth.
void snapshotInto(Tree& tree, const std::string& root, const std::string& prefix) {
    // The names first, so that a deep tree holds no descriptor per level.
    std::vector<std::string> names;
    DIR* dir = ::opendir(root.c_str());
    if (!dir) die("opendir", root);
    while (dirent* d = ::readdir(dir))
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            names.emplace_back(d->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string rel = prefix + name;
        // The reference stays valid while the recursion adds entries, because std::map never moves
        // its nodes. A link to a folder has kind 'l' and is not entered, so links cannot make the
        // walk loop.
        const Entry& e = tree[rel] = read(root + "/" + name);
        if (e.kind == 'd') snapshotInto(tree, root + "/" + name, rel + "/");
    }
}

} // namespace

// The root itself gets no entry. With the prefix "D/", a file a/x below it is listed as "D/a/x".
Tree snapshot(const std::string& root, const std::string& prefix) {
    Tree tree;
    snapshotInto(tree, root, prefix);
    return tree;
}

std::string diff(const Tree& expected, const Tree& actual, const std::set<std::string>& mayBeRead) {
    std::string out;
    for (const auto& [name, e] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end()) {
            out += "  missing: " + show(name) + " (" + describe(e) + ")\n";
            continue;
        }
        const Entry& a = it->second;
        // Folders pass this test as well, because read sets their times to zero.
        const bool atimeOk = mayBeRead.count(name) || e.kind == 'l' || same(e.atime, a.atime);
        if (e.kind != a.kind || e.bytes != a.bytes || e.mode != a.mode || !same(e.mtime, a.mtime) ||
            !atimeOk || e.xattrs != a.xattrs)
            out += "  changed: " + show(name) + "\n    want " + describe(e) + "\n    got  " +
                   describe(a) + "\n";
    }
    for (const auto& [name, a] : actual)
        if (!expected.count(name)) out += "  extra:   " + show(name) + " (" + describe(a) + ")\n";
    return out;
}

void becomeTestUser() {
    const char* user = std::getenv("TV_TEST_USER");
    if (!user || !*user) return;
    if (::geteuid() != 0) {
        std::fprintf(stderr, "already an ordinary user: the plain run is this one\n");
        std::exit(77);
    }
    // Groups and group id go first: once the user id is given up, the process may no longer change
    // them. The number serves as both user and group id, and setting the real, effective and saved
    // ids leaves no way back to root.
    const uid_t uid = uid_t(std::strtoul(user, nullptr, 10));
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
        std::perror("becoming the test user");
        std::exit(1);
    }
    // The leak checker looks at the process from a thread of its own.
    ::prctl(PR_SET_DUMPABLE, 1);
}

// Contents go before their folder, and links are removed without being followed. The callback
// returns 0 whatever happens, so one entry that cannot be removed does not stop the walk.
void removeTree(const std::string& root) {
    ::nftw(
        root.c_str(),
        [](const char* path, const struct stat*, int type, FTW*) {
            if (type == FTW_DP) ::chmod(path, 0700);
            return ::remove(path) == 0 || errno == ENOENT ? 0 : 0;
        },
        64, FTW_DEPTH | FTW_PHYS);
}

void makeFile(const std::string& path, const std::string& bytes, mode_t mode,
              const std::map<std::string, std::string>& xattrs) {
    // Starts as 0600 and gets its real mode last: setting user attributes needs write permission
    // on the file, which a mode such as 0444 would deny its owner. fchmod also escapes the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) die("create", path);
    // write may take fewer bytes than offered, so it goes on from where the last call stopped.
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) die("write", path);
        at += size_t(n);
    }
    for (const auto& [k, v] : xattrs)
        if (::fsetxattr(fd, k.c_str(), v.data(), v.size(), 0) != 0) die("setxattr", path);
    if (::fchmod(fd, mode) != 0) die("chmod", path);
    ::close(fd);
}

void setTimes(const std::string& path, timespec atime, timespec mtime, bool link) {
    const timespec times[2] = {atime, mtime};
    if (::utimensat(AT_FDCWD, path.c_str(), times, link ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        die("utimensat", path);
}

void makeLink(const std::string& path, const std::string& target) {
    if (::symlink(target.c_str(), path.c_str()) != 0) die("symlink", path);
}

// The mode is set again after mkdir, which subtracts the umask; without that 01777 would usually
// lose write bits.
void makeFolder(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) != 0) die("mkdir", path);
    ::chmod(path.c_str(), mode);
}

// Each call names a single component, so the path length limit is never met, and only the current
// folder stays open. A depth of 2 gives path/d/d/f, a depth of 0 gives path/f.
void makeChain(const std::string& path, int depth, const std::string& bytes) {
    int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) die("open", path);
    for (int i = 0; i < depth; ++i) {
        if (::mkdirat(dir, "d", 0755) != 0) die("mkdir in", path);
        const int sub = ::openat(dir, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        if (sub < 0) die("open below", path);
        dir = sub;
    }
    const int fd = ::openat(dir, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        die("write below", path);
    ::close(fd);
    ::close(dir);
}

void makeFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) die("mkfifo", path);
}

void makeSparse(const std::string& path, long long size, std::initializer_list<long long> at) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) die("create", path);
    // Extends the file as one hole; only the blocks written below take up space.
    if (::ftruncate(fd, size) != 0) die("truncate", path);
    std::string block(4096, '\0');
    // The letters start at a place that depends on the block number: offset 0 begins with 'A',
    // offset 4096 with 'B'. A block that lands at the wrong offset can thus be told apart.
    for (long long off : at) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char('A' + (off / 4096 + i) % 26);
        if (::pwrite(fd, block.data(), block.size(), off) != ssize_t(block.size()))
            die("pwrite", path);
    }
    ::close(fd);
}

} // namespace disktree
