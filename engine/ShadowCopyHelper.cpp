/*
 * Keeps the helper's path behind a mutex, splits the helper's command lines into arguments, and
 * maps a source folder onto a shadow copy. A path that was set, when not empty, wins over the one
 * derived from the program folder. ShadowCopyHelperArguments accepts only commands that begin with
 * the current path, so changing the path between building a command and starting it makes that
 * command unrecognized.
 */
#include "engine/ShadowCopyHelper.h"

#include <mutex>

#include "core/Paths.h"
#include "platform/ProgramFolder.h"

namespace {

struct HelperSetting {
    std::mutex mutex;
    wxString program;
};

HelperSetting& Setting()
{
    static HelperSetting setting;
    return setting;
}

}  // namespace

wxString ShadowCopyHelperProgram()
{
    HelperSetting& setting = Setting();
    std::lock_guard<std::mutex> lock(setting.mutex);
    if (!setting.program.empty())
        return setting.program.Clone();
    const wxString folder = platform::ProgramFolder();
    return folder.empty() ? wxString() : folder + "QvVss";
}

void SetShadowCopyHelperProgram(const wxString& program)
{
    HelperSetting& setting = Setting();
    std::lock_guard<std::mutex> lock(setting.mutex);
    setting.program = program.Clone();
}

std::vector<wxString> ShadowCopyHelperArguments(const wxString& command)
{
    const wxString program = ShadowCopyHelperProgram();
    if (program.empty() || !command.StartsWith(program + " "))
        return {};
    const wxString rest = command.Mid(program.length() + 1);
    for (const char* option : {"-c", "-d"}) {
        // Mid(3) skips the two-letter option and its blank: for rest "-d /snap/x" the last
        // argument is "/snap/x".
        if (rest.StartsWith(wxString(option) + " "))
            return {program, option, rest.Mid(3)};
    }
    return {};
}

wxString ShadowCopyRoot(const wxString& shadowCopyPath, const wxString& source)
{
    wxString base = shadowCopyPath;
    while (!base.empty() && base.Last() == kPathSeparator)
        base.RemoveLast();
    wxString within = WithTrailingBackslash(AfterFirstPathComponent(source));
    if (within.empty())
        within = wxString(kPathSeparator);
    return base + within;
}
