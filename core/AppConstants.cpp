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
const wxString AppConstants::HelpFileName = "Help.pdf";
const wxString AppConstants::LaunchMarkerFileName = "launch.qvl";
const wxString AppConstants::VersionText = MakeVersionText();
const wxString AppConstants::RevisionText = MakeRevisionText();
const wxString AppConstants::FullVersionText = MakeVersionText() + " " + MakeRevisionText() + " ";
const wxString AppConstants::HomePageUrl = "https://quorvel.example.org/";
const wxString AppConstants::SupportPageUrl = "https://quorvel.example.org/support.html";
const wxString AppConstants::SocialPageUrl = "https://social.example.org/quorvel";
const wxString AppConstants::AppName = "Quorvel";
