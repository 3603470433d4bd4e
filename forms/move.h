#pragma once
#include "forms/transfer.h"

namespace forms {

class TMoveForm : public QWidget {
    Q_OBJECT
public:
    explicit TMoveForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    Label* lblM;
    FlatButton* OkM;
    FlatButton* CancelM;
    FolderTree* DirsM;

    void OkMClick();
    void CancelMClick();
};

} // namespace forms
