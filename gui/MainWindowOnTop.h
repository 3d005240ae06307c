#pragma once

#include <memory>

#include "core/ui/MainWindowAttention.h"
#include "gui/StayOnToper.h"

// The main window (InterfaceManager::MainFrame(), when it is a window) kept
// on top with a StayOnToper, and the active window's caption flashed.
// Installed at start-up (Installed<MainWindowAttention>).
class MainWindowOnTop : public MainWindowAttention {
public:
    void KeepMainWindowOnTop(bool onTop) override;
    void FlashActiveWindow() override;

private:
    std::unique_ptr<StayOnToper> keeper;
};
