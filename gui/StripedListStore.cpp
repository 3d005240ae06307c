#include "gui/StripedListStore.h"

#include <algorithm>
#include <numeric>

#include <wx/settings.h>

// Forgets the rows' places whenever the store tells its lists of a change.
class StripedListStore::ChangeWatcher : public wxDataViewModelNotifier {
public:
    explicit ChangeWatcher(StripedListStore& store) : store(store) {}

    bool ItemAdded(const wxDataViewItem&, const wxDataViewItem&) override { return Forget(); }
    bool ItemDeleted(const wxDataViewItem&, const wxDataViewItem&) override { return Forget(); }
    bool ItemChanged(const wxDataViewItem&) override { return Forget(); }
    bool ValueChanged(const wxDataViewItem&, unsigned int) override { return Forget(); }
    bool Cleared() override { return Forget(); }
    void Resort() override { Forget(); }

private:
    bool Forget()
    {
        store.places.clear();
        return true;
    }

    StripedListStore& store;
};

StripedListStore::StripedListStore(const wxDataViewCtrl& list) : list(list)
{
    AddNotifier(new ChangeWatcher(*this));
}

StripedListStore& StripedListStore::MakeStriped(wxDataViewListCtrl& list)
{
    auto* store = new StripedListStore(list);
    store->SetStriped(list.HasFlag(wxDV_ROW_LINES));
    list.AssociateModel(store);
    // The list holds the only reference.
    store->DecRef();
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
    // The list sorts with the store's own comparison, which tells every two
    // rows apart: sorting the same way gives the order shown.
    std::vector<unsigned> shown(order.rows);
    std::iota(shown.begin(), shown.end(), 0u);
    if (order.sortColumn >= 0) {
        std::sort(shown.begin(), shown.end(), [&](unsigned a, unsigned b) {
            return Compare(GetItem(a), GetItem(b), static_cast<unsigned>(order.sortColumn), order.ascending) < 0;
        });
    }
    places.assign(order.rows, 0);
    for (unsigned place = 0; place < order.rows; ++place)
        places[shown[place]] = place;
    placedFor = order;
}

unsigned StripedListStore::ShownPlace(const wxDataViewItem& item) const
{
    PlaceRows();
    const unsigned row = GetRow(item);
    return row < places.size() ? places[row] : row;
}

bool StripedListStore::GetAttr(const wxDataViewItem& item, unsigned int /*column*/, wxDataViewItemAttr& attr) const
{
    if (!striped || ShownPlace(item) % 2 == 0)
        return false;
    attr.SetBackgroundColour(StripeColour());
    return true;
}
