#include "gui/StripedListStore.h"

#include <wx/settings.h>

#include "gui/GtkFunction.h"

namespace {

#ifdef __WXGTK__
// GtkTreeIter; the list's GTK model keeps the item's id in userData.
struct TreeIter {
    int stamp;
    void* userData;
    void* userData2;
    void* userData3;
};
using GetModel = void* (*)(void* treeView);
using CountChildren = int (*)(void* model, TreeIter* parent);
using NthChild = int (*)(void* model, TreeIter* iter, TreeIter* parent, int n);
#endif

}  // namespace

// Forgets the rows' places when rows come and go or the list sorts again.
// GTK moves no row whose value changes, so neither does the store.
class StripedListStore::ChangeWatcher : public wxDataViewModelNotifier {
public:
    explicit ChangeWatcher(StripedListStore& store) : store(store) {}

    bool ItemAdded(const wxDataViewItem&, const wxDataViewItem&) override { return Forget(); }
    bool ItemDeleted(const wxDataViewItem&, const wxDataViewItem&) override { return Forget(); }
    bool ItemChanged(const wxDataViewItem&) override { return true; }
    bool ValueChanged(const wxDataViewItem&, unsigned int) override { return true; }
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

StripedListStore::StripedListStore(wxDataViewCtrl& list) : list(list)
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
    places.clear();
    placedFor = order;
#ifdef __WXGTK__
    // The rows in the order the list's GTK model holds them, which is the
    // order shown; looked up by place, each in constant time.
    static const GetModel getModel = LookUpGtk<GetModel>("gtk_tree_view_get_model");
    static const CountChildren countChildren = LookUpGtk<CountChildren>("gtk_tree_model_iter_n_children");
    static const NthChild nthChild = LookUpGtk<NthChild>("gtk_tree_model_iter_nth_child");
    void* model = getModel && countChildren && nthChild && list.GtkGetTreeView() ? getModel(list.GtkGetTreeView())
                                                                                 : nullptr;
    if (!model)
        return;
    // Asked for a place past the end, the model fails an assertion.
    const int shown = countChildren(model, nullptr);
    places.reserve(static_cast<size_t>(shown));
    TreeIter row{};
    for (int place = 0; place < shown && nthChild(model, &row, nullptr, place); ++place)
        places.emplace(row.userData, static_cast<unsigned>(place));
#endif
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
