#include "shell/icons.h"
#include "shell/jobs.h"
#include "shell/types.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace shell {

namespace {

struct ThemeChoice {
    QStringList paths; // the search paths, with the XDG ones that exist
    QString theme;     // empty: keep the one set
};

// What the folders hold, looked at off the UI thread: ~/.icons lies in the
// home folder, which may be on a network disk.
ThemeChoice lookForTheme(QStringList paths, const QStringList& xdg, bool pick) {
    offUiThread("icon folders");
    ThemeChoice c;
    for (const QString& dir : xdg)
        if (!paths.contains(dir) && QFileInfo(dir).isDir()) paths.append(dir);
    c.paths = paths;
    if (!pick) return c;
    for (const QString& theme : {QStringLiteral("breeze"), QStringLiteral("Adwaita")})
        for (const QString& dir : paths)
            if (QFileInfo::exists(dir + QLatin1Char('/') + theme +
                                  QStringLiteral("/index.theme"))) {
                c.theme = theme;
                return c;
            }
    return c;
}

void applyTheme(const ThemeChoice& c) {
    if (c.paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(c.paths);
    if (!c.theme.isEmpty()) QIcon::setThemeName(c.theme);
}

// Qt reports "hicolor" or nothing when no desktop has set a theme; hicolor
// alone has almost no type icons, so take a full theme that is installed.
// Some platforms (offscreen, bare X) give no search paths either: add the
// XDG ones. The folders are looked at as a job: at once when their disk
// answers within a short wait, else the theme comes when it does.
void chooseTheme() {
    static bool done = false;
    if (done) return;
    done = true;
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    QStringList xdg{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        xdg.append(data + QStringLiteral("/icons"));
    const QString current = QIcon::themeName();
    const bool pick = current.isEmpty() || current == QLatin1String("hicolor");
    const QStringList paths = QIcon::themeSearchPaths();
    const std::optional<ThemeChoice> now = runJobWithin(
        QFile::encodeName(QDir::homePath()), QCoreApplication::instance(),
        std::chrono::milliseconds(50),
        [paths, xdg, pick] { return lookForTheme(paths, xdg, pick); }, applyTheme);
    if (now) applyTheme(*now);
}

// Our own last resort when the theme has nothing: a plain page or folder.
QIcon drawn(bool folder) {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Shapes are laid out on a 16-unit grid: at 32 pixels u is 2, so the folder body starts at
        // (3, 8) and measures 26 by 19.
        const qreal u = size / 16.0;
        p.setPen(QPen(QColor(70, 70, 70), u));
        if (folder) {
            p.setBrush(QColor(232, 196, 84));
            p.drawRect(QRectF(1.5 * u, 4 * u, 13 * u, 9.5 * u));
            p.drawRect(QRectF(1.5 * u, 2.5 * u, 5 * u, 1.5 * u));
        } else {
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3 * u, 1.5 * u, 10 * u, 13 * u));
            for (int i = 0; i < 4; ++i)
                p.drawLine(QPointF(5 * u, (4.5 + 2.5 * i) * u),
                           QPointF(11 * u, (4.5 + 2.5 * i) * u));
        }
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon themed(const QStringList& names, bool folder) {
    chooseTheme();
    for (const QString& n : names) {
        if (n.isEmpty()) continue;
        if (QIcon::hasThemeIcon(n)) return QIcon::fromTheme(n);
    }
    return drawn(folder);
}

// Icons belong to the UI thread, as does this cache.
QHash<int, QIcon>& standardIcons() {
    static QHash<int, QIcon> icons;
    return icons;
}

} // namespace

QIcon Icons::standard(Standard which) {
    QHash<int, QIcon>& cache = standardIcons();
    auto it = cache.constFind(which);
    if (it != cache.constEnd()) return *it;
    QStringList names;
    bool folder = true;
    switch (which) {
    case Folder:
        names = {QStringLiteral("folder")};
        break;
    case OpenFolder:
        names = {QStringLiteral("folder-open"), QStringLiteral("folder")};
        break;
    case Desktop:
        names = {QStringLiteral("user-desktop"), QStringLiteral("desktop"),
                 QStringLiteral("folder")};
        break;
    case Computer:
        names = {QStringLiteral("computer"), QStringLiteral("system"), QStringLiteral("folder")};
        break;
    case Home:
        names = {QStringLiteral("user-home"), QStringLiteral("folder-home"),
                 QStringLiteral("folder")};
        break;
    case Drive:
        names = {QStringLiteral("drive-harddisk"), QStringLiteral("drive-removable-media"),
                 QStringLiteral("folder")};
        break;
    case Trash:
        names = {QStringLiteral("user-trash"), QStringLiteral("trash-empty"),
                 QStringLiteral("folder")};
        break;
    }
    const QIcon icon = themed(names, folder);
    cache.insert(which, icon);
    return icon;
}

QIcon Icons::forFile(const QString& display, bool brokenLink) {
    return Types::icon(brokenLink ? Types::BrokenLink : Types::byName(display));
}

QString Icons::typeName(const QString& display) {
    return Types::comment(Types::byName(display));
}

QIcon Icons::fromTheme(const QStringList& names) {
    return themed(names, false);
}

} // namespace shell
