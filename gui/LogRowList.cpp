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
    const wxString text = rowText ? rowText(item) : wxString();
    // The list asks while it draws, when nothing of it is changed; the
    // measure is kept for the column's next fitting.
    const_cast<LogRowList*>(this)->NoteRowWidth(text);
    return text;
}

void LogRowList::NoteRowWidth(const wxString& text)
{
    const int width = GetTextExtent(text).GetWidth();
    if (width <= widestText)
        return;
    widestText = width;
    if (fitAsked || GetColumnCount() == 0 || GetColumnWidth(0) >= WidthForWidestRow())
        return;
    fitAsked = true;
    CallAfter([this] {
        fitAsked = false;
        FitColumn();
    });
}

void LogRowList::FitColumn()
{
    if (GetColumnCount() == 0)
        return;
    const int width = std::max(GetClientSize().GetWidth(), WidthForWidestRow());
    if (width != GetColumnWidth(0))
        SetColumnWidth(0, width);
}
