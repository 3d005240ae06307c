#pragma once

#include <functional>
#include <utility>

#include <wx/listctrl.h>

// The list of a log window's rows: a virtual list that keeps no rows of its
// own. It knows only how many rows there are and asks for the text of the
// rows it draws, so that a row costs nothing until it is scrolled into view.
//
// Its one column is as wide as the list, and wider when a row drawn so far
// needs more: such a row is shown whole, and the list scrolls sideways to
// it. Only the rows in view are measured, however many there are.
class LogRowList : public wxListCtrl {
public:
    using RowText = std::function<wxString(long row)>;

    LogRowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

    void SetRowText(RowText text) { rowText = std::move(text); }

    // The column's width when every row drawn so far is to be shown whole.
    int WidthForWidestRow() const;
    // Deletes every row; the column goes back to the list's width.
    void DeleteAllRows();

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    // Widens the column to the widest row drawn so far, and to the list's
    // own width.
    void FitColumn();
    // Notes the widths of the rows in view; a row wider than the column
    // has the column fitted.
    void MeasureRowsInView();

    RowText rowText;
    int widestText = 0;
    bool measureAsked = false;
};
