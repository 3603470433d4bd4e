#pragma once
// Helpers the shell views share: where a place sits in the namespace, whether
// it still exists, its icon, and the busy pointer.
#include "shell/places.h"
#include <QIcon>

namespace controls {

// Same node of the namespace: the computer by kind, the desktop by kind,
// anything else by its path bytes.
bool samePlace(const shell::Place& a, const shell::Place& b);

// The chain from the desktop down to `place` (the desktop first, `place` last).
shell::Places chainFor(const shell::Place& place);

// The place as a view shows it: the desktop for the desktop folder itself.
shell::Place placeForPath(const QByteArray& path);

// The computer node as the desktop lists it.
shell::Place computerPlace();

// Whether the place's folder is still there (a place without a path always is).
bool placeExists(const shell::Place& place);

// The place itself when it exists, else its nearest existing ancestor.
shell::Place nearestExisting(const shell::Place& place);

// The place's small icon; `open` gives a plain folder its open-folder icon.
QIcon placeIcon(const shell::Place& place, bool open = false);

// The busy pointer for the lifetime of the object.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace controls
