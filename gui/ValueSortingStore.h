#pragma once

// The store of a list some of whose columns show a value (a time, a
// duration, a size, a count) and sort by that value, not by the text shown:
// each such column has a model column of its own, not shown, that holds the
// rows' values beside their texts (CompareRowsByValue says how rows with
// and without a value go). Every other column sorts by its text, as the
// toolkit sorts it.

#include <map>
#include <vector>

#include <wx/dataview.h>
#include <wx/variant.h>
#include <wx/vector.h>

#include "core/ui/SortValue.h"

class ValueSortingStore : public wxDataViewListStore {
public:
    // Gives `list` such a store in place of its own, before the list has
    // columns or rows. The list owns the store.
    static ValueSortingStore& Give(wxDataViewListCtrl& list);
    // The list's store, where it is one; else null.
    static ValueSortingStore* Of(wxDataViewListCtrl& list);

    // The list's column of this model column sorts by the values the rows
    // bring. Named once all of the list's columns are made, before any row.
    void SortByValue(unsigned column);

    // A row for the list: the texts of its columns in the columns' order,
    // then the values of the columns that sort by value, in the order in
    // which they were named. A row without values sorts as having none.
    static wxVector<wxVariant> Row(const std::vector<wxString>& texts, const std::vector<SortValue>& values);

    // Sets the value the row's cell sorts by, in a column that sorts by
    // value; its text is set as any cell's is. Tells of the change as a
    // changed text is told, in the column shown.
    void SetSortValue(unsigned row, unsigned column, const SortValue& value);

    int Compare(const wxDataViewItem& item1, const wxDataViewItem& item2, unsigned int column,
                bool ascending) const override;

protected:
    ValueSortingStore() = default;
    // Has `list` use `store` in place of its own store; `list` holds the
    // only reference.
    static void Associate(wxDataViewListCtrl& list, ValueSortingStore* store);

private:
    SortValue ValueOf(const wxDataViewItem& item, unsigned valueColumn) const;

    // Each column that sorts by value, and the model column of its values.
    std::map<unsigned, unsigned> valueColumns;
};
