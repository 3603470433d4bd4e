#pragma once
#include <QWidget>

class FlatButton;
class Label;
class QLabel;

namespace forms {

class TAboutForm : public QWidget {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    Label* Label1;
    QLabel* Image1;
    FlatButton* OkAbout;
    Label* Label2;

    void OkAboutClick();
};

} // namespace forms
