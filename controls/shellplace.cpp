/*
 * Picks a standard icon by the kind of place, and ties the application-wide wait pointer to an
 * object's scope.
 */
#include "controls/shellplace.h"
#include "shell/icons.h"
#include <QApplication>
#include <QCursor>

namespace controls {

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
    // Leaves the switch, as would a kind matching no case, so both end at the folder icons.
    case shell::Place::Folder:
        break;
    }
    return Icons::standard(open ? Icons::OpenFolder : Icons::Folder);
}

BusyCursor::BusyCursor() {
    // Qt stacks override cursors, so with nested objects the pointer stays busy until the last one
    // goes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace controls
