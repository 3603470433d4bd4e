/*
 * Move window: the constructor has transfer::build make the controls for Kind::Move and keeps
 * their pointers, and OK passes that set to transfer::runOk. Cancel hides the window without
 * starting a move.
 */
#include "forms/move.h"

#include "controls/flatbutton.h"

namespace forms {

using namespace controls;

TMoveForm::TMoveForm(QWidget* parent) : QWidget(parent) {
    const transfer::Controls c = transfer::build(this, transfer::Kind::Move);
    BKGRNDImage = c.background;
    lblM = c.prompt;
    OkM = c.ok;
    CancelM = c.cancel;
    DirsM = c.tree;
    connect(OkM, &FlatButton::clicked, this, &TMoveForm::OkMClick);
    connect(CancelM, &FlatButton::clicked, this, &TMoveForm::CancelMClick);
}

void TMoveForm::OkMClick() {
    transfer::runOk(this, {BKGRNDImage, lblM, OkM, CancelM, DirsM}, transfer::Kind::Move);
}

void TMoveForm::CancelMClick() {
    hide();
}

} // namespace forms
