/*
 * Extends the toolkit's list store with hidden model columns that hold numeric sort values.
 * SortByValue maps a shown column to a new column appended after all the others. Row lays out the
 * texts and then the values in that order. SetSortValue and ValueOf write and read those hidden
 * cells, keeping an unknown value as a null variant. Compare sends value-sorted columns to
 * CompareRowsByValue and all others to the base comparison.
 */
#include "gui/ValueSortingStore.h"

#include <wx/longlong.h>

namespace {

wxVariant SortValueVariant(const SortValue& value)
{
    // A null variant for none.
    return value.IsKnown() ? wxVariant(wxLongLong(value.Number())) : wxVariant();
}

}  // namespace

ValueSortingStore& ValueSortingStore::Give(wxDataViewListCtrl& list)
{
    auto* store = new ValueSortingStore;
    Associate(list, store);
    return *store;
}

ValueSortingStore* ValueSortingStore::Of(wxDataViewListCtrl& list)
{
    return dynamic_cast<ValueSortingStore*>(list.GetModel());
}

void ValueSortingStore::Associate(wxDataViewListCtrl& list, ValueSortingStore* store)
{
    list.AssociateModel(store);
    // AssociateModel takes a reference of its own, so dropping the one from new leaves the list as
    // the store's only owner.
    store->DecRef();
}

void ValueSortingStore::SortByValue(unsigned column)
{
    // The value column's index is the column count before the append: with three text columns, the
    // first call maps to model column 3 and the next to 4.
    valueColumns[column] = static_cast<unsigned>(m_cols.size());
    AppendColumn("longlong");
}

wxVector<wxVariant> ValueSortingStore::Row(const std::vector<wxString>& texts,
                                           const std::vector<SortValue>& values)
{
    wxVector<wxVariant> row;
    row.reserve(texts.size() + values.size());
    for (const wxString& text : texts)
        row.push_back(wxVariant(text));
    for (const SortValue& value : values)
        row.push_back(SortValueVariant(value));
    return row;
}

void ValueSortingStore::SetSortValue(unsigned row, unsigned column, const SortValue& value)
{
    const auto valueColumn = valueColumns.find(column);
    if (valueColumn == valueColumns.end() || row >= m_data.size())
        return;
    wxVector<wxVariant>& values = m_data[row]->m_values;
    // A row made with fewer values than named columns is short here; it is padded with null
    // variants, which read back as no value.
    if (values.size() <= valueColumn->second)
        values.resize(valueColumn->second + 1);
    values[valueColumn->second] = SortValueVariant(value);
    RowValueChanged(row, column);
}

SortValue ValueSortingStore::ValueOf(const wxDataViewItem& item, unsigned valueColumn) const
{
    const unsigned row = GetRow(item);
    if (row >= m_data.size() || m_data[row]->m_values.size() <= valueColumn)
        return SortValue();
    const wxVariant& value = m_data[row]->m_values[valueColumn];
    return value.IsNull() ? SortValue() : SortValue(value.GetLongLong().GetValue());
}

int ValueSortingStore::Compare(const wxDataViewItem& item1, const wxDataViewItem& item2, unsigned int column,
                               bool ascending) const
{
    const auto valueColumn = valueColumns.find(column);
    if (valueColumn == valueColumns.end())
        return wxDataViewListStore::Compare(item1, item2, column, ascending);
    // The items' ids grow in the order the rows came, as the toolkit's own
    // comparison takes them for rows of equal texts.
    return CompareRowsByValue(ValueOf(item1, valueColumn->second), wxPtrToUInt(item1.GetID()),
                              ValueOf(item2, valueColumn->second), wxPtrToUInt(item2.GetID()), ascending);
}
