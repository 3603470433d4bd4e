#pragma once
// The busy pointer, shown for the lifetime of the object: while a view reads
// a folder, a command runs, or the UI thread waits for a file operation.
// Nested ones stack; the pointer comes back when the last goes.

namespace controls {

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace controls
