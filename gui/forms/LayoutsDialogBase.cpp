/*
 * Builds the Manage Layouts form: a panel holds a list box that takes all the spare width, with
 * the Delete button beside it at its natural size. The constructor then binds the update-UI event
 * and the Delete button to the virtual handlers, and the destructor unbinds both.
 */
#include "gui/forms/LayoutsDialogBase.h"

#include <wx/sizer.h>

LayoutsDialogBase::LayoutsDialogBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    // The least size equals the default size of 336 by 321, so the dialog can grow but cannot
    // shrink below its first size.
    SetSizeHints(wxSize(336, 321), wxDefaultSize);

    wxBoxSizer* dialogSizer = new wxBoxSizer(wxVERTICAL);
    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);

    wxBoxSizer* panelSizer = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* rowSizer = new wxBoxSizer(wxHORIZONTAL);
    layoutList = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    rowSizer->Add(layoutList, 1, wxALL | wxEXPAND, 5);
    deleteButton = new wxButton(panel, wxID_ANY, "Delete");
    rowSizer->Add(deleteButton, 0, wxALL, 5);
    panelSizer->Add(rowSizer, 1, wxEXPAND, 5);

    panel->SetSizer(panelSizer);
    panel->Layout();
    panelSizer->Fit(panel);
    dialogSizer->Add(panel, 1, wxEXPAND | wxALL, 5);

    SetSizer(dialogSizer);
    Layout();
    Centre(wxBOTH);

    Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(LayoutsDialogBase::OnUpdateUI));
    // Bound on the button with this dialog as the event sink, so OnDelete runs on the dialog; the
    // destructor must unbind it with the same arguments.
    deleteButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(LayoutsDialogBase::OnDelete), nullptr, this);
}

LayoutsDialogBase::~LayoutsDialogBase()
{
    Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(LayoutsDialogBase::OnUpdateUI));
    deleteButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(LayoutsDialogBase::OnDelete), nullptr, this);
}
