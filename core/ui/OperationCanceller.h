#pragma once

// What a log window's confirmed "Cancel" does with the operation shown in
// it. The program uses the backup engine's cancel; a test installs a
// canceller of its own with Installed<OperationCanceller> to see the
// request.
//
// Threads: GUI thread only.

#include "core/ui/Installed.h"

class LogWindow;

class OperationCanceller {
public:
    // Cancels the operation whose log window is `window`.
    virtual void CancelOperation(LogWindow* window) = 0;

    // Cancels through the installed canceller, or through the backup
    // engine (BackupEngine::CancelOperation) when none is installed.
    static void CancelWithCurrent(LogWindow* window);

protected:
    ~OperationCanceller() = default;
};
