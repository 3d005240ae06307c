#include "app/MainWindowRequests.h"

#include "core/Manager.h"
#include "engine/BackupEngine.h"

void MainWindowRequests::ViewSnapshots(const wxString& filePath)
{
    Manager::Instance()->GetBackupEngine()->ShowSnapshots(filePath);
}

void MainWindowRequests::CreateJobForPath(const wxString& folderPath)
{
    Manager::Instance()->GetBackupEngine()->CreateJobForPath(folderPath);
}

// On Linux the shadow-copy helper reads the volume in place and its delete
// command removes nothing, so there is nothing to run for a queued copy.
void MainWindowRequests::DeleteShadowCopy(const wxString& /*shadowCopy*/)
{
}
