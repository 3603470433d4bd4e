/*
 * Gathers the figures of one item, turns them into display text, and adds up what a folder holds.
 * itemInfo runs off the UI thread and leaves `type` unset, since typeText works that out from the
 * finished result on the UI thread. FolderCounter keeps one job at a time: count walks the tree on
 * a lane thread and hands over copies of its running totals, which start's callback emits as
 * `counted`.
 */
#include "shell/iteminfo.h"
#include "shell/columns.h"
#include "shell/icons.h"
#include "shell/paths.h"
#include "shell/types.h"

#include "fileops/entries.h"

#include <QDateTime>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

// Holds before 1970 too, as tv_nsec counts forward from tv_sec: -1 s and 500000000 ns give -500.
qint64 ms(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The _r call fills our own buffer, as several jobs may ask at once. It returns 0 with `found`
// null for an unknown uid; that and a failure both give the number.
QString userName(uid_t uid) {
    std::vector<char> buf(16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid) {
    std::vector<char> buf(16384);
    struct group gr;
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

} // namespace

ItemInfo itemInfo(const QByteArray& path) {
    offUiThread("itemInfo");
    ItemInfo info;
    const QByteArray name = fileName(path);
    // The root has no last component, so its whole path serves as the name.
    info.name = decodeName(name.isEmpty() ? path : name);
    const QByteArray up = parentPath(path);
    info.location = up.isEmpty() ? QString() : decodeName(up);
    struct stat st;
    // On failure the name and location are already filled in, so the caller can still say which
    // item it was.
    if (::lstat(path.constData(), &st) != 0) {
        info.error = errno;
        return info;
    }
    info.ok = true;
    info.folder = S_ISDIR(st.st_mode);
    info.link = S_ISLNK(st.st_mode);
    info.size = st.st_size;
    info.mtime = ms(st.st_mtim);
    info.atime = ms(st.st_atim);
    info.mode = st.st_mode;
    info.uid = st.st_uid;
    info.gid = st.st_gid;
    info.owner = userName(st.st_uid);
    info.group = groupName(st.st_gid);
    if (info.link) {
        // readlink adds no terminating NUL, so its count sets the length; a failed read leaves the
        // target empty.
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        target.truncate(n < 0 ? 0 : n);
        info.linkTarget = decodeName(target);
    }
    return info;
}

QString typeText(const ItemInfo& info) {
    if (info.folder) return Types::comment(Types::byMime(QStringLiteral("inode/directory")));
    if (info.link) return Types::comment(Types::byMime(QStringLiteral("inode/symlink")));
    return Icons::typeName(info.name);
}

QString sizeText(qint64 bytes) {
    return bytes < 1024 ? byteCount(bytes)
                        : byteCount(bytes) + QStringLiteral(" (") + formatSize(bytes) + u')';
}

QString permissionText(quint32 mode) {
    QString s(9, u'-');
    const char rwx[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (mode & (0400u >> i)) s[i] = QLatin1Char(rwx[i]);
    // Runs after the loop, since it reads the x already placed: 01777 ends in "t", 01776 in "T".
    auto special = [&](int at, quint32 bit, char16_t set, char16_t setNoExec) {
        if (mode & bit) s[at] = s[at] == u'-' ? QChar(setNoExec) : QChar(set);
    };
    special(2, S_ISUID, u's', u'S');
    special(5, S_ISGID, u's', u'S');
    special(8, S_ISVTX, u't', u'T');
    return s;
}

QString octalText(quint32 mode) {
    const quint32 bits = mode & 07777;
    // Pads to keep leading zeros: 0007 gives "007", 01777 gives "1777".
    return QString::number(bits, 8).rightJustified(bits > 0777 ? 4 : 3, u'0');
}

QString dateTimeText(qint64 msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch)
        .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

FolderCounter::FolderCounter(QObject* parent) : QObject(parent) {}

FolderCounter::~FolderCounter() {
    stop();
}

void FolderCounter::stop() {
    m_job.cancel();
}

namespace {

struct Totals {
    qint64 bytes = 0, files = 0, folders = 0;
    bool done = false;
};

void count(const QByteArray& path, JobControl<Totals>& job) {
    offUiThread("FolderCounter");
    Totals t;
    auto last = std::chrono::steady_clock::now();
    // Depth-first with an explicit stack of open folders.
    std::vector<fileops::FolderEntries> stack;
    stack.emplace_back(AT_FDCWD, path.constData());
    struct stat top;
    // An unreadable top folder skips the walk, yet the final report still goes out, with zeros.
    if (!stack.back() || ::fstat(stack.back().fd(), &top) != 0) stack.clear();
    while (!stack.empty() && !job.cancelled()) {
        fileops::FolderEntries& d = stack.back();
        const dirent* e = d.next();
        if (!e) {
            stack.pop_back();
            continue;
        }
        struct stat st;
        if (::fstatat(d.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ++t.folders;
            // The folder itself is counted even when it is not entered. Each level keeps a
            // descriptor open, hence the depth limit.
            if (st.st_dev != top.st_dev || stack.size() > 256) continue;
            fileops::FolderEntries sub(d.fd(), e->d_name, false);
            // push_back may move the stack's elements, so `d` must not be used after it.
            if (sub) stack.push_back(std::move(sub));
        } else {
            ++t.files;
            t.bytes += st.st_size;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last > std::chrono::milliseconds(100)) {
            last = now;
            job.report(t);
        }
    }
    t.done = true;
    job.report(t);
}

} // namespace

void FolderCounter::start(const QByteArray& path) {
    // Cancels the earlier count first, so its totals cannot mix with the new ones.
    stop();
    m_job = startJob<Totals>(
        path, this, [path](JobControl<Totals>& job) { count(path, job); },
        [this](const Totals& t) { emit counted(t.bytes, t.files, t.folders, t.done); });
}

} // namespace shell
