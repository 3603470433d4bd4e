/*
 * Holds the single window set, finds a window by its form name and ends the event loop. The form
 * headers are needed because byName converts each pointer to QWidget*, which takes the complete
 * class.
 */
#include "forms/formset.h"

#include "forms/about.h"
#include "forms/acopy.h"
#include "forms/adelete.h"
#include "forms/amove.h"
#include "forms/copy.h"
#include "forms/delete.h"
#include "forms/main.h"
#include "forms/move.h"
#include "forms/quit.h"
#include "forms/splash.h"

#include <QCoreApplication>

namespace forms {

using namespace controls;

FormSet& windows() {
    static FormSet set;
    return set;
}

QWidget* FormSet::byName(const QString& formName) const {
    const std::pair<const char*, QWidget*> all[] = {
        {"SplashForm", SplashForm}, {"Korvane", Korvane}, {"CopyForm", CopyForm},
        {"MoveForm", MoveForm},     {"DelForm", DelForm}, {"QuitForm", QuitForm},
        {"AboutForm", AboutForm},   {"Copy_A", Copy_A},   {"Move_A", Move_A},
        {"Del_A", Del_A},
    };
    for (const auto& [name, window] : all)
        if (formName == QLatin1String(name)) return window;
    // An unknown name ends here, but a known one whose window is not yet created gives nullptr
    // too.
    return nullptr;
}

void requestTermination() {
    // quit() would first ask every window to close, and the main window refuses.
    QCoreApplication::exit(0);
}

} // namespace forms
