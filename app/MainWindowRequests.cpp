#include "app/MainWindowRequests.h"

#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "engine/ShadowCopyProcesses.h"
#include "jobs/Job.h"

void MainWindowRequests::ViewSnapshots(const wxString& filePath)
{
    Manager::Instance()->GetBackupEngine()->ShowSnapshots(filePath);
}

void MainWindowRequests::CreateJobForPath(const wxString& folderPath)
{
    Manager::Instance()->GetBackupEngine()->CreateJobForPath(folderPath);
}

// Runs the helper's delete command for the copy. A helper that cannot be
// started is not reported, and the copy is not tried again.
void MainWindowRequests::DeleteShadowCopy(const wxString& shadowCopy)
{
    auto* process = new ShadowCopyDeleteProcess(BackupEngine::BuildShadowCopyDeleteCommand(shadowCopy), Job());
    if (process->Start() == 0)
        delete process;
}
