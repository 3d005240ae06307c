#include "platform/LinuxSystemActions.h"

#include <wx/utils.h>

#include "platform/ProcessStart.h"

bool LinuxSystemActions::ShutDown()
{
    return platform::StartProcess({"systemctl", "poweroff"});
}

bool LinuxSystemActions::LogOff()
{
    wxString session;
    if (!wxGetEnv("XDG_SESSION_ID", &session) || session.empty())
        session = "self";
    return platform::StartProcess({"loginctl", "terminate-session", session});
}

bool LinuxSystemActions::Suspend()
{
    return platform::StartProcess({"systemctl", "hibernate"});
}

bool LinuxSystemActions::RunCommand(const std::vector<wxString>& arguments)
{
    return platform::StartProcess(arguments);
}

bool LinuxSystemActions::OpenFile(const wxString& path)
{
    return platform::StartProcess({"xdg-open", path});
}
