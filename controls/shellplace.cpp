#include "controls/shellplace.h"
#include "shell/icons.h"
#include <QApplication>
#include <QCursor>
#include <sys/stat.h>

namespace controls {

bool samePlace(const shell::Place& a, const shell::Place& b) {
    if (a.kind == shell::Place::Computer || b.kind == shell::Place::Computer)
        return a.kind == b.kind;
    if ((a.kind == shell::Place::Desktop) != (b.kind == shell::Place::Desktop)) return false;
    return a.path == b.path;
}

shell::Place computerPlace() {
    const shell::Places top = shell::children(shell::desktop(), false);
    for (const shell::Place& p : top)
        if (p.kind == shell::Place::Computer) return p;
    shell::Place p;
    p.kind = shell::Place::Computer;
    p.display = QStringLiteral("Компьютер");
    return p;
}

shell::Places chainFor(const shell::Place& place) {
    if (place.kind == shell::Place::Desktop) return {shell::desktop()};
    if (place.kind == shell::Place::Computer) return {shell::desktop(), computerPlace()};
    shell::Places chain = shell::chainTo(place.path);
    if (chain.isEmpty()) chain.append(shell::desktop());
    return chain;
}

shell::Place placeForPath(const QByteArray& path) {
    const shell::Places chain = shell::chainTo(path);
    if (!chain.isEmpty()) return chain.last();
    return shell::desktop();
}

bool placeExists(const shell::Place& place) {
    if (!place.hasPath()) return true;
    struct stat st;
    return ::stat(place.path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

shell::Place nearestExisting(const shell::Place& place) {
    if (placeExists(place)) return place;
    const shell::Places chain = chainFor(place);
    for (qsizetype i = chain.size() - 2; i >= 0; --i)
        if (placeExists(chain[i])) return chain[i];
    return shell::desktop();
}

QIcon placeIcon(const shell::Place& place, bool open) {
    using shell::Icons;
    switch (place.kind) {
    case shell::Place::Desktop:
        return Icons::standard(Icons::Desktop);
    case shell::Place::Computer:
        return Icons::standard(Icons::Computer);
    case shell::Place::Volume:
        return Icons::standard(Icons::Drive);
    case shell::Place::Home:
        return Icons::standard(Icons::Home);
    case shell::Place::Folder:
        break;
    }
    return Icons::standard(open ? Icons::OpenFolder : Icons::Folder);
}

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace controls
