#include "gui/LogRowList.h"

#include <algorithm>

namespace {

// The room the list leaves around a cell's text: a text that does not fit
// the column less this is cut short.
constexpr int kCellTextMargin = 8;

}  // namespace

LogRowList::LogRowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT | wxLC_VIRTUAL)
{
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitColumn();
    });
}

int LogRowList::WidthForWidestRow() const
{
    return widestText > 0 ? widestText + kCellTextMargin : 0;
}

void LogRowList::DeleteAllRows()
{
    DeleteAllItems();
    widestText = 0;
    FitColumn();
}

wxString LogRowList::OnGetItemText(long item, long /*column*/) const
{
    // The list asks while it draws, when nothing of it may change, and also
    // for rows it does not draw (its type-ahead search asks for every row):
    // the rows in view are measured once the asking is over.
    if (!measureAsked) {
        const_cast<LogRowList*>(this)->measureAsked = true;
        const_cast<LogRowList*>(this)->CallAfter(&LogRowList::MeasureRowsInView);
    }
    return rowText ? rowText(item) : wxString();
}

void LogRowList::MeasureRowsInView()
{
    measureAsked = false;
    if (!rowText)
        return;
    const long first = std::max(GetTopItem(), 0L);
    const long end = std::min<long>(first + GetCountPerPage() + 1, GetItemCount());
    for (long row = first; row < end; ++row)
        widestText = std::max(widestText, GetTextExtent(rowText(row)).GetWidth());
    if (GetColumnCount() > 0 && GetColumnWidth(0) < WidthForWidestRow())
        FitColumn();
}

void LogRowList::FitColumn()
{
    if (GetColumnCount() == 0)
        return;
    const int width = std::max(GetClientSize().GetWidth(), WidthForWidestRow());
    if (width != GetColumnWidth(0))
        SetColumnWidth(0, width);
}
