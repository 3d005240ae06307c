#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/scrolwin.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "gui/LogRowList.h"

// The form of the live log window: a list of log rows, a progress gauge, a
// task line, a status line and the buttons "Cancel" and "Close". Built
// hidden; LogDialog adds the behaviour.
class LogDialogBase : public wxDialog {
public:
    LogDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Quorvel",
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(656, 369),
                  long style = wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER);
    ~LogDialogBase() override;

protected:
    wxScrolledWindow* scrolledWindow;
    // One text column, no header, as wide as the list or its widest row.
    LogRowList* logList;
    wxGauge* gauge;
    wxStaticLine* staticLine;
    wxStaticText* taskText;
    wxStaticText* statusText;
    wxButton* cancelButton;
    wxButton* closeButton;

    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnClose(wxCommandEvent& event) { event.Skip(); }
};
