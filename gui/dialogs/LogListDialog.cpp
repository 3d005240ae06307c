#include "gui/dialogs/LogListDialog.h"

#include <algorithm>

#include <wx/font.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "core/ui/SystemActions.h"
#include "gui/Bitmaps.h"
#include "gui/DialogKeys.h"
#include "gui/ListMenuKeys.h"
#include "gui/ValueSortingStore.h"
#include "gui/WindowOfItsOwn.h"
#include "platform/ExactFileNames.h"

namespace {

constexpr int kLogFileColumn = 4;

struct ColumnLook {
    int width;
    // The widest text the column shows, but for the log file's path.
    const char* widest;
};
constexpr ColumnLook kColumns[] = {{150, "2016-05-01 - 01:45:00PM"},
                                   {170, "Differential Backup Creation"},
                                   {80, "00:00:00"},
                                   {150, "Completed Successfully"},
                                   {500, ""}};

// Room in a header beside its title for its padding and the arrow of the
// order the list is sorted in.
constexpr int kHeaderRoom = 40;

void AppendCommand(wxMenu& menu, int id, const wxString& label, const wxString& picture)
{
    auto* item = new wxMenuItem(&menu, id, label);
    const wxBitmap bitmap = LoadResourceBitmap(picture);
    if (bitmap.IsOk())
        item->SetBitmap(bitmap);
    menu.Append(item);
}

}  // namespace

LogListDialog::LogListDialog(wxWindow* /*parent*/, const Job& listedJob)
    : LogListDialogBase(nullptr), job(listedJob), index(RecentIndexCleaner::JobLogFolder(listedJob.GetTitle()))
{
    SetTitle(wxString::Format("Logs: \"%s\"", job.GetTitle()));
    MakeWindowOfItsOwn(*this);
    Connect(ID_OPEN_LOG, wxEVT_MENU, wxCommandEventHandler(LogListDialog::OnOpenLog));
    Connect(ID_DELETE_LOG, wxEVT_MENU, wxCommandEventHandler(LogListDialog::OnDeleteLog));
    OpenRowMenusFromKeyboard(*m_logsList);
    // The columns cannot be resized: each is made wide enough for its texts
    // in the desktop's font, and for its title with the sort arrow in the
    // bold font of a sorted column's header, and the window as much wider
    // as they need.
    const wxFont headerFont = m_logsList->GetFont().Bold();
    int extra = 0;
    for (unsigned i = 0; i < m_logsList->GetColumnCount(); ++i) {
        wxDataViewColumn* column = m_logsList->GetColumn(i);
        int titleWidth = 0;
        m_logsList->GetTextExtent(column->GetTitle(), &titleWidth, nullptr, nullptr, nullptr, &headerFont);
        const int width = std::max({kColumns[i].width, m_logsList->GetTextExtent(kColumns[i].widest).GetWidth() + 24,
                                    titleWidth + kHeaderRoom});
        extra += width - kColumns[i].width;
        column->SetWidth(width);
        column->SetSortable(true);
        column->SetReorderable(false);
        column->SetResizeable(false);
        column->SetAlignment(wxALIGN_CENTER);
    }
    SetSize(wxSize(1120 + extra, GetSize().GetHeight()));
    // Centred at the size it is shown at.
    Centre(wxBOTH);
    FillWithLogs();
    FocusWhenShown(*this, m_logsList);
    CloseOnEscape(*this, m_okButton);
}

LogListDialog::~LogListDialog()
{
    Disconnect(ID_OPEN_LOG, wxEVT_MENU, wxCommandEventHandler(LogListDialog::OnOpenLog));
    Disconnect(ID_DELETE_LOG, wxEVT_MENU, wxCommandEventHandler(LogListDialog::OnDeleteLog));
}

void LogListDialog::FillWithLogs()
{
    const std::vector<PastOperationRow> rows = index.Fill(LogCleanupLimits::FromSettings(), wxDateTime::Now());
    // The rows go into the store in one go and the list hears of them once:
    // appending them one by one makes the toolkit measure every row anew.
    wxDataViewListStore* store = m_logsList->GetStore();
    m_logsList->DeleteAllItems();
    store->m_data.reserve(rows.size());
    for (const PastOperationRow& row : rows) {
        auto* line = new wxDataViewListStoreLine();
        // The values the columns of the time it began and of its duration
        // sort by follow the texts (the form names those columns).
        line->m_values = ValueSortingStore::Row({row.began, row.execution, row.duration, row.status, row.file},
                                                {row.beganValue, row.durationValue});
        store->m_data.push_back(line);
    }
    store->Reset(static_cast<unsigned>(store->m_data.size()));
}

wxString LogListDialog::SelectedLogFile() const
{
    const int row = m_logsList->GetSelectedRow();
    return row == wxNOT_FOUND ? wxString() : m_logsList->GetTextValue(row, kLogFileColumn);
}

void LogListDialog::OpenSelectedLog()
{
    const wxString file = SelectedLogFile();
    if (!file.empty() && index.IsOwnLogFile(file))
        SystemActions::OpenFileWithCurrent(file);
}

void LogListDialog::OnLogActivated(wxDataViewEvent& /*event*/)
{
    OpenSelectedLog();
}

void LogListDialog::OnOpenLog(wxCommandEvent& /*event*/)
{
    OpenSelectedLog();
}

void LogListDialog::OnDeleteLog(wxCommandEvent& /*event*/)
{
    const wxString file = SelectedLogFile();
    if (file.empty())
        return;
    if (wxMessageBox("Do you want to delete the log file?\n\tThis cannot be undone.", "Confirm Selection:", wxYES_NO,
                     this) != wxYES)
        return;
    if (!index.DeleteLogFile(file))
        wxMessageBox(wxString::Format("Could not delete the log file \"%s\".", platform::ShownName(file)), "Quorvel",
                     wxOK | wxICON_ERROR, this);
    FillWithLogs();
}

void LogListDialog::OnLogContextMenu(wxDataViewEvent& event)
{
    if (!event.GetItem().IsOk())
        return;
    wxMenu menu;
    AppendCommand(menu, ID_OPEN_LOG, "Open", "Notifications.bmp");
    AppendCommand(menu, ID_DELETE_LOG, "Delete", "Delete.bmp");
    // The event's position is the list's; the menu is the dialog's.
    const wxPoint at = event.GetPosition();
    PopupMenu(&menu, at == wxDefaultPosition ? at : ScreenToClient(m_logsList->ClientToScreen(at)));
}

void LogListDialog::OnOK(wxCommandEvent& /*event*/)
{
    Destroy();
}
