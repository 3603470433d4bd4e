#pragma once
#include <memory>

#include "forms/formset.h" // the ten window classes

// Owns the ten windows from start-up to exit. They are created in a fixed
// order, all hidden, and destroyed in the reverse order without any close
// query or close handler being run.
class WindowSet {
public:
    WindowSet();
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    // Shows the first window, the splash (the application's main window).
    void showMain();

private:
    // Declaration order is creation order; members are destroyed in reverse.
    std::unique_ptr<TSplashForm> splash_;
    std::unique_ptr<TKorvane> korvane_;
    std::unique_ptr<TCopyForm> copy_;
    std::unique_ptr<TMoveForm> move_;
    std::unique_ptr<TDelForm> delete_;
    std::unique_ptr<TQuitForm> quit_;
    std::unique_ptr<TAboutForm> about_;
    std::unique_ptr<TCopy_A> copyA_;
    std::unique_ptr<TMove_A> moveA_;
    std::unique_ptr<TDel_A> delA_;
};
