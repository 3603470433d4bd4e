/*
 * Declares the move window, which holds on to the controls built by transfer::build for use when
 * OK is clicked.
 */
#pragma once
#include "forms/transfer.h"

namespace forms {

class TMoveForm : public QWidget {
    Q_OBJECT
public:
    explicit TMoveForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    controls::Label* lblM;
    controls::FlatButton* OkM;
    controls::FlatButton* CancelM;
    controls::FolderTree* DirsM;

    void OkMClick();
    void CancelMClick();
};

} // namespace forms
