#pragma once
#include "look/styles.h"
#include <QStringList>
#include <QWidget>

// A text label that sizes itself to its text, keeping its left edge. With
// word wrap it keeps its width, wraps at spaces and grows downwards; a run
// without spaces wider than the label widens it. Text is drawn as it stands
// ("&" included). Transparent unless given a background colour.
class QFontMetrics;

namespace controls {

// Splits text into lines no wider than `width`, breaking at spaces only; a
// word wider than that gets a line of its own.
QStringList wrapAtSpaces(const QString& text, const QFontMetrics& fm, int width);

class Label : public QWidget {
    Q_OBJECT
public:
    Label(const QString& text, look::TextStyle style, QWidget* parent);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setWordWrap(bool on);
    bool wordWrap() const { return wrap_; }
    // Width used for wrapping (the label's width at design or as set).
    void setWrapWidth(int width);
    void setBackground(const QColor& colour);
    // The lines as drawn with word wrap on.
    QStringList lines() const { return lines_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();
    void waitForScreen();
    int textFlags() const;

    QString text_;
    bool wrap_ = false;
    int wrapWidth_ = 0;
    QColor background_;
    // Measured once, so from now on at every change; until then its text
    // waits to be measured.
    bool measured_ = false;
    QStringList lines_;
};

} // namespace controls
