#pragma once

// The common body of the dialogs that are not built yet: each keeps its real
// name and constructor, shows nothing and answers Cancel. The GUI library's
// modal-dialog hook still sees each one opened (tests answer it there).

#include <wx/dialog.h>
#include <wx/modalhook.h>

class StandInDialog : public wxDialog {
public:
    StandInDialog(wxWindow* parent, const wxString& title) : wxDialog(parent, wxID_ANY, title) {}

    int ShowModal() override
    {
        const int hooked = wxModalDialogHook::CallEnter(this);
        wxModalDialogHook::CallExit(this);
        return hooked == wxID_NONE ? wxID_CANCEL : hooked;
    }

    // A modeless stand-in stays hidden.
    bool Show(bool /*show*/ = true) override { return false; }
};
