// What the main window puts into the bare form: art, tray icon, info bar,
// the navigation tree with its images, the view settings and the layouts;
// the info bar's messages and the navigation tree's choices.

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include "app/InfoBar.h"
#include "app/NavigationItemData.h"
#include "app/QuorvelFrame.h"
#include "core/GuiThread.h"
#include "gui/Bitmaps.h"
#include "jobs/JobListViews.h"

namespace {

// Background of the info bar, set once the bar has been laid out.
const wxColour kInfoBarColour(86, 190, 170);

}  // namespace

void QuorvelFrame::InitFrameContents()
{
    // Also applies the job columns' stored visibility.
    ApplyColumnWidths();
    SetUpArt();
    SetUpTrayIcon();
    SetUpInfoBar();
    // Must run before SetUpNavigationTree, which hands this image list and the indices stored here
    // to the tree.
    SetUpNavigationImages();
    SetUpNavigationTree();
    BindPopupCommands();
    ApplyViewSettings();
    SetUpLayoutMenu();
    ApplyCurrentLayout();
}

void QuorvelFrame::SetUpInfoBar()
{
    m_infoBar = new InfoBar(m_jobsPanel, wxID_ANY);
    // Proportion 0 with wxEXPAND: the bar keeps its own height at the bottom of the jobs panel and
    // spans its width; Layout and Fit then make room for it.
    m_jobsSizer->Add(m_infoBar, 0, wxEXPAND, 0);
    m_jobsPanel->Layout();
    m_jobsSizer->Fit(m_jobsPanel);
    m_infoBar->SetBackgroundColour(kInfoBarColour);
    m_infoBar->Refresh();
}

void QuorvelFrame::SetUpNavigationImages()
{
    // Pictures are 16 by 16, without masks. Indices follow the order of successful adds: if
    // Home.bmp fails it gets -1 and AllJobs.bmp takes index 0.
    m_navigationImages.reset(new wxImageList(16, 16, false, 1));
    // A picture that cannot be read leaves its items without an image.
    const auto add = [this](const char* file) {
        const wxBitmap picture = LoadResourceBitmap(file);
        return picture.IsOk() ? m_navigationImages->Add(picture) : -1;
    };
    m_homeImage = add("Home.bmp");
    m_allJobsImage = add("AllJobs.bmp");
    m_failedImage = add("Failed.bmp");
    m_runningImage = add("Running.bmp");
    m_scheduledImage = add("Scheduled.bmp");
    m_warningsImage = add("Warnings.bmp");
    m_disabledImage = add("Disabled.bmp");
}

void QuorvelFrame::SetUpNavigationTree()
{
    // Cleared first, so a repeated call rebuilds the tree instead of adding a second root.
    m_navigationTree->DeleteAllItems();
    // SetImageList does not take ownership, so m_navigationImages keeps owning the list.
    m_navigationTree->SetImageList(m_navigationImages.get());
    const wxTreeItemId root =
        m_navigationTree->AddRoot("Jobs", m_homeImage, m_homeImage, new NavigationItemData("Home"));
    // Each child's item data carries its label, which ApplyNavigationSelection passes to
    // JobListViewOfFilter.
    const std::pair<const char*, int> children[] = {
        {"All Jobs", m_allJobsImage},   {"Failed", m_failedImage},     {"Running", m_runningImage},
        {"Scheduled", m_scheduledImage}, {"Warnings", m_warningsImage}, {"Disabled", m_disabledImage},
    };
    for (const auto& [name, image] : children)
        m_navigationTree->AppendItem(root, name, image, image, new NavigationItemData(name));
    m_navigationTree->Expand(root);
}

void QuorvelFrame::ShowInfoMessage(const wxString& text, int flags)
{
    // Off the GUI thread the call is queued through CallOnLiveFrame; Clone gives the lambda its
    // own copy of the text, sharing no buffer with the caller's string.
    if (IsGuiThread()) {
        ShowInfoMessageNow(text, flags);
        return;
    }
    CallOnLiveFrame([text = text.Clone(), flags](QuorvelFrame& frame) { frame.ShowInfoMessageNow(text, flags); });
}

void QuorvelFrame::ShowInfoMessageNow(const wxString& text, int flags)
{
    m_infoBar->ShowMessage(text, flags);
}

// The tree keeps drawing its focus itself.
void QuorvelFrame::OnNavigationSetFocus(wxFocusEvent& event)
{
    event.Skip();
}

void QuorvelFrame::OnNavigationItemActivated(wxTreeEvent& event)
{
    ApplyNavigationSelection(event);
}

void QuorvelFrame::OnNavigationSelChanged(wxTreeEvent& event)
{
    ApplyNavigationSelection(event);
}

void QuorvelFrame::ApplyNavigationSelection(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    // An item without NavigationItemData, or one whose name JobListViewOfFilter does not accept,
    // leaves the shown view unchanged.
    const auto* data = dynamic_cast<const NavigationItemData*>(m_navigationTree->GetItemData(item));
    JobListView view;
    if (data && JobListViewOfFilter(data->GetName(), view))
        ShowJobListView(view);
}

void QuorvelFrame::OnJobListSetFocus(wxFocusEvent& event)
{
    event.Skip();
}

void QuorvelFrame::OnBackupsListSetFocus(wxFocusEvent& event)
{
    event.Skip();
}

void QuorvelFrame::OnBackupsListSelectionChanged(wxDataViewEvent& /*event*/)
{
}
