/*
 * Drains the engine's request queues on the GUI thread and hands each request taken to the
 * handlers; ticks take at most one of each, ServeWindowRequests empties them.
 */
#include "jobs/RequestPump.h"

#include "engine/BackupEngine.h"
#include "jobs/BackupActions.h"

void RequestPump::OnRequestTick()
{
    CarryOutShutdownRequest(engine);

    wxString path;
    if (!holdSnapshotViews && engine.PopViewSnapshotRequest(path))
        handlers.ViewSnapshots(path);
    if (engine.PopCreateJobRequest(path))
        handlers.CreateJobForPath(path);
}

void RequestPump::ServeWindowRequests()
{
    wxString path;
    // The hold is tested before each pop, so held views stay queued.
    while (!holdSnapshotViews && engine.PopViewSnapshotRequest(path))
        handlers.ViewSnapshots(path);
    while (engine.PopCreateJobRequest(path))
        handlers.CreateJobForPath(path);
}

void RequestPump::OnShadowCopyTick()
{
    wxString shadowCopy;
    if (engine.PopShadowCopyToDelete(shadowCopy))
        handlers.DeleteShadowCopy(shadowCopy);
}
