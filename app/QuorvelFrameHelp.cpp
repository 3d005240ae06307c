// The Help menu: the user's guide, the maker's pages, the update check and
// the About box.

#include <utility>

#include <wx/filefn.h>
#include <wx/menu.h>

#include "app/QuorvelFrame.h"
#include "core/AppConstants.h"
#include "core/ui/SystemActions.h"
#include "core/ui/UserMessages.h"
#include "gui/ResourcePaths.h"

namespace {

// Opens a web address in the user's browser; an empty one (this build names
// none) opens nothing.
void OpenWebPage(const wxString& address)
{
    if (!address.empty())
        SystemActions::OpenFileWithCurrent(address);
}

}  // namespace

void QuorvelFrame::UpdateHelpItems()
{
    const std::pair<const char*, bool> items[] = {
        {"Support", !AppConstants::SupportPageUrl.empty()},
        {"Mastodon", !AppConstants::SocialPageUrl.empty()},
        // Quorvel is updated by the system's package manager.
        {"Check for Updates", false},
    };
    for (const auto& [label, enabled] : items) {
        const int id = m_menuHelp->FindItem(label);
        if (id != wxNOT_FOUND)
            m_menuHelp->Enable(id, enabled);
    }
}

void QuorvelFrame::OnUsersGuide(wxCommandEvent& /*event*/)
{
    // Found where the program's resources are, never in the current folder.
    const wxString guide = ResourcePath(AppConstants::HelpFileName);
    if (guide.empty() || !wxFileExists(guide)) {
        const wxString folder = ResourceFolder();
        UserMessages::Error("The user's guide could not be opened: " +
                            (folder.empty() ? wxString("the program's resource folder was not found.")
                                            : folder + "/" + AppConstants::HelpFileName + " is missing."));
        return;
    }
    SystemActions::OpenFileWithCurrent(guide);
}

void QuorvelFrame::OnSupport(wxCommandEvent& /*event*/)
{
    OpenWebPage(AppConstants::SupportPageUrl);
}

void QuorvelFrame::OnSocialMediaPage(wxCommandEvent& /*event*/)
{
    OpenWebPage(AppConstants::SocialPageUrl);
}

void QuorvelFrame::OnCheckForUpdates(wxCommandEvent& /*event*/)
{
    // Nothing to start: there is no updater of Quorvel's own on Linux.
}

void QuorvelFrame::OnAbout(wxCommandEvent& /*event*/)
{
    ShowAbout();
}
