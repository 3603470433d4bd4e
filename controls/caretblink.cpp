#include "controls/caretblink.h"

#include <QApplication>
#include <QEvent>

namespace controls {

CaretBlink::CaretBlink(QObject* application, int idleMs)
    : QObject(application), m_flashTime(QApplication::cursorFlashTime()) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMs);
    connect(&m_idle, &QTimer::timeout, this, &CaretBlink::hold);
    if (m_flashTime <= 0) return; // the desktop wants no blinking
    application->installEventFilter(this);
    m_idle.start();
}

CaretBlink::~CaretBlink() {
    if (m_flashTime > 0) QApplication::setCursorFlashTime(m_flashTime);
}

bool CaretBlink::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        // Every control with a caret reads the flash time again when it
        // changes, so this one call sets them all blinking.
        if (QApplication::cursorFlashTime() != m_flashTime)
            QApplication::setCursorFlashTime(m_flashTime);
        m_idle.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// A steady caret: still drawn, no longer timed.
void CaretBlink::hold() {
    QApplication::setCursorFlashTime(0);
}

} // namespace controls
