#include "controls/label.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>

Label::Label(const QString& text, look::TextStyle style, QWidget* parent)
    : QWidget(parent), text_(text) {
    look::apply(this, style);
    setAttribute(Qt::WA_TranslucentBackground, false);
    fit();
}

void Label::setText(const QString& text) {
    if (text == text_) return;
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
    const bool handled = QWidget::event(event); // marks the label polished
    if (event->type() == QEvent::Polish && unfitted_) fit();
    return handled;
}

void Label::fit() {
    // Measuring loads the font; a window not yet shown waits for its first
    // showing (polish), so creating the windows stays cheap.
    if (!testAttribute(Qt::WA_WState_Polished) && !window()->isVisible()) {
        unfitted_ = true;
        return;
    }
    unfitted_ = false;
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
