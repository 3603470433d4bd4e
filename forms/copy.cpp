/*
 * Copy window: the constructor has transfer::build make the controls for Kind::Copy and keeps
 * their pointers, and OK hands the same set back to transfer::runOk. Cancel only hides the window,
 * so it can be shown again.
 */
#include "forms/copy.h"

#include "controls/flatbutton.h"

namespace forms {

using namespace controls;

TCopyForm::TCopyForm(QWidget* parent) : QWidget(parent) {
    const transfer::Controls c = transfer::build(this, transfer::Kind::Copy);
    BKGRNDImage = c.background;
    lblC = c.prompt;
    OkC = c.ok;
    CancelC = c.cancel;
    DirsC = c.tree;
    connect(OkC, &FlatButton::clicked, this, &TCopyForm::OkCClick);
    connect(CancelC, &FlatButton::clicked, this, &TCopyForm::CancelCClick);
}

void TCopyForm::OkCClick() {
    transfer::runOk(this, {BKGRNDImage, lblC, OkC, CancelC, DirsC}, transfer::Kind::Copy);
}

void TCopyForm::CancelCClick() {
    hide();
}

} // namespace forms
