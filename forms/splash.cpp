#include "forms/splash.h"

#include "forms/formkit.h"
#include "forms/formset.h"
#include "forms/main.h"
#include "look/pictures.h"

#include <QCloseEvent>
#include <QTimer>

namespace forms {

using namespace controls;

std::int32_t SplashCountdown = 0;

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashForm"));
    setWindowTitle(QStringLiteral("SplashForm"));
    setWindowIcon(look::programIcon());
    look::applyFrame(
        this,
        {look::Frame::None, QSize(427, 102), true, true, palette().color(QPalette::Button), {}});
    BKGRNDImage = kit::background(this);
    Label1 = kit::label(this, {64, 24}, QStringLiteral("Тарвидон"), look::TextStyle::BigTitle);
    Label2 = kit::label(this, {200, 80}, QStringLiteral("Загрузка..."), look::TextStyle::Body);
    Image1 = kit::picture(this, {8, 24, 48, 48}, look::emblem());
    // The caption stays the form's name; a screen reader hears the program's,
    // given once the loop runs, when a screen reader can first ask: the first
    // name given makes Qt's bridge to them, which the map would wait behind.
    QTimer::singleShot(0, this,
                       [this] { kit::describe(this, QStringLiteral("Тарвидон"), Label2->text()); });

    STimer = new QTimer(this);
    STimer->setInterval(1000);
    // A coarse timer may fire up to 5 % early, tick after tick: six of them
    // would hand over before six seconds have passed.
    STimer->setTimerType(Qt::PreciseTimer);
    connect(STimer, &QTimer::timeout, this, &TSplashForm::STimerTimer);
    STimer->start();
    FormCreate();
}

void TSplashForm::FormCreate() {
    SplashCountdown = 5;
}

void TSplashForm::STimerTimer() {
    if (SplashCountdown != 0) {
        --SplashCountdown;
        repaint();
        return;
    }
    STimer->stop();
    hide();
    deleteLater(); // the window set lets go of it when it is destroyed
    windows().SplashForm = nullptr;
    windows().Korvane->show();
}

void TSplashForm::closeEvent(QCloseEvent* event) {
    // While the splash is the main window, closing it ends the program.
    event->accept();
    requestTermination();
}

} // namespace forms
