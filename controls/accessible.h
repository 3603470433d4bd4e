#pragma once

class QString;
class QWidget;

namespace controls {

// What screen readers are told about the program's own controls and windows:
// a label reads as static text (its text, unless it was given a name), the
// folder selector by its own name, a clip as an animation, the background as
// a picture, and each form as a window or, when it has a dialog's frame, a
// dialog.
void installAccessibility();

// A picture there only for the look (the background, the emblems): the
// screen reader does not find it among its window's controls, and its name
// is given without an event (the first event makes Qt's bridge to the screen
// readers, which the splash does not wait for).
void markDecorative(QWidget* picture, const QString& name);

} // namespace controls
