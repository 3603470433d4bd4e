#pragma once
// Small builders shared by the windows' constructors.
#include "controls/flatbutton.h"
#include "controls/label.h"
#include "look/frames.h"

#include <QLabel>

class QWidget;

namespace forms {

namespace kit {

// What every window shares, set up once on the application object before any
// window exists: the look and what screen readers are told.
void prepareApplication();

// The background picture filling the client area, bottom-most.
QWidget* background(QWidget* form);

// A picture control showing a pixmap at a position.
QLabel* picture(QWidget* form, QRect geometry, const QPixmap& pixmap);

controls::Label* label(QWidget* form, QPoint pos, const QString& text, look::TextStyle style);

controls::FlatButton* button(QWidget* form, QRect geometry, const QString& caption);

// What a screen reader says of a control: its name and what it is for.
void describe(QWidget* control, const QString& name, const QString& description = {});

} // namespace kit

} // namespace forms
