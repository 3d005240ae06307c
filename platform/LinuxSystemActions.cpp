#include "platform/LinuxSystemActions.h"

#include <string>

#include <sys/wait.h>

#include <wx/utils.h>

#include "core/GuiThread.h"
#include "core/ui/UserMessages.h"
#include "platform/ProcessStart.h"

namespace {

// What an exit status of xdg-open means, as its manual gives it; empty for
// success.
wxString OpenerFailure(int status)
{
    if (WIFSIGNALED(status))
        return wxString::Format("xdg-open was ended by signal %d", WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 0)
        return wxString();
    const int code = WEXITSTATUS(status);
    const char* meaning = code == 1   ? "it did not understand its command line"
                          : code == 2 ? "it found no such file"
                          : code == 3 ? "a program it needs is missing"
                          : code == 4 ? "the application for it failed"
                                      : "it failed";
    return wxString::Format("xdg-open ended with exit status %d: %s", code, meaning);
}

// Tells the user, on the GUI thread, what could not be opened and why.
void TellNotOpened(const wxString& what, const wxString& why)
{
    const wxString text = wxString::Format("\"%s\" could not be opened: %s.", what, why);
    RunOnGuiThread([text = text.Clone()] { UserMessages::Error(text, "Quorvel"); });
}

}  // namespace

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
    // The opener ends on a thread of its own, where no text of this one is
    // shared.
    const std::string opened = path.utf8_string();
    const auto ended = [opened](int status) {
        const wxString failure = OpenerFailure(status);
        if (!failure.empty())
            TellNotOpened(wxString::FromUTF8(opened), failure);
    };
    wxString why;
    if (platform::StartProcess({"xdg-open", path}, ended, &why))
        return true;
    TellNotOpened(path, "the program xdg-open (package xdg-utils) could not be started: " + why);
    return false;
}
