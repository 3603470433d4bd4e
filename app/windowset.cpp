#include "app/windowset.h"

#include "forms/about.h"
#include "forms/acopy.h"
#include "forms/adelete.h"
#include "forms/amove.h"
#include "forms/copy.h"
#include "forms/delete.h"
#include "forms/formset.h"
#include "forms/main.h"
#include "forms/move.h"
#include "forms/quit.h"
#include "forms/splash.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace app {

WindowSet::WindowSet(Splash splash) {
    forms::FormSet& f = forms::windows();
    splash_ = std::make_unique<forms::TSplashForm>();
    f.SplashForm = splash_.get();
    // The splash destroys itself when it hands over to the main window.
    QObject::connect(splash_.get(), &QObject::destroyed, [this] { (void)splash_.release(); });
    if (splash == Splash::ShownAtOnce) showMain();
    korvane_ = std::make_unique<forms::TKorvane>();
    f.Korvane = korvane_.get();
    // Stay-on-top windows are transient for the main window.
    QWidget* owner = korvane_.get();
    copy_ = std::make_unique<forms::TCopyForm>(owner);
    f.CopyForm = copy_.get();
    move_ = std::make_unique<forms::TMoveForm>(owner);
    f.MoveForm = move_.get();
    delete_ = std::make_unique<forms::TDelForm>(owner);
    f.DelForm = delete_.get();
    quit_ = std::make_unique<forms::TQuitForm>(owner);
    f.QuitForm = quit_.get();
    about_ = std::make_unique<forms::TAboutForm>(owner);
    f.AboutForm = about_.get();
    copyA_ = std::make_unique<forms::TCopy_A>(owner);
    f.Copy_A = copyA_.get();
    moveA_ = std::make_unique<forms::TMove_A>(owner);
    f.Move_A = moveA_.get();
    delA_ = std::make_unique<forms::TDel_A>(owner);
    f.Del_A = delA_.get();
}

WindowSet::~WindowSet() {
    // Reverse creation order; each window leaves the set as it goes.
    delA_.reset();
    moveA_.reset();
    copyA_.reset();
    about_.reset();
    quit_.reset();
    delete_.reset();
    move_.reset();
    copy_.reset();
    korvane_.reset();
    splash_.reset();
    forms::windows() = forms::FormSet{};
}

void WindowSet::showMain() {
    if (!splash_) return;
    // Its controls are shown once its map is on its way, before anything is
    // painted: the first control shown makes Qt's bridge to the screen
    // readers (a few milliseconds on the session bus), as a window's own
    // showing does only after its map.
    const QList<QWidget*> controls = splash_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* c : controls)
        c->hide();
    splash_->show();
    // Qt sends its X11 requests when the event loop is about to wait, so the
    // splash's map would wait behind all the work the windows queued at
    // creation: send it now.
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
    for (QWidget* c : controls)
        c->show();
}

} // namespace app
