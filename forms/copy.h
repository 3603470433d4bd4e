/*
 * Declares the copy window, which keeps the pointers transfer::build returns so that its OK
 * handler can pass them on.
 */
#pragma once
#include "forms/transfer.h"

namespace forms {

class TCopyForm : public QWidget {
    Q_OBJECT
public:
    explicit TCopyForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    controls::Label* lblC;
    controls::FlatButton* OkC;
    controls::FlatButton* CancelC;
    controls::FolderTree* DirsC;

    void OkCClick();
    void CancelCClick();
};

} // namespace forms
