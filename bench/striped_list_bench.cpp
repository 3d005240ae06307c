// Times what a striped list asks of its store to draw the rows in sight
// (their places as shown) with many rows sorted by a column (100,000 by
// default): once sorted, after a changed value in the sorted column and
// after a deleted row. Run under a display:
//
//   xvfb-run -a build/bench/striped_list_bench [ROWS]
//
// Prints the time of each; each is the median of five.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "gui/StripedListStore.h"

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// The rows a list of a window's height shows at once.
constexpr int kRowsInSight = 40;

double Median(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// The seconds the places of the rows in sight take after `change`, the
// median of five.
double Time(const wxDataViewListCtrl& list, const StripedListStore& store, const std::function<void()>& change)
{
    std::vector<double> seconds;
    for (int run = 0; run < 5; ++run) {
        change();
        const auto start = std::chrono::steady_clock::now();
        for (int row = 0; row < kRowsInSight; ++row)
            store.ShownPlace(list.RowToItem(row));
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "striped_list_bench: cannot start the wx application (no display?)\n");
        return 1;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Striped", wxDefaultPosition, wxSize(500, 800));
    auto* list = new wxDataViewListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_ROW_LINES);
    StripedListStore& store = StripedListStore::MakeStriped(*list);
    list->AppendTextColumn("Title")->SetSortable(true);
    for (int row = 0; row < rows; ++row) {
        wxVector<wxVariant> values;
        values.push_back(wxVariant(wxString::Format("Row %07d", (row * 7919) % rows)));
        list->AppendItem(values);
    }
    frame->Show();
    list->GetColumn(0)->SetSortOrder(true);
    store.Resort();
    wxYield();

    std::printf("%d rows sorted again: %.4f s\n", rows, Time(*list, store, [&] { store.Resort(); }));
    int changed = 0;
    std::printf("after a changed value: %.4f s\n", Time(*list, store, [&] {
                    list->SetTextValue(wxString::Format("Changed %d", ++changed), 1, 0);
                }));
    std::printf("after a deleted row: %.4f s\n", Time(*list, store, [&] { list->DeleteItem(0); }));

    frame->Destroy();
    wxYield();
    wxEntryCleanup();
    return 0;
}
