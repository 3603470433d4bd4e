/*
 * Pushes a wait cursor onto Qt's override stack and pops it on destruction.
 */
#include "controls/busycursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace controls {

BusyCursor::BusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace controls
