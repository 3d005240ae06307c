/*
 * Keeps the main window above others while a StayOnToper is held, and draws the user's eye to the
 * active window.
 */
#include "gui/MainWindowOnTop.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include "core/InterfaceManager.h"
#include "core/ui/MainWindowView.h"

void MainWindowOnTop::KeepMainWindowOnTop(bool onTop)
{
    // The old keeper goes first, so turning this on twice never leaves two.
    keeper.reset();
    if (onTop)
        keeper = std::make_unique<StayOnToper>(dynamic_cast<wxWindow*>(InterfaceManager::MainFrame()));
}

void MainWindowOnTop::FlashActiveWindow()
{
    wxWindow* active = wxGetActiveWindow();
    if (!active)
        return;
    if (auto* topLevel = wxDynamicCast(wxGetTopLevelParent(active), wxTopLevelWindow))
        topLevel->RequestUserAttention(wxUSER_ATTENTION_INFO);
}
