#pragma once
#include <QAbstractButton>

namespace controls {

// A flat text button: only its caption at rest, a raised 1-pixel edge while
// hovered, sunken with the caption shifted while held, embossed grey when
// disabled. It acts on release over it, never takes the focus and ignores keys.
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    FlatButton(const QString& caption, QWidget* parent);

    enum class Look { Rest, Hover, Down, Disabled };
    Look currentLook() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool hovered_ = false;
};

} // namespace controls
