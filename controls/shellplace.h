#pragma once
// What the shell views draw for a place, and the busy pointer they show.
#include "shell/places.h"
#include <QIcon>

namespace controls {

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
