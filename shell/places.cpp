#include "shell/places.h"
#include "shell/folders.h"
#include "shell/jobs.h"
#include "shell/paths.h"
#include "shell/volumes.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

const char* const DesktopName = "Рабочий стол";
const char* const ComputerName = "Компьютер";
const char* const TrashName = "Корзина";
const char* const HomeName = "Домашняя папка";

// How long the UI thread waits for a disk to say whether a folder is there.
constexpr std::chrono::milliseconds AskBudget(30);
// And for the settings that name the desktop, read once (at the start, before
// the loop runs): a busy machine may take longer than a look at a folder,
// and what all three views show hangs on it.
constexpr std::chrono::milliseconds SettingsBudget(250);

bool isFolder(const QByteArray& path) {
    offUiThread("stat");
    struct stat st;
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// isFolder() from any thread: on the UI thread as a job, `otherwise` when
// the disk has not answered within the budget.
bool isFolderSoon(const QByteArray& path, bool otherwise) {
    if (path.isEmpty()) return false;
    if (!fileops::onGuardedThread()) return isFolder(path);
    return runJobWithin(
               path, QCoreApplication::instance(), AskBudget, [path] { return isFolder(path); },
               [](bool) {})
        .value_or(otherwise);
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

Place volumePlace(const Volume& v) {
    Place p;
    p.kind = Place::Volume;
    p.path = v.mountPath;
    p.display = v.label;
    p.volume = v.id;
    p.icons = v.icons;
    p.ejectable = v.ejectable;
    return p;
}

Places volumePlaces() {
    Places out;
    for (const Volume& v : volumes())
        out.append(volumePlace(v));
    return out;
}

Places subFolders(const QByteArray& path, bool hidden, bool* ok) {
    const ReadResult r = readFolder(path, Listing::Folders, hidden);
    if (ok) *ok = r.ok;
    Places out;
    out.reserve(r.rows.size());
    for (qsizetype i = 0; i < r.rows.size(); ++i) {
        const QByteArrayView name = r.rows.name(i);
        out.append(folderPlace(joinPath(path, name), r.rows.display(i), isHiddenName(name)));
    }
    return out;
}

} // namespace

// The byte after the prefix must be "/": "/home/anna" starts with "/home/ann" but has "a" at index
// 9, so it is not under it. Both paths are expected in normalized form. An empty folder, as an
// unmounted volume has, holds nothing.
bool isUnder(const QByteArray& path, const QByteArray& folder) {
    if (folder.isEmpty()) return false;
    if (folder == "/") return path.startsWith('/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

// Kinds other than Folder are fixed by kind alone. A Folder is compared by normalized path, so the
// desktop or home folder reached through its parent is recognised too.
bool isFixed(const Place& place) {
    if (place.kind != Place::Folder) return true;
    const QByteArray path = normalized(place.path);
    return path == desktopPath() || path == homePath();
}

// Tries HOME, then the user's passwd entry, then "/", so the result is never empty.
QByteArray homePath() {
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return home.isEmpty() ? QByteArray("/") : normalized(home);
}

namespace {

// The desktop folder the user's settings name (Qt reads them from
// ~/.config/user-dirs.dirs), and whether it is there.
struct DesktopAnswer {
    QByteArray configured;
    bool there = false;
};

bool usable(const QByteArray& desktop) {
    return !desktop.isEmpty() && desktop != "/";
}

DesktopAnswer askDesktop(const QByteArray& home) {
    offUiThread("read user-dirs.dirs");
    DesktopAnswer a;
    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt builds the folder from HOME decoded; keep HOME's own bytes in front.
    const QString homeText = QFile::decodeName(home) + QLatin1Char('/');
    a.configured = normalized(xdg.startsWith(homeText)
                                  ? joinPath(home, QFile::encodeName(xdg.mid(homeText.size())))
                                  : QFile::encodeName(xdg));
    a.there = usable(a.configured) && isFolder(a.configured);
    return a;
}

// The settings, read once for each HOME and XDG_CONFIG_HOME (which may
// change under us), from any thread.
struct KnownDesktop {
    std::mutex lock;
    QByteArray key; // HOME and XDG_CONFIG_HOME it was read for
    QByteArray configured;
    QByteArray asking; // the key of a read under way
};

KnownDesktop& knownDesktop() {
    static KnownDesktop known;
    return known;
}

} // namespace

QByteArray desktopPath() {
    const QByteArray home = homePath();
    const QByteArray key = home + '\0' + qgetenv("XDG_CONFIG_HOME");
    KnownDesktop& known = knownDesktop();
    auto remember = [key](const DesktopAnswer& a) {
        KnownDesktop& k = knownDesktop();
        std::lock_guard hold(k.lock);
        k.key = key;
        k.configured = a.configured;
        if (k.asking == key) k.asking.clear();
    };
    const bool ui = fileops::onGuardedThread();
    {
        std::unique_lock hold(known.lock);
        if (known.key == key) {
            const QByteArray configured = known.configured;
            hold.unlock();
            return usable(configured) && isFolderSoon(configured, true) ? configured : home;
        }
        // A home that has not answered is not asked again until it has.
        if (ui && known.asking == key) return home;
        if (ui) known.asking = key;
    }
    // The settings live in the home folder: on the UI thread they are read as
    // a job, as is the look at the folder they name.
    auto ask = [home] { return askDesktop(home); };
    const std::optional<DesktopAnswer> answer =
        ui ? runJobWithin(home, QCoreApplication::instance(), SettingsBudget, ask, remember)
           : std::optional(ask());
    // A home that does not answer holds no desktop to show either.
    if (!answer) return home;
    remember(*answer);
    return answer->there ? answer->configured : home;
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

Place trash() {
    Place p;
    p.kind = Place::Trash;
    p.display = QString::fromUtf8(TrashName);
    return p;
}

Places children(const Place& node, bool hidden, bool* ok) {
    if (ok) *ok = true;
    switch (node.kind) {
    case Place::Desktop: {
        Places out{computer(), trash(), homePlace()};
        out += subFolders(node.path, hidden, ok);
        return out;
    }
    case Place::Computer:
        return volumePlaces();
    case Place::Trash:
        return {};
    default:
        return subFolders(node.path, hidden, ok);
    }
}

std::optional<Children> childrenSoon(const Place& node, bool hidden, QObject* context,
                                     std::function<void(const Children&)> later) {
    if (node.kind == Place::Computer || node.kind == Place::Trash)
        return Children{children(node, hidden), true};
    auto read = [node, hidden] {
        Children c;
        c.places = children(node, hidden, &c.ok);
        return c;
    };
    return runJobWithin(node.path, context, AskBudget, std::move(read), std::move(later));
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
    if (rawPath == QByteArray(TrashName)) {
        chain.append(trash());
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
    for (const Place& v : volumePlaces())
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
    for (const Place::Kind byKind : {Place::Computer, Place::Trash})
        if (a.kind == byKind || b.kind == byKind) return a.kind == b.kind;
    if (a.kind == Place::Volume && b.kind == Place::Volume && !a.volume.isEmpty() &&
        !b.volume.isEmpty())
        return a.volume == b.volume;
    if ((a.kind == Place::Desktop) != (b.kind == Place::Desktop)) return false;
    return a.path == b.path;
}

Places chainFor(const Place& place) {
    if (place.kind == Place::Desktop) return {desktop()};
    if (place.kind == Place::Computer) return {desktop(), computer()};
    if (place.kind == Place::Trash) return {desktop(), trash()};
    if (place.kind == Place::Volume && !place.hasPath()) return {desktop(), computer(), place};
    Places chain = chainTo(place.path);
    if (chain.isEmpty()) chain.append(desktop());
    return chain;
}

Place placeForPath(const QByteArray& path) {
    const Places chain = chainTo(path);
    return chain.isEmpty() ? desktop() : chain.last();
}

bool placeExists(const Place& place) {
    return !place.hasPath() || isFolderSoon(place.path, true);
}

Place nearestExisting(const Place& place) {
    if (placeExists(place)) return place;
    const Places chain = chainFor(place);
    // Starts at size - 2 because the last link is the place itself, already found to be gone.
    for (qsizetype i = chain.size() - 2; i >= 0; --i)
        if (placeExists(chain[i])) return chain[i];
    return desktop();
}

} // namespace shell
