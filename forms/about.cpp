/*
 * Builds a small information window entirely in its constructor, frame first and then pictures,
 * labels and button, and hides it when that button is clicked.
 */
#include "forms/about.h"

#include "forms/formkit.h"
#include "look/pictures.h"

namespace forms {

using namespace controls;

TAboutForm::TAboutForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowIcon(look::programIcon());
    look::applyFrame(
        this,
        {look::Frame::Dialog, QSize(430, 188), true, false, palette().color(QPalette::Button), {}});
    BKGRNDImage = kit::background(this);
    Label1 = kit::label(this, {64, 24}, QStringLiteral("Тарвидон"), look::TextStyle::BigTitle);
    Image1 = kit::picture(this, {8, 24, 48, 48}, look::emblem());
    // Placed by fixed numbers: 368 + 57 = 425 against the frame's width of 430, so resizing means
    // moving it too.
    OkAbout = kit::button(this, {368, 160, 57, 22}, QStringLiteral("Ok"));
    Label2 = kit::label(this, {136, 112},
                        QStringLiteral("© 2026 Разработчики Тарвидона. Все права защищены."),
                        look::TextStyle::Body);
    kit::describe(OkAbout, {}, QStringLiteral("Закрыть окно"));
    connect(OkAbout, &FlatButton::clicked, this, &TAboutForm::OkAboutClick);
}

void TAboutForm::OkAboutClick() {
    // Hiding deletes nothing, so the same window can be shown again.
    hide();
}

} // namespace forms
