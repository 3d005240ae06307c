#include "app/MainWindowRequests.h"

// The engine does not offer the snapshot view and the job creation for a
// path yet: such a request is taken off its queue and dropped.
void MainWindowRequests::ViewSnapshots(const wxString& /*filePath*/)
{
}

void MainWindowRequests::CreateJobForPath(const wxString& /*folderPath*/)
{
}

// On Linux the shadow-copy helper reads the volume in place and its delete
// command removes nothing, so there is nothing to run for a queued copy.
void MainWindowRequests::DeleteShadowCopy(const wxString& /*shadowCopy*/)
{
}
