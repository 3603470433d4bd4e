#pragma once
#include <memory>

#include "forms/formset.h" // the ten window classes

namespace app {

// Owns the ten windows from start-up to exit. They are created in a fixed
// order, all hidden, and destroyed in the reverse order without any close
// query or close handler being run.
class WindowSet {
public:
    // The program's start shows the splash as soon as it is made: the other
    // nine are made while the window manager maps it, rather than before.
    enum class Splash { Hidden, ShownAtOnce };
    explicit WindowSet(Splash splash = Splash::Hidden);
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    // Shows the first window, the splash (the application's main window).
    void showMain();

private:
    // Declaration order is creation order; members are destroyed in reverse.
    std::unique_ptr<forms::TSplashForm> splash_;
    std::unique_ptr<forms::TKorvane> korvane_;
    std::unique_ptr<forms::TCopyForm> copy_;
    std::unique_ptr<forms::TMoveForm> move_;
    std::unique_ptr<forms::TDelForm> delete_;
    std::unique_ptr<forms::TQuitForm> quit_;
    std::unique_ptr<forms::TAboutForm> about_;
    std::unique_ptr<forms::TCopy_A> copyA_;
    std::unique_ptr<forms::TMove_A> moveA_;
    std::unique_ptr<forms::TDel_A> delA_;
};

} // namespace app
