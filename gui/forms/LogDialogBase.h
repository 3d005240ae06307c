#pragma once

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/scrolwin.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <functional>
#include <utility>

// The list of a log window's rows: a virtual list that keeps no rows of its
// own. It knows only how many rows there are and asks for the text of the
// rows it draws, so that a row costs nothing until it is scrolled into view.
class LogRowList : public wxListCtrl {
public:
    using RowText = std::function<wxString(long row)>;

    LogRowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
        : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT | wxLC_VIRTUAL)
    {
    }

    void SetRowText(RowText text) { rowText = std::move(text); }

protected:
    wxString OnGetItemText(long item, long /*column*/) const override
    {
        return rowText ? rowText(item) : wxString();
    }

private:
    RowText rowText;
};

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
    // One text column, no header.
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
