#pragma once
#include <QByteArray>
#include <QWidget>

class FlatButton;
class Label;

namespace forms {

class TDelForm : public QWidget {
    Q_OBJECT
public:
    explicit TDelForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    Label* lblD;
    FlatButton* YesD;
    FlatButton* NoD;

    // The file the question names, kept from the opening.
    QByteArray path;

    void YesDClick();
    void NoDClick();
};

} // namespace forms
