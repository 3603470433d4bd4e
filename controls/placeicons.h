#pragma once
// What the folder views draw for a place.
#include "shell/places.h"
#include <QIcon>

namespace controls {

// The place's small icon; `open` gives a plain folder its open-folder icon.
QIcon placeIcon(const shell::Place& place, bool open = false);

} // namespace controls
