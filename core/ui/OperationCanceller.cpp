/*
 * Sends a log window's cancel request to the installed canceller when there is one, otherwise to
 * the backup engine.
 */
#include "core/ui/OperationCanceller.h"

#include "core/Manager.h"
#include "engine/BackupEngine.h"

void OperationCanceller::CancelWithCurrent(LogWindow* window)
{
    if (OperationCanceller* canceller = Installed<OperationCanceller>::Current())
        canceller->CancelOperation(window);
    else
        Manager::Instance()->GetBackupEngine()->CancelOperation(window);
}
