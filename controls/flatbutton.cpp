/*
 * Draws a caption button by hand from a single state, worked out afresh at each paint. The base
 * class supplies enabled and down, while hovered_ is kept here by the enter, leave, hide and
 * enabled-change handlers, so that it stays false on a disabled button. All of these but the hide
 * handler also ask for a repaint.
 */
#include "controls/flatbutton.h"

#include "look/styles.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace controls {

FlatButton::FlatButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    look::apply(this, look::TextStyle::Body);
}

// The order of the tests matters: a held button is normally hovered too, so Down must come before
// Hover.
FlatButton::Look FlatButton::currentLook() const {
    if (!isEnabled()) return Look::Disabled;
    if (isDown()) return Look::Down;
    if (hovered_) return Look::Hover;
    return Look::Rest;
}

QSize FlatButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Room for the edge and the shifted caption: text measuring 40 by 15 gives 52 by 23.
    return {fm.horizontalAdvance(text()) + 12, fm.height() + 8};
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const Look look = currentLook();
    const QColor light(255, 255, 255), dark(128, 128, 128);

    if (look == Look::Hover || look == Look::Down) {
        const bool sunken = look == Look::Down;
        p.setPen(sunken ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, so this colour takes the two corners both pairs share.
        p.setPen(sunken ? light : dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }

    QRect textRect = r;
    if (look == Look::Down) textRect.translate(1, 1);
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (look == Look::Disabled) {
        // The white copy goes first, or it would cover the grey one.
        p.setPen(QColor(255, 255, 255));
        p.drawText(textRect.translated(1, 1), flags, text());
        p.setPen(dark);
        p.drawText(textRect, flags, text());
    } else {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(textRect, flags, text());
    }
}

void FlatButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A pointer already resting on the button sends no new Enter when it is enabled, hence
        // underMouse().
        if (!isEnabled())
            hovered_ = false;
        else
            hovered_ = underMouse();
        repaint(); // visible even while the handler that changed it keeps running
    }
}

void FlatButton::enterEvent(QEnterEvent* event) {
    hovered_ = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// A window hidden with the pointer on the button gets no Leave: the edge
// would still be there when it is shown again with the pointer elsewhere.
void FlatButton::hideEvent(QHideEvent* event) {
    hovered_ = false;
    QAbstractButton::hideEvent(event);
}

void FlatButton::keyPressEvent(QKeyEvent* event) {
    // An ignored key passes to the parent; the base class would take Space as a press.
    event->ignore();
}
void FlatButton::keyReleaseEvent(QKeyEvent* event) {
    event->ignore();
}

} // namespace controls
