#include "gui/StripedListStore.h"

#include <wx/settings.h>

#include "gui/ListRows.h"

// Forgets the rows' places when rows come and go or the list sorts again.
// GTK moves no row whose value changes: the list is sorted again when the
// column it is sorted by changes, so that the row goes where its new value
// belongs (its selection goes with it).
class StripedListStore::ChangeWatcher : public wxDataViewModelNotifier {
public:
    explicit ChangeWatcher(StripedListStore& store) : store(store) {}

    bool ItemAdded(const wxDataViewItem&, const wxDataViewItem&) override { return Forget(); }
    bool ItemDeleted(const wxDataViewItem&, const wxDataViewItem&) override { return Forget(); }
    bool ItemChanged(const wxDataViewItem&) override { return KeepSorted(store.CurrentOrder().sortColumn); }
    bool ValueChanged(const wxDataViewItem&, unsigned int column) override
    {
        return KeepSorted(static_cast<int>(column));
    }
    bool Cleared() override { return Forget(); }
    void Resort() override { Forget(); }

private:
    bool Forget()
    {
        store.places.clear();
        return true;
    }

    // Sorts the list again when it is sorted by the column changed.
    bool KeepSorted(int column)
    {
        if (column >= 0 && store.CurrentOrder().sortColumn == column)
            store.Resort();
        return true;
    }

    StripedListStore& store;
};

StripedListStore::StripedListStore(wxDataViewCtrl& list) : list(list)
{
    AddNotifier(new ChangeWatcher(*this));
}

StripedListStore& StripedListStore::MakeStriped(wxDataViewListCtrl& list)
{
    auto* store = new StripedListStore(list);
    store->SetStriped(list.HasFlag(wxDV_ROW_LINES));
    Associate(list, store);
    return *store;
}

void StripedListStore::SetStriped(bool on)
{
    striped = on;
}

wxColour StripedListStore::StripeColour()
{
    // A little darker than a light list, lighter than a dark one.
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX);
    return background.ChangeLightness(background.GetLuminance() > 0.5 ? 92 : 130);
}

StripedListStore::Order StripedListStore::CurrentOrder() const
{
    Order order;
    order.rows = GetItemCount();
    if (const wxDataViewColumn* column = list.GetSortingColumn()) {
        order.sortColumn = static_cast<int>(column->GetModelColumn());
        order.ascending = column->IsSortOrderAscending();
    }
    return order;
}

void StripedListStore::PlaceRows() const
{
    const Order order = CurrentOrder();
    if (places.size() == order.rows && placedFor == order)
        return;
    places.clear();
    placedFor = order;
    const std::vector<void*> shown = ShownItemIds(list);
    places.reserve(shown.size());
    for (size_t place = 0; place < shown.size(); ++place)
        places.emplace(shown[place], static_cast<unsigned>(place));
}

unsigned StripedListStore::ShownPlace(const wxDataViewItem& item) const
{
    if (list.GetSortingColumn()) {
        PlaceRows();
        const auto place = places.find(item.GetID());
        if (place != places.end())
            return place->second;
    }
    return GetRow(item);
}

bool StripedListStore::GetAttr(const wxDataViewItem& item, unsigned int /*column*/, wxDataViewItemAttr& attr) const
{
    if (!striped || ShownPlace(item) % 2 == 0)
        return false;
    attr.SetBackgroundColour(StripeColour());
    return true;
}
