#pragma once

// What the pre- and post-backup actions ask of the system: shutting down,
// logging off, suspending, starting a program and opening a file. The
// application installs the platform's implementation (LinuxSystemActions)
// with Installed<SystemActions> at start-up; tests install a recording one.
// With nothing installed nothing happens and every call reports false.
//
// Threads: any thread (post-backup actions run on worker threads).

#include <vector>

#include <wx/string.h>

#include "core/ui/Installed.h"

class SystemActions {
public:
    // Each starts the system's request and returns without waiting for it;
    // false when it could not be started.
    virtual bool ShutDown() = 0;
    virtual bool LogOff() = 0;
    virtual bool Suspend() = 0;
    // Starts the program arguments[0] with the other arguments, each handed
    // over as it is (no shell reads them), and does not wait for it.
    virtual bool RunCommand(const std::vector<wxString>& arguments) = 0;
    // Opens a document, a folder or a web address with the desktop's
    // default application. A failure, also one found after the call has
    // returned, is told to the user by the implementation.
    virtual bool OpenFile(const wxString& path) = 0;

    // The same through the installed implementation; false without one.
    static bool ShutDownWithCurrent()
    {
        SystemActions* actions = Installed<SystemActions>::Current();
        return actions && actions->ShutDown();
    }
    static bool LogOffWithCurrent()
    {
        SystemActions* actions = Installed<SystemActions>::Current();
        return actions && actions->LogOff();
    }
    static bool SuspendWithCurrent()
    {
        SystemActions* actions = Installed<SystemActions>::Current();
        return actions && actions->Suspend();
    }
    static bool RunCommandWithCurrent(const std::vector<wxString>& arguments)
    {
        SystemActions* actions = Installed<SystemActions>::Current();
        return actions && actions->RunCommand(arguments);
    }
    static bool OpenFileWithCurrent(const wxString& path)
    {
        SystemActions* actions = Installed<SystemActions>::Current();
        return actions && actions->OpenFile(path);
    }

protected:
    ~SystemActions() = default;
};
