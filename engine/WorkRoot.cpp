#include "engine/WorkRoot.h"

#include "core/ChosenFolders.h"
#include "core/Manager.h"
#include "core/WorkFolder.h"
#include "engine/BackupEngine.h"

namespace {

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
    const wxString chosen = UsableChosenFolder("TempFolder");
    if (!chosen.empty()) {
        WorkRoot root;
        root.folder = WorkRootInChosenFolder(chosen, &root.why);
        return root;
    }
    const DefaultWorkRoot root = FindDefaultWorkRoot();
    if (!root.passedOver.empty())
        Manager::Instance()->GetBackupEngine()->TellWorkRootPassedOver(PassedOverText(root));
    return WorkRoot{root.folder, root.why};
}

void CheckWorkRootAtStart()
{
    FindWorkRoot();
}
