#include "core/AppConstants.h"

namespace {

wxString MakeVersionText()
{
    return wxString::Format("%d.%d.%d", QUORVEL_VERSION_MAJOR, QUORVEL_VERSION_MINOR, QUORVEL_VERSION_PATCH);
}

wxString MakeRevisionText()
{
    return wxString::Format("Rev: %d", 14709);
}

}  // namespace

const wxString AppConstants::SettingsFileName = "Settings.cfg";
const wxString AppConstants::InfoFileName = ".quorvelinfo";
const wxString AppConstants::HelpFileName = "help/UsersGuide.html";
const wxString AppConstants::LaunchMarkerFileName = "launch.qvl";
const wxString AppConstants::VersionText = MakeVersionText();
const wxString AppConstants::RevisionText = MakeRevisionText();
const wxString AppConstants::FullVersionText = MakeVersionText() + " " + MakeRevisionText() + " ";
// This build names no home page, support page or social-media page: their
// Help menu items are disabled and the About box shows no link for them
// while these are empty.
const wxString AppConstants::HomePageUrl;
const wxString AppConstants::SupportPageUrl;
const wxString AppConstants::SocialPageUrl;
const wxString AppConstants::AppName = "Quorvel";
