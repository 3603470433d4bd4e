#pragma once
#include "forms/transfer.h"

namespace forms {

class TCopyForm : public QWidget {
    Q_OBJECT
public:
    explicit TCopyForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    Label* lblC;
    FlatButton* OkC;
    FlatButton* CancelC;
    FolderTree* DirsC;

    void OkCClick();
    void CancelCClick();
};

} // namespace forms
