#pragma once
#include <QByteArray>
#include <QWidget>

namespace controls {
class FlatButton;
class Label;
} // namespace controls

namespace forms {

class TDelForm : public QWidget {
    Q_OBJECT
public:
    explicit TDelForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    controls::Label* lblD;
    controls::FlatButton* YesD;
    controls::FlatButton* NoD;

    // The file the question names, kept from the opening.
    QByteArray path;

    void YesDClick();
    void NoDClick();
};

} // namespace forms
