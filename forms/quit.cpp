/*
 * Asks whether to leave the program and, until someone answers, counts down towards leaving by
 * itself. Each tick of a one-second timer lowers the shared QuitCountdown or, finding it at 0,
 * requests termination. The constructor neither starts the timer nor sets the count, so the count
 * has to be set before the timer is started.
 */
#include "forms/quit.h"

#include "forms/formkit.h"
#include "forms/formset.h"
#include "look/pictures.h"

#include <QCloseEvent>
#include <QTimer>

namespace forms {

using namespace controls;

std::int32_t QuitCountdown = 0;

QString quitCountdownText(std::int32_t seconds) {
    return QStringLiteral("Автоматический выход будет произведен через %1 секунд").arg(seconds);
}

TQuitForm::TQuitForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QuitForm"));
    setWindowTitle(QStringLiteral("Выход"));
    setWindowIcon(look::programIcon());
    look::applyFrame(this, {look::Frame::Dialog, QSize(379, 137), true, false, Qt::black, {}});
    BKGRNDImage = kit::background(this);
    Label1 = kit::label(this, {40, 16}, QStringLiteral("Вы действительно хотите выйти?"),
                        look::TextStyle::Question);
    YesQ = kit::button(this, {112, 104, 73, 22}, QStringLiteral("Да"));
    NoQ = kit::button(this, {192, 104, 73, 22}, QStringLiteral("Нет"));
    QLab = kit::label(this, {48, 64}, quitCountdownText(30), look::TextStyle::Body);
    kit::describe(this, {}, Label1->text());
    kit::describe(YesQ, {}, QStringLiteral("Выйти из программы"));
    kit::describe(NoQ, {}, QStringLiteral("Остаться в программе"));
    // Inside the class the plain name QTimer means the member, so Qt's class needs the leading ::.
    QTimer = new ::QTimer(this);
    QTimer->setInterval(1000);
    connect(QTimer, &::QTimer::timeout, this, &TQuitForm::QTimerTimer);
    connect(YesQ, &FlatButton::clicked, this, &TQuitForm::YesQClick);
    connect(NoQ, &FlatButton::clicked, this, &TQuitForm::NoQClick);
}

void TQuitForm::YesQClick() {
    requestTermination();
}

void TQuitForm::NoQClick() {
    hide();
    // hide() sends no close event, so FormClose does not run and the timer has to be stopped here.
    QTimer->stop();
}

void TQuitForm::FormClose() {
    QTimer->stop();
}

void TQuitForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept(); // hides the window
}

void TQuitForm::QTimerTimer() {
    // Zero is tested before the decrement: from 2, two ticks show 1 and 0, and the third ends the
    // program.
    if (QuitCountdown == 0)
        requestTermination();
    else
        --QuitCountdown;
    QLab->setText(quitCountdownText(QuitCountdown));
}

} // namespace forms
