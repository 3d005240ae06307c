/*
 * Lays out the notifications form: a header-less report list that takes all spare height, then a
 * row with Clear and Export held in its middle by two stretch spacers. The list's size events and
 * both buttons' clicks go to virtual handlers that only skip unless a subclass overrides them. The
 * destructor removes the same three connections.
 */
#include "gui/forms/NotificationsDialogBase.h"

#include <wx/sizer.h>

NotificationsDialogBase::NotificationsDialogBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                                 const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    wxBoxSizer* mainSizer = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* listSizer = new wxBoxSizer(wxHORIZONTAL);
    m_notificationsList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxLC_REPORT | wxLC_NO_HEADER, wxDefaultValidator, "listCtrl");
    listSizer->Add(m_notificationsList, 1, wxEXPAND | wxALL, 5);
    mainSizer->Add(listSizer, 1, wxEXPAND, 5);

    wxBoxSizer* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    // This spacer and the one after Export both have proportion 1, so spare width is split evenly
    // and the buttons stay centred.
    buttonSizer->Add(0, 0, 1, wxEXPAND, 5);
    m_clearButton = new wxButton(this, wxID_ANY, "Clear");
    buttonSizer->Add(m_clearButton, 0, wxALL, 5);
    m_exportButton = new wxButton(this, wxID_ANY, "Export");
    buttonSizer->Add(m_exportButton, 0, wxEXPAND | wxALL, 5);
    buttonSizer->Add(0, 0, 1, wxEXPAND, 5);
    mainSizer->Add(buttonSizer, 0, wxEXPAND, 5);

    SetSizer(mainSizer);
    Layout();
    Centre(wxBOTH);

    // Size events do not propagate to parents, so the handler is connected on the list itself,
    // with this dialog as the object that runs it.
    m_notificationsList->Connect(wxEVT_SIZE, wxSizeEventHandler(NotificationsDialogBase::OnListSize), nullptr, this);
    m_clearButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(NotificationsDialogBase::OnClear), nullptr, this);
    m_exportButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(NotificationsDialogBase::OnExport), nullptr, this);
}

NotificationsDialogBase::~NotificationsDialogBase()
{
    m_notificationsList->Disconnect(wxEVT_SIZE, wxSizeEventHandler(NotificationsDialogBase::OnListSize), nullptr,
                                    this);
    m_clearButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(NotificationsDialogBase::OnClear), nullptr, this);
    m_exportButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(NotificationsDialogBase::OnExport), nullptr,
                               this);
}
