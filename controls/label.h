#pragma once
#include "look/styles.h"
#include <QWidget>

// A text label that sizes itself to its text, keeping its left edge. With
// word wrap it keeps its width, wraps at spaces and grows downwards; a run
// without spaces wider than the label widens it. Text is drawn as it stands
// ("&" included). Transparent unless given a background colour.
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

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();
    int textFlags() const;

    QString text_;
    bool wrap_ = false;
    int wrapWidth_ = 0;
    QColor background_;
    bool unfitted_ = false;
};
