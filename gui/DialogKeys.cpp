#include "gui/DialogKeys.h"

#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbook.h>
#include <wx/listctrl.h>
#include <wx/toplevel.h>

void AskToBeActive(wxTopLevelWindow& window)
{
    // The toolkit stamps the request with the time of the user's last key
    // or click, which a window manager checks against its own last change.
    window.Raise();
}

void FocusWhenShown(wxTopLevelWindow& window, wxWindow* control)
{
    FocusWhenShown(window, [control] { return control; });
}

void FocusWhenShown(wxTopLevelWindow& window, std::function<wxWindow*()> control)
{
    window.Bind(wxEVT_SHOW, [&window, control = std::move(control)](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown())
            return;
        if (wxWindow* focused = control())
            focused->SetFocus();
        // Once the toolkit has shown the window; a call still queued when
        // the window goes is dropped with it.
        window.CallAfter([&window] {
            if (window.IsShown())
                AskToBeActive(window);
        });
    });
}

void FocusWhenShown(wxTopLevelWindow& window, wxListbook& book, wxWindow* firstField)
{
    FocusWhenShown(window, [&book, firstField]() -> wxWindow* {
        return book.GetSelection() == 0 ? firstField : book.GetListView();
    });
}

void CloseOnEscape(wxDialog& dialog, wxButton* button)
{
    if (button) {
        dialog.SetEscapeId(button->GetId());
        return;
    }
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE)
            dialog.Close();
        else
            event.Skip();
    });
}

wxTopLevelWindow* ActiveTopLevelWindow()
{
    // Looked up among the live top-level windows: the toolkit's idea of the
    // focused window may still name one that is being destroyed.
    for (wxWindow* window : wxTopLevelWindows) {
        auto* topLevel = wxDynamicCast(window, wxTopLevelWindow);
        if (topLevel && topLevel->IsShown() && topLevel->IsActive() && !wxTheApp->IsScheduledForDestruction(topLevel))
            return topLevel;
    }
    return nullptr;
}
