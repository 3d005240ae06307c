/*
 * Builds the live log form inside a vertically scrolling window. A static box holds the one-column
 * row list, which takes the spare height, a gauge running from 0 to 100, a rule, a task line, a
 * status line and a row of buttons. The constructor binds the update-UI event and both buttons to
 * the virtual handlers, and the destructor unbinds them with the same arguments.
 */
#include "gui/forms/LogDialogBase.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

LogDialogBase::LogDialogBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    // The least size of 554 by 309 is below the default 656 by 369, so the window may shrink, and
    // the scrolled window can then scroll vertically.
    SetSizeHints(wxSize(554, 309), wxDefaultSize);

    wxBoxSizer* dialogSizer = new wxBoxSizer(wxVERTICAL);

    scrolledWindow = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    scrolledWindow->SetScrollRate(5, 5);
    wxStaticBoxSizer* boxSizer =
        new wxStaticBoxSizer(new wxStaticBox(scrolledWindow, wxID_ANY, wxEmptyString), wxVERTICAL);
    // The controls are created as children of the static box rather than of the scrolled window,
    // as wxStaticBoxSizer expects.
    wxStaticBox* box = boxSizer->GetStaticBox();

    wxBoxSizer* listSizer = new wxBoxSizer(wxHORIZONTAL);
    logList = new LogRowList(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    logList->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT);
    listSizer->Add(logList, 1, wxEXPAND | wxALL, 5);
    boxSizer->Add(listSizer, 1, wxEXPAND, 5);

    gauge = new wxGauge(box, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
    gauge->SetValue(0);
    boxSizer->Add(gauge, 0, wxEXPAND | wxALL, 5);

    staticLine = new wxStaticLine(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    boxSizer->Add(staticLine, 0, wxEXPAND | wxALL, 5);

    taskText = new wxStaticText(box, wxID_ANY, wxEmptyString);
    // A width of -1 turns wrapping off, so each line stays on one row.
    taskText->Wrap(-1);
    boxSizer->Add(taskText, 0, wxALL, 5);

    statusText = new wxStaticText(box, wxID_ANY, wxEmptyString);
    statusText->Wrap(-1);
    boxSizer->Add(statusText, 0, wxALL, 5);

    wxBoxSizer* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    cancelButton = new wxButton(box, wxID_ANY, "Cancel");
    // Cancel is the default button, so pressing Enter activates it.
    cancelButton->SetDefault();
    buttonSizer->Add(cancelButton, 0, wxALL, 5);
    // A stretching spacer keeps Cancel at the left edge and Close at the right edge.
    buttonSizer->Add(0, 0, 1, wxEXPAND, 5);
    closeButton = new wxButton(box, wxID_ANY, "Close");
    buttonSizer->Add(closeButton, 0, wxALL, 5);
    boxSizer->Add(buttonSizer, 0, wxEXPAND | wxALL, 5);

    scrolledWindow->SetSizer(boxSizer);
    scrolledWindow->Layout();
    boxSizer->Fit(scrolledWindow);
    dialogSizer->Add(scrolledWindow, 1, wxEXPAND | wxALL, 5);

    SetSizer(dialogSizer);
    Layout();
    Centre(wxBOTH);

    Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(LogDialogBase::OnUpdateUI));
    cancelButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(LogDialogBase::OnCancel), nullptr, this);
    closeButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(LogDialogBase::OnClose), nullptr, this);
}

LogDialogBase::~LogDialogBase()
{
    Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(LogDialogBase::OnUpdateUI));
    cancelButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(LogDialogBase::OnCancel), nullptr, this);
    closeButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(LogDialogBase::OnClose), nullptr, this);
}
