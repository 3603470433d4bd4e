#include "shell/folders.h"
#include "shell/folders_p.h"
#include "shell/paths.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <thread>
#include <unicode/ucol.h>
#include <unistd.h>

namespace shell {

namespace detail {

QByteArray collationLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C) return "en_US";
    return locale.name().toLatin1();
}

} // namespace detail

namespace {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

// Natural (numbers by value), case-insensitive collation for `locale`.
Collator openCollator(const QLocale& locale) {
    UErrorCode err = U_ZERO_ERROR;
    Collator c(ucol_open(detail::collationLocale(locale).constData(), &err));
    if (U_FAILURE(err) || !c) {
        err = U_ZERO_ERROR;
        c.reset(ucol_open("", &err));
    }
    if (!c) return c;
    ucol_setAttribute(c.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &err);
    ucol_setStrength(c.get(), UCOL_SECONDARY); // ignore case, keep accents
    return c;
}

QByteArray keyOf(UCollator* c, const QString& s) {
    QByteArray key(qMax<qsizetype>(32, s.size() * 4), Qt::Uninitialized);
    const auto* src = reinterpret_cast<const UChar*>(s.utf16());
    int n = ucol_getSortKey(c, src, int(s.size()), reinterpret_cast<uint8_t*>(key.data()),
                            int(key.size()));
    if (n > key.size()) {
        key.resize(n);
        n = ucol_getSortKey(c, src, int(s.size()), reinterpret_cast<uint8_t*>(key.data()),
                            int(key.size()));
    }
    key.truncate(qMax(0, n - 1)); // drop the terminating NUL
    return key;
}

bool isHiddenName(const char* name) {
    return name[0] == '.';
}

// Fills the entry's file data from a stat of the item (following a link).
void fillStat(Entry& e, const struct stat& st) {
    e.size = qint64(st.st_size);
    e.mtime = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    e.mode = st.st_mode;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

} // namespace

void sortEntries(Entries& entries, const QLocale& locale) {
    Collator c = openCollator(locale);
    if (c) {
        // Keys are most of the cost of ordering a big folder; make them on
        // several cores, each with its own copy of the collator.
        const qsizetype n = entries.size();
        const qsizetype parts =
            n < 8192 ? 1
                     : qBound(qsizetype(1), qsizetype(std::thread::hardware_concurrency()),
                              qsizetype(8));
        auto fill = [&entries, n, parts](UCollator* col, qsizetype part) {
            for (qsizetype i = part * n / parts, end = (part + 1) * n / parts; i < end; ++i)
                if (entries[i].sortKey.isEmpty())
                    entries[i].sortKey = keyOf(col, entries[i].display);
        };
        entries.detach();
        std::vector<std::thread> workers;
        std::vector<Collator> copies;
        for (qsizetype part = 1; part < parts; ++part) {
            UErrorCode err = U_ZERO_ERROR;
            copies.emplace_back(ucol_clone(c.get(), &err));
            if (U_FAILURE(err) || !copies.back()) {
                copies.pop_back();
                break;
            }
        }
        const qsizetype used = qsizetype(copies.size()) + 1;
        if (used != parts) {
            for (qsizetype part = 0; part < parts; ++part)
                fill(c.get(), part);
        } else {
            for (qsizetype part = 1; part < parts; ++part)
                workers.emplace_back(fill, copies[size_t(part - 1)].get(), part);
            fill(c.get(), 0);
            for (std::thread& t : workers)
                t.join();
        }
    }
    std::vector<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const Entry& x = entries[a];
        const Entry& y = entries[b];
        if (const int k = x.sortKey.compare(y.sortKey); k != 0) return k < 0;
        return x.name < y.name;
    });
    Entries sorted;
    sorted.reserve(entries.size());
    for (qsizetype i : order)
        sorted.append(std::move(entries[i]));
    entries = std::move(sorted);
}

void sortEntries(Entries& entries) {
    sortEntries(entries, QLocale::system());
}

namespace detail {

ReadResult readFolder(const QByteArray& path, Listing what, bool hidden,
                      const std::function<bool()>& cancelled) {
    ReadResult r;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        r.ok = false;
        r.error = errno;
        return r;
    }
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        r.ok = false;
        r.error = errno;
        ::close(fd);
        return r;
    }
    const bool wantFolders = what == Listing::Folders;
    for (;;) {
        if (cancelled && (r.entries.size() & 1023) == 0 && cancelled()) return {};
        errno = 0;
        const dirent* d = readdir(dir.get());
        if (!d) {
            if (errno != 0) {
                r = ReadResult{};
                r.ok = false;
                r.error = errno;
                return r;
            }
            break;
        }
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        if (!hidden && isHiddenName(n)) continue;
        // The entry type spares a stat of items the listing leaves out anyway.
        if (d->d_type == DT_DIR && !wantFolders) continue;
        if (d->d_type != DT_DIR && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN && wantFolders)
            continue;

        Entry e;
        struct stat st;
        if (fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // gone since readdir
        if (S_ISLNK(st.st_mode)) {
            e.link = true;
            struct stat target;
            if (fstatat(fd, n, &target, 0) == 0) {
                fillStat(e, target);
            } else {
                e.broken = true;
                fillStat(e, st);
            }
        } else {
            fillStat(e, st);
        }
        e.folder = !e.broken && S_ISDIR(e.mode);
        if (e.folder != wantFolders) continue;
        e.name = QByteArray(n, qsizetype(std::strlen(n)));
        e.display = decodeName(e.name);
        e.hidden = isHiddenName(n);
        r.entries.append(std::move(e));
    }
    if (cancelled && cancelled()) return {};
    sortEntries(r.entries);
    return r;
}

} // namespace detail

ReadResult readFolder(const QByteArray& path, Listing what, bool hidden) {
    return detail::readFolder(path, what, hidden, {});
}

} // namespace shell
