#include "shell/places.h"
#include "shell/folders.h"
#include "shell/paths.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

const char* const DesktopName = "Рабочий стол";
const char* const ComputerName = "Компьютер";
const char* const HomeName = "Домашняя папка";

bool isFolder(const QByteArray& path) {
    struct stat st;
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Without doubled or trailing "/", so prefixes compare as folders.
QByteArray normalized(const QByteArray& path) {
    QByteArray out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && out.endsWith('/')) continue;
        out.append(c);
    }
    if (out.size() > 1 && out.endsWith('/')) out.chop(1);
    return out;
}

bool isUnder(const QByteArray& path, const QByteArray& folder) {
    if (folder == "/") return path.startsWith('/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

// /proc/self/mounts writes space, tab, newline and backslash as \ooo.
QByteArray unescapeMountField(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

// File systems that hold no user files: kernel interfaces, memory-backed
// scratch space and the read-only images of packaged applications.
bool isPseudo(const QByteArray& type, const QByteArray& point) {
    static const char* const types[] = {"proc",        "sysfs",
                                        "devtmpfs",    "devpts",
                                        "tmpfs",       "ramfs",
                                        "cgroup",      "cgroup2",
                                        "mqueue",      "debugfs",
                                        "tracefs",     "securityfs",
                                        "pstore",      "bpf",
                                        "configfs",    "fusectl",
                                        "hugetlbfs",   "autofs",
                                        "binfmt_misc", "efivarfs",
                                        "rpc_pipefs",  "nsfs",
                                        "selinuxfs",   "squashfs",
                                        "nfsd",        "fuse.gvfsd-fuse",
                                        "fuse.portal", "fuse.lxcfs",
                                        "overlay"};
    // The root stays whatever it is (a container's root is often an overlay).
    if (point == "/") return false;
    for (const char* t : types)
        if (type == t) return true;
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"}) {
        const QByteArray p(prefix);
        if (isUnder(point, p)) {
            // Removable media are mounted under /run/media/<user>.
            if (p == "/run" && isUnder(point, "/run/media")) return false;
            return true;
        }
    }
    return false;
}

Place folderPlace(const QByteArray& path, const QString& display, bool hidden) {
    Place p;
    p.kind = Place::Folder;
    p.path = path;
    p.display = display;
    p.hidden = hidden;
    return p;
}

Place homePlace() {
    Place p;
    p.kind = Place::Home;
    p.path = homePath();
    p.display = QString::fromUtf8(HomeName);
    return p;
}

Places volumes() {
    Places out;
    QFile f(QStringLiteral("/proc/self/mounts"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    QList<QByteArray> seen;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3) continue;
        const QByteArray point = unescapeMountField(fields[1]);
        if (isPseudo(fields[2], point) || seen.contains(point)) continue;
        seen.append(point);
        Place p;
        p.kind = Place::Volume;
        p.path = point;
        p.display = decodeName(point);
        out.append(p);
    }
    std::stable_sort(out.begin(), out.end(), [](const Place& a, const Place& b) {
        if ((a.path == "/") != (b.path == "/")) return a.path == "/";
        return a.path < b.path;
    });
    return out;
}

Places subFolders(const QByteArray& path, bool hidden, bool* ok) {
    const ReadResult r = readFolder(path, Listing::Folders, hidden);
    if (ok) *ok = r.ok;
    Places out;
    out.reserve(r.entries.size());
    for (const Entry& e : r.entries)
        out.append(folderPlace(joinPath(path, e.name), e.display, e.hidden));
    return out;
}

} // namespace

QByteArray homePath() {
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return home.isEmpty() ? QByteArray("/") : normalized(home);
}

QByteArray desktopPath() {
    // Read afresh each time: HOME and the XDG folders may change under us.
    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QByteArray home = homePath();
    // Qt builds the folder from HOME decoded; keep HOME's own bytes in front.
    const QString homeText = QFile::decodeName(home) + QLatin1Char('/');
    const QByteArray path = normalized(
        xdg.startsWith(homeText) ? joinPath(home, QFile::encodeName(xdg.mid(homeText.size())))
                                 : QFile::encodeName(xdg));
    if (path.isEmpty() || path == "/" || !isFolder(path)) return home;
    return path;
}

Place desktop() {
    Place p;
    p.kind = Place::Desktop;
    p.path = desktopPath();
    p.display = QString::fromUtf8(DesktopName);
    return p;
}

Place computer() {
    Place p;
    p.kind = Place::Computer;
    p.display = QString::fromUtf8(ComputerName);
    return p;
}

Places children(const Place& node, bool hidden, bool* ok) {
    if (ok) *ok = true;
    switch (node.kind) {
    case Place::Desktop: {
        Places out{computer(), homePlace()};
        out += subFolders(node.path, hidden, ok);
        return out;
    }
    case Place::Computer:
        return volumes();
    default:
        return subFolders(node.path, hidden, ok);
    }
}

Places chainTo(const QByteArray& rawPath) {
    const Place top = desktop();
    Places chain{top};
    const QByteArray path = normalized(rawPath);
    if (path.isEmpty() || path == top.path || rawPath == top.display.toUtf8()) return chain;
    if (rawPath == QByteArray(ComputerName)) {
        chain.append(computer());
        return chain;
    }

    // Adds a place for every folder between `base` and `path`.
    auto descend = [&](const QByteArray& base) {
        QByteArray at = base;
        const QByteArray rest = path.mid(base == "/" ? 1 : base.size() + 1);
        for (const QByteArray& part : rest.split('/')) {
            if (part.isEmpty()) continue;
            at = joinPath(at, part);
            chain.append(folderPlace(at, decodeName(part), part.startsWith('.')));
        }
    };

    const QByteArray home = homePath();
    if (top.path != home && top.path != "/" && isUnder(path, top.path)) {
        descend(top.path);
        return chain;
    }
    if (home != "/" && isUnder(path, home)) {
        chain.append(homePlace());
        descend(home);
        return chain;
    }
    chain.append(computer());
    Place best;
    for (const Place& v : volumes())
        if (isUnder(path, v.path) && v.path.size() >= best.path.size()) best = v;
    if (best.path.isEmpty()) {
        best.kind = Place::Volume;
        best.path = "/";
        best.display = QStringLiteral("/");
    }
    chain.append(best);
    if (path != best.path) descend(best.path);
    return chain;
}

bool samePlace(const Place& a, const Place& b) {
    if (a.kind == Place::Computer || b.kind == Place::Computer) return a.kind == b.kind;
    if ((a.kind == Place::Desktop) != (b.kind == Place::Desktop)) return false;
    return a.path == b.path;
}

Places chainFor(const Place& place) {
    if (place.kind == Place::Desktop) return {desktop()};
    if (place.kind == Place::Computer) return {desktop(), computer()};
    Places chain = chainTo(place.path);
    if (chain.isEmpty()) chain.append(desktop());
    return chain;
}

Place placeForPath(const QByteArray& path) {
    const Places chain = chainTo(path);
    return chain.isEmpty() ? desktop() : chain.last();
}

bool placeExists(const Place& place) {
    return !place.hasPath() || isFolder(place.path);
}

Place nearestExisting(const Place& place) {
    if (placeExists(place)) return place;
    const Places chain = chainFor(place);
    for (qsizetype i = chain.size() - 2; i >= 0; --i)
        if (placeExists(chain[i])) return chain[i];
    return desktop();
}

} // namespace shell
