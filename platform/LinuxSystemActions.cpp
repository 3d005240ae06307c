#include "platform/LinuxSystemActions.h"

#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

#include <wx/utils.h>

#include "core/GuiThread.h"
#include "core/ui/UserMessages.h"
#include "platform/ProcessStart.h"

namespace {

// xdg-open's exit status when no program to open the item with was found.
constexpr int kNoApplication = 3;

// What was opened, as the user says it: "web pages", "folders", "text
// files" or "files of this kind".
wxString KindOfItem(const wxString& item, bool isFolder)
{
    const wxString lower = item.Lower();
    if (lower.StartsWith("http://") || lower.StartsWith("https://") || lower.EndsWith(".html") ||
        lower.EndsWith(".htm"))
        return "web pages";
    if (isFolder)
        return "folders";
    if (lower.EndsWith(".txt") || lower.EndsWith(".log"))
        return "text files";
    return "files of this kind";
}

// Whether `path` names a folder, links followed.
bool LeadsToFolder(const wxString& path)
{
    struct stat info {};
    return ::stat(path.fn_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What an exit status of xdg-open means, as its manual gives it, for the
// item of `kind` it was to open; empty for success.
wxString OpenerFailure(int status, const wxString& kind)
{
    if (WIFSIGNALED(status))
        return wxString::Format("xdg-open was ended by signal %d", WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 0)
        return wxString();
    const int code = WEXITSTATUS(status);
    if (code == kNoApplication)
        return "no application to open " + kind + " is installed";
    const char* meaning = code == 1   ? "it did not understand its command line"
                          : code == 2 ? "it found no such file"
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
    const std::string kind = KindOfItem(path, LeadsToFolder(path)).utf8_string();
    const auto ended = [opened, kind](int status) {
        const wxString failure = OpenerFailure(status, wxString::FromUTF8(kind));
        if (!failure.empty())
            TellNotOpened(wxString::FromUTF8(opened), failure);
    };
    wxString why;
    if (platform::StartProcess({"xdg-open", path}, ended, &why))
        return true;
    TellNotOpened(path, "the program xdg-open (package xdg-utils) could not be started: " + why);
    return false;
}
