/*
 * Chooses an icon by the kind of place. Most kinds have one standard icon, a volume may name its
 * own, and a plain folder leaves the switch for the last line.
 */
#include "controls/placeicons.h"
#include "shell/icons.h"

namespace controls {

QIcon placeIcon(const shell::Place& place, bool open) {
    using shell::Icons;
    switch (place.kind) {
    case shell::Place::Desktop:
        return Icons::standard(Icons::Desktop);
    case shell::Place::Computer:
        return Icons::standard(Icons::Computer);
    case shell::Place::Trash:
        return Icons::standard(Icons::Trash);
    case shell::Place::Volume: {
        // The drive icon also makes sure the theme is chosen.
        const QIcon drive = Icons::standard(Icons::Drive);
        // The first name the theme has wins, so the order of place.icons matters; with no names or
        // no match the drive icon remains.
        for (const QString& name : place.icons)
            if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
        return drive;
    }
    case shell::Place::Home:
        return Icons::standard(Icons::Home);
    case shell::Place::Folder:
        break;
    }
    return Icons::standard(open ? Icons::OpenFolder : Icons::Folder);
}

} // namespace controls
