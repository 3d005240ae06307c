/*
 * Builds the form listing one day's backups: a hint above a three-column list, with Restore and
 * Cancel centred beneath it. The hint and the three column headers all come from one
 * BackupChoiceTexts value. The file column is added by AppendShownNameColumn instead of as a plain
 * text column. The handlers are connected last, once every control exists, and the destructor
 * disconnects the same four with the same arguments, so wx finds and removes each entry.
 */
#include "gui/forms/AvailableBackupsDialogBase.h"

#include <wx/sizer.h>

#include "core/ui/BackupDays.h"
#include "gui/ShownNameRenderer.h"

AvailableBackupsDialogBase::AvailableBackupsDialogBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                                       const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    // The minimum equals the default size from the header, so the resizable dialog can grow but
    // never shrink below the size it opens at.
    SetSizeHints(wxSize(715, 238), wxDefaultSize);

    const BackupChoiceTexts texts = BackupChoiceTexts::For(false);
    wxBoxSizer* mainSizer = new wxBoxSizer(wxVERTICAL);

    m_hintText = new wxStaticText(this, wxID_ANY, texts.listHint);
    m_hintText->Wrap(-1);
    m_hintText->SetForegroundColour(wxColour(128, 64, 64));
    mainSizer->Add(m_hintText, 0, wxALL, 5);

    m_backupsList = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                           wxDV_HORIZ_RULES | wxDV_ROW_LINES);
    // Inert cells cannot be edited in place, and a width of -1 is wx's default column width.
    m_typeColumn = m_backupsList->AppendTextColumn(texts.typeHeader, wxDATAVIEW_CELL_INERT, -1, wxALIGN_LEFT,
                                                   wxDATAVIEW_COL_RESIZABLE);
    m_timeColumn = m_backupsList->AppendTextColumn(texts.timeHeader, wxDATAVIEW_CELL_INERT, -1, wxALIGN_LEFT,
                                                   wxDATAVIEW_COL_RESIZABLE);
    m_fileColumn = AppendShownNameColumn(m_backupsList, texts.fileHeader, -1, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    mainSizer->Add(m_backupsList, 1, wxEXPAND | wxALL, 5);

    wxBoxSizer* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    // A stretch spacer on each side takes half of the spare width, which keeps the two buttons
    // centred at any dialog width.
    buttonSizer->Add(0, 0, 1, wxEXPAND, 5);
    m_restoreButton = new wxButton(this, wxID_ANY, "Restore");
    buttonSizer->Add(m_restoreButton, 0, wxALL, 5);
    m_cancelButton = new wxButton(this, wxID_ANY, "Cancel");
    buttonSizer->Add(m_cancelButton, 0, wxALL, 5);
    buttonSizer->Add(0, 0, 1, wxEXPAND, 5);
    mainSizer->Add(buttonSizer, 0, wxEXPAND, 5);

    SetSizer(mainSizer);
    Layout();
    Centre(wxBOTH);

    // With no sink given, the update handler is looked up on the dialog itself; the child
    // controls' handlers name this as the sink because they are connected on the controls.
    Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(AvailableBackupsDialogBase::OnUpdateUI));
    m_backupsList->Connect(wxEVT_DATAVIEW_ITEM_ACTIVATED,
                           wxDataViewEventHandler(AvailableBackupsDialogBase::OnBackupActivated), nullptr, this);
    m_restoreButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(AvailableBackupsDialogBase::OnRestore), nullptr,
                             this);
    m_cancelButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(AvailableBackupsDialogBase::OnCancel), nullptr, this);
}

// The body runs before the wxWindow base destroys the children, so the list and button pointers
// still refer to live controls here.
AvailableBackupsDialogBase::~AvailableBackupsDialogBase()
{
    Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(AvailableBackupsDialogBase::OnUpdateUI));
    m_backupsList->Disconnect(wxEVT_DATAVIEW_ITEM_ACTIVATED,
                              wxDataViewEventHandler(AvailableBackupsDialogBase::OnBackupActivated), nullptr, this);
    m_restoreButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(AvailableBackupsDialogBase::OnRestore), nullptr,
                                this);
    m_cancelButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(AvailableBackupsDialogBase::OnCancel), nullptr,
                               this);
}
