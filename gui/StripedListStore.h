#pragma once

// The store of a list whose rows can be striped: while striping is on,
// every other row, in the order the rows are shown (also when sorted by a
// column), gets a background of its own, starting with the second row. The
// list paints it as the cells' background; GTK 3 itself draws no stripes.
// Its columns may sort by value (ValueSortingStore).

#include <unordered_map>

#include <wx/colour.h>
#include <wx/dataview.h>

#include "gui/ValueSortingStore.h"

class StripedListStore : public ValueSortingStore {
public:
    // Gives `list` a striped store in place of its own, striping as the
    // list's style asks (wxDV_ROW_LINES); before the list has columns or
    // rows. The list owns the store.
    static StripedListStore& MakeStriped(wxDataViewListCtrl& list);

    void SetStriped(bool on);
    bool IsStriped() const { return striped; }

    // The place of the row among the rows as shown, from 0 at the top.
    unsigned ShownPlace(const wxDataViewItem& item) const;

    bool GetAttr(const wxDataViewItem& item, unsigned int column, wxDataViewItemAttr& attr) const override;

    // The background of the striped rows.
    static wxColour StripeColour();

private:
    explicit StripedListStore(wxDataViewCtrl& list);

    // What the shown order depends on besides the rows themselves.
    struct Order {
        int sortColumn = -1;
        bool ascending = true;
        unsigned rows = 0;
        bool operator==(const Order& other) const
        {
            return sortColumn == other.sortColumn && ascending == other.ascending && rows == other.rows;
        }
    };
    Order CurrentOrder() const;
    void PlaceRows() const;

    class ChangeWatcher;
    friend class ChangeWatcher;

    wxDataViewCtrl& list;
    bool striped = false;
    // While sorted: the shown place of each row by its item's id, as the
    // list shows them, and the order it was found for; emptied when rows
    // come and go or the list is sorted again, as it is when the column it
    // is sorted by changes.
    mutable std::unordered_map<void*, unsigned> places;
    mutable Order placedFor;
};
