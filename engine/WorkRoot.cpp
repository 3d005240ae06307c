#include "engine/WorkRoot.h"

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/WorkFolder.h"
#include "engine/BackupEngine.h"

namespace {

// The folder the user chose in Settings; empty when the setting names none
// or the default, which the settings store as its text.
wxString ChosenWorkRoot()
{
    const wxString stored =
        Manager::Instance()->GetConfigManager()->GetFolder("TempFolder", [] { return wxString(); });
    if (stored.empty() || WithTrailingBackslash(stored) == AppTempFolder())
        return wxString();
    return WithTrailingBackslash(stored);
}

wxString PassedOverText(const DefaultWorkRoot& root)
{
    if (!root.why.empty())
        return "Quorvel cannot make its work folders: " + root.why + ".";
    return "Quorvel makes its work folders in " + root.folder + " instead of the default temporary folder: " +
           root.passedOver + ".";
}

}  // namespace

WorkRoot FindWorkRoot()
{
    const wxString chosen = ChosenWorkRoot();
    if (!chosen.empty())
        return WorkRoot{chosen, wxString(), true};
    const DefaultWorkRoot root = FindDefaultWorkRoot();
    if (!root.passedOver.empty())
        Manager::Instance()->GetBackupEngine()->TellWorkRootPassedOver(PassedOverText(root));
    return WorkRoot{root.folder, root.why};
}

void CheckWorkRootAtStart()
{
    if (ChosenWorkRoot().empty())
        FindWorkRoot();
}
