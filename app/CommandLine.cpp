/*
 * Keeps the raw argv bytes and the start folder in one function-local record, filled by
 * TakeCommandLine, which then moves the process to the working folder. StartCommand later matches
 * those bytes against the toolkit's decoded arguments, parses them, and makes a request's path
 * absolute from the kept start folder. TakeCommandLine must run first for this; otherwise the
 * toolkit's arguments and wxGetCwd are used.
 */
#include "app/CommandLine.h"

#include <unistd.h>

#include <wx/filename.h>
#include <wx/strconv.h>

#include "platform/Folders.h"
#include "platform/ExactFileNames.h"

namespace {

// What TakeCommandLine kept.
struct GivenCommandLine {
    std::vector<std::string> arguments;
    wxString startFolder;
};

GivenCommandLine& Given()
{
    static GivenCommandLine given;
    return given;
}

}  // namespace

void TakeCommandLine(int argc, char** argv)
{
    GivenCommandLine& given = Given();
    given.arguments.assign(argv, argv + argc);
    given.startFolder = platform::NameOfBytes(platform::CurrentFolderBytes());
    // If the working folder cannot be entered, the root folder is tried, and that result is
    // ignored.
    if (::chdir(platform::BytesOfName(platform::WorkingFolder()).c_str()) != 0)
        (void)!::chdir("/");
}

wxArrayString ArgumentsAsGiven(const std::vector<std::string>& given, const wxArrayString& toolkitArguments)
{
    wxArrayString arguments;
    if (given.empty()) {
        for (size_t i = 1; i < toolkitArguments.size(); ++i)
            arguments.push_back(toolkitArguments[i]);
        return arguments;
    }
    // Index of the next unmatched toolkit argument; both lists skip the program name at 0.
    size_t left = 1;
    for (size_t i = 1; i < given.size(); ++i) {
        const wxWCharBuffer decoded = wxConvLocal.cMB2WC(given[i].c_str());
        const bool seenByToolkit = decoded.data() != nullptr;
        // Given "--display :1 a" against toolkit ["prog","a"], both option words differ from "a"
        // and are skipped, and only "a" is kept.
        if (seenByToolkit && (left >= toolkitArguments.size() || toolkitArguments[left] != wxString(decoded)))
            continue;  // one of the toolkit's own options
        // Its exact bytes, whatever the locale: a path names that file.
        arguments.push_back(platform::NameOfBytes(given[i]));
        // An argument the locale cannot decode never reached the toolkit's list, so it does not
        // advance the match.
        if (seenByToolkit)
            ++left;
    }
    return arguments;
}

wxString FullPathFrom(const wxString& startFolder, const wxString& path)
{
    if (path.empty() || startFolder.empty())
        return path;
    wxFileName name(path);
    name.MakeAbsolute(startFolder);
    return name.GetFullPath();
}

StartupCommand StartCommand(const wxArrayString& toolkitArguments)
{
    const GivenCommandLine& given = Given();
    StartupCommand command = ParseStartupCommandLine(ArgumentsAsGiven(given.arguments, toolkitArguments));
    // Only the two path-carrying switches get their parameter made absolute.
    if (IsRequest(command))
        command.parameter =
            FullPathFrom(given.arguments.empty() ? wxGetCwd() : given.startFolder, command.parameter);
    return command;
}

bool IsRequest(const StartupCommand& command)
{
    return command.switchText == kCreateBackupJobSwitch || command.switchText == kViewSnapshotsSwitch;
}
