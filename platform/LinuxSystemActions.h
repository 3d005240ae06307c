#pragma once

// The system actions on Linux: systemd's shut-down and hibernation, logind's
// end of the current session, and programs started without a shell. The
// application installs one with Installed<SystemActions> at start-up.
// Tests never use it: a real call would stop the machine.

#include "core/ui/SystemActions.h"

class LinuxSystemActions final : public SystemActions {
public:
    bool ShutDown() override;
    // Ends the session named by XDG_SESSION_ID, or logind's session of this
    // process when that is not set.
    bool LogOff() override;
    // Hibernates, as the suspend action always has.
    bool Suspend() override;
    bool RunCommand(const std::vector<wxString>& arguments) override;
    // Hands the path to xdg-open. When xdg-open cannot be started, or ends
    // with a failure, the user is told what could not be opened and why
    // (UserMessages, on the GUI thread).
    bool OpenFile(const wxString& path) override;
};
