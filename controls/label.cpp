#include "controls/label.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QWindow>

namespace controls {

Label::Label(const QString& text, look::TextStyle style, QWidget* parent)
    : QWidget(parent), text_(text) {
    look::apply(this, style);
    setAttribute(Qt::WA_TranslucentBackground, false);
    fit();
}

void Label::setText(const QString& text) {
    if (text == text_) {
        if (!measured_) fit();
        return;
    }
    text_ = text;
    fit();
    update();
    if (accessibleName().isEmpty()) { // a screen reader reads the text as the label's name
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void Label::setWordWrap(bool on) {
    wrap_ = on;
    if (wrapWidth_ == 0) wrapWidth_ = width();
    fit();
}

void Label::setWrapWidth(int width) {
    wrapWidth_ = width;
    resize(width, height());
    fit();
}

void Label::setBackground(const QColor& colour) {
    background_ = colour;
    update();
}

int Label::textFlags() const {
    return Qt::AlignLeft | Qt::AlignTop;
}

bool Label::event(QEvent* event) {
    if (event->type() == QEvent::Show && !measured_) waitForScreen();
    return QWidget::event(event);
}

bool Label::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == window()->windowHandle() &&
        window()->windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        if (!measured_) fit(); // the window paints right after
    }
    return QWidget::eventFilter(watched, event);
}

void Label::waitForScreen() {
    QWindow* handle = window()->windowHandle();
    if (handle && !handle->isExposed())
        handle->installEventFilter(this);
    else
        fit();
}

void Label::fit() {
    // Measuring loads the fonts, which costs more than making all the
    // windows. A label waits until its window is first on the screen and is
    // measured just before the window's first paint, so that the windows are
    // made and the splash is mapped without touching a font.
    if (!measured_ && !window()->isVisible()) return;
    measured_ = true;
    const QFontMetrics fm(font());
    QSize size;
    if (wrap_) {
        lines_ = wrapAtSpaces(text_, fm, wrapWidth_);
        int widest = wrapWidth_;
        for (const QString& line : lines_)
            widest = std::max(widest, fm.horizontalAdvance(line));
        size = QSize(widest, std::max<int>(1, lines_.size()) * fm.lineSpacing());
    } else {
        const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), textFlags(), text_);
        size = QSize(std::max(1, r.width()), std::max(fm.height(), r.height()));
    }
    resize(size); // keeps the left edge
}

void Label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.isValid()) p.fillRect(rect(), background_);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    if (!wrap_) {
        p.drawText(rect(), textFlags(), text_);
        return;
    }
    const QFontMetrics fm(font());
    for (qsizetype i = 0; i < lines_.size(); ++i)
        p.drawText(QRect(0, int(i) * fm.lineSpacing(), width(), fm.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignTop, lines_[i]);
}

QStringList wrapAtSpaces(const QString& text, const QFontMetrics& fm, int width) {
    // Only spaces break a line: a path such as "/home/user/Архив.zip" stays
    // whole and widens the label instead of breaking after a "/".
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        bool first = true;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = first ? word : line + QLatin1Char(' ') + word;
            if (first || fm.horizontalAdvance(candidate) <= width) {
                line = candidate;
            } else {
                lines << line;
                line = word;
            }
            first = false;
        }
        lines << line;
    }
    return lines;
}

} // namespace controls
