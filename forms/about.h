/*
 * Declares a window that its constructor fills and its click handler hides.
 */
#pragma once
#include <QWidget>

class QLabel;

namespace controls {
class FlatButton;
class Label;
} // namespace controls

namespace forms {

class TAboutForm : public QWidget {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // These pointers have no initialisers; the constructor body sets them.
    QWidget* BKGRNDImage;
    controls::Label* Label1;
    QLabel* Image1;
    controls::FlatButton* OkAbout;
    controls::Label* Label2;

    void OkAboutClick();
};

} // namespace forms
