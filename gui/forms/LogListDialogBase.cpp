/*
 * Lays out the log-list form and wires it up. A panel holds a data-view list with four fixed-width
 * text columns and a shown-name column, and an OK button sits below in a standard button sizer.
 * The constructor connects list activation, the list's context menu and the OK click to virtual
 * handlers; these only skip the event unless a subclass overrides them. The destructor disconnects
 * the same three, so each Connect needs a matching Disconnect.
 */
#include "gui/forms/LogListDialogBase.h"

#include <iterator>

#include <wx/sizer.h>

#include "gui/ShownNameRenderer.h"
#include "gui/ValueSortingStore.h"

LogListDialogBase::LogListDialogBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    wxBoxSizer* dialogSizer = new wxBoxSizer(wxVERTICAL);

    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_logsList = new wxDataViewListCtrl(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    // The indices later given to this store are column positions. They match only because the four
    // text columns are appended in array order before any other column.
    ValueSortingStore& store = ValueSortingStore::Give(*m_logsList);
    // Columns of a given width let the list take every row's height from
    // the first one instead of measuring each row.
    const struct {
        const char* header;
        int width;
        bool sortedByValue;
    } columns[] = {{"Began", 150, true}, {"Execution", 170, false}, {"Duration", 80, true}, {"Status", 150, false}};
    for (const auto& column : columns)
        m_logsList->AppendTextColumn(column.header, wxDATAVIEW_CELL_INERT, column.width, wxALIGN_LEFT,
                                     wxDATAVIEW_COL_RESIZABLE);
    AppendShownNameColumn(m_logsList, "Log File", 500, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    // The time it began and the duration, in this order.
    for (unsigned index = 0; index < std::size(columns); ++index) {
        if (columns[index].sortedByValue)
            store.SortByValue(index);
    }
    panelSizer->Add(m_logsList, 1, wxEXPAND | wxALL, 5);
    m_panel->SetSizer(panelSizer);
    dialogSizer->Add(m_panel, 1, wxEXPAND | wxALL, 5);

    m_buttonSizer = new wxStdDialogButtonSizer();
    m_okButton = new wxButton(this, wxID_OK);
    m_buttonSizer->AddButton(m_okButton);
    m_buttonSizer->Realize();
    dialogSizer->Add(m_buttonSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);

    SetSizer(dialogSizer);
    Layout();
    Centre(wxBOTH);

    // Connected on the dialog rather than on the list, since data-view events propagate up from
    // the list through its parents.
    Connect(wxEVT_DATAVIEW_ITEM_ACTIVATED, wxDataViewEventHandler(LogListDialogBase::OnLogActivated));
    Connect(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, wxDataViewEventHandler(LogListDialogBase::OnLogContextMenu));
    m_okButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(LogListDialogBase::OnOK), nullptr, this);
}

LogListDialogBase::~LogListDialogBase()
{
    Disconnect(wxEVT_DATAVIEW_ITEM_ACTIVATED, wxDataViewEventHandler(LogListDialogBase::OnLogActivated));
    Disconnect(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, wxDataViewEventHandler(LogListDialogBase::OnLogContextMenu));
    m_okButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(LogListDialogBase::OnOK), nullptr, this);
}
