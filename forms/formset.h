#pragma once
#include <QString>

class QWidget;

namespace forms {

class TSplashForm;
class TKorvane;
class TCopyForm;
class TMoveForm;
class TDelForm;
class TQuitForm;
class TAboutForm;
class TCopy_A;
class TMove_A;
class TDel_A;

// The window set: every window exists once, from start-up to exit, and the
// windows reach one another through it by their form names. The application
// creates and owns the windows and fills this in as it creates them.
struct FormSet {
    TSplashForm* SplashForm = nullptr;
    TKorvane* Korvane = nullptr;
    TCopyForm* CopyForm = nullptr;
    TMoveForm* MoveForm = nullptr;
    TDelForm* DelForm = nullptr;
    TQuitForm* QuitForm = nullptr;
    TAboutForm* AboutForm = nullptr;
    TCopy_A* Copy_A = nullptr;
    TMove_A* Move_A = nullptr;
    TDel_A* Del_A = nullptr;

    // The window of a form name, or nullptr.
    QWidget* byName(const QString& formName) const;
};

FormSet& windows();

// Ends the event loop after the current handler; no window is asked to close.
void requestTermination();

} // namespace forms
