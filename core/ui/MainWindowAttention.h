#pragma once

// Drawing the user's eye while a request from outside (the command line,
// the command listener) opens a window: the main window kept above the
// others, and the active window's caption flashed. The program's windows
// install the real one with Installed<MainWindowAttention>; with none
// installed nothing happens.
//
// Threads: GUI thread only.

#include "core/ui/Installed.h"

class MainWindowAttention {
public:
    // Gives the main window the stay-on-top style (`onTop`), or takes it
    // off again.
    virtual void KeepMainWindowOnTop(bool onTop) = 0;
    // Flashes the caption of the active window once.
    virtual void FlashActiveWindow() = 0;

    // Keeps the main window on top for the scope's lifetime, through the
    // implementation installed when the scope began.
    class OnTopScope {
    public:
        OnTopScope() : attention(Installed<MainWindowAttention>::Current())
        {
            if (attention)
                attention->KeepMainWindowOnTop(true);
        }
        ~OnTopScope()
        {
            if (attention && attention == Installed<MainWindowAttention>::Current())
                attention->KeepMainWindowOnTop(false);
        }
        OnTopScope(const OnTopScope&) = delete;
        OnTopScope& operator=(const OnTopScope&) = delete;

    private:
        MainWindowAttention* attention;
    };

    static void FlashActiveWindowWithCurrent()
    {
        if (MainWindowAttention* attention = Installed<MainWindowAttention>::Current())
            attention->FlashActiveWindow();
    }

protected:
    ~MainWindowAttention() = default;
};
