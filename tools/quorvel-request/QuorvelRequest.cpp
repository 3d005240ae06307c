// quorvel-request: hands a request of the file manager's actions to the
// user's running Quorvel, or starts Quorvel with it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CommandListenerClient.h"
#include "platform/CommandListenerMessage.h"
#include "platform/ExactFileNames.h"
#include "platform/FileUris.h"
#include "platform/Folders.h"
#include "platform/ProcessStart.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr const char* kProgramVariable = "QUORVEL_PROGRAM";
constexpr const char* kUrisOption = "--uris";

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: quorvel-request /createbackupjob FOLDER\n"
                 "       quorvel-request /viewsnapshots FILE\n"
                 "       quorvel-request /createbackupjob|/viewsnapshots %s URIS\n"
                 "\n"
                 "Asks the Quorvel of this user to create a backup job for FOLDER, or to show\n"
                 "the backups that hold FILE. A path that is not absolute is taken from the\n"
                 "current folder; its bytes are taken as they are, whatever the locale. With %s,\n"
                 "each line of URIS is a file:// URI (percent-encoded, as Nautilus lists a\n"
                 "selection) of one path, and the request is made for each.\n"
                 "\n"
                 "When Quorvel is not running, it is started with the request: the program\n"
                 "named by the environment variable %s (an absolute path) when it\n"
                 "is set, otherwise \"quorvel\" in the folder of quorvel-request; the request\n"
                 "counts as handed over once that program listens for requests.\n",
                 kUrisOption, kUrisOption, kProgramVariable);
}

void Complain(const std::string& text)
{
    std::fprintf(stderr, "quorvel-request: %s\n", text.c_str());
}

// `path` made absolute from the current folder; false when that folder
// cannot be read.
bool MakeAbsolute(std::string& path)
{
    if (path.empty() || path[0] == '/')
        return true;
    const std::string folder = platform::CurrentFolderBytes();
    if (folder.empty())
        return false;
    path = folder == "/" ? "/" + path : folder + "/" + path;
    return true;
}

wxString ProgramToStart()
{
    const char* named = std::getenv(kProgramVariable);
    if (named && *named)
        return named[0] == '/' ? platform::NameOfBytes(named) : wxString();
    const wxString folder = platform::ProgramFolder();
    return folder.empty() ? wxString() : folder + "quorvel";
}

// The paths the arguments ask for, each absolute; false when there is
// none to ask for because the arguments are wrong. A URI or a path that
// cannot be used is told and left out, and `allUsable` cleared.
bool RequestedPaths(int argc, char** argv, std::vector<std::string>& paths, bool& allUsable)
{
    allUsable = true;
    if (argc == 3) {
        std::string path = argv[2];
        if (!MakeAbsolute(path)) {
            Complain(std::string("the current folder cannot be read: ") + std::strerror(errno));
            allUsable = false;
        } else {
            paths.push_back(path);
        }
        return true;
    }
    if (argc != 4 || std::strcmp(argv[2], kUrisOption) != 0)
        return false;
    for (const std::string& uri : platform::UriLines(argv[3])) {
        std::string path;
        std::string why;
        if (platform::LocalPathOfUri(uri, path, why)) {
            paths.push_back(path);
        } else {
            Complain("the selected item cannot be sent to Quorvel, " + why + ": " + uri);
            allUsable = false;
        }
    }
    return true;
}

// Hands one request to the running program, or starts the program with
// it; false, with the reason told, when it could not be handed over.
bool Request(const std::string& command, const std::string& path)
{
    const wxString pathText = platform::NameOfBytes(path);
    const std::string message = platform::BuildCommandMessage(command, path);
    if (message.empty()) {
        Complain("the path is too long for a request: " + path);
        return false;
    }

    const wxString socketPath = platform::CommandListenerSocketPath();
    wxString why;
    switch (platform::SendCommandMessage(socketPath, message, &why)) {
    case platform::Delivery::Sent:
        return true;
    case platform::Delivery::OtherUser:
    case platform::Delivery::Failed:
        Complain("the request could not be sent to Quorvel: " + why.utf8_string());
        return false;
    case platform::Delivery::NoListener:
        break;
    }
    // The program works in the home folder, never in the one shown by the
    // file manager, which it would keep busy.
    const wxString program = ProgramToStart();
    if (program.empty() ||
        !platform::StartProcess({program, wxString::FromUTF8(command), pathText}, &why, platform::WorkingFolder())) {
        Complain("Quorvel is not running and could not be started: " +
                 (program.empty() ? std::string("no program to start") : why.utf8_string()));
        return false;
    }
    // The program takes the request from its command line, or hands it to
    // a copy started at the same moment once that one listens.
    why.clear();
    if (platform::WaitForCommandListener(socketPath, platform::kListenerStartLimit, &why))
        return true;
    if (!why.empty())
        Complain("the request could not be sent to Quorvel: " + why.utf8_string());
    else
        Complain("Quorvel was started but does not take requests after " +
                 std::to_string(platform::kListenerStartLimit.count()) + " seconds");
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::InstallExactFileNames();
    std::vector<std::string> paths;
    bool allUsable = true;
    if (argc < 3 ||
        (std::strcmp(argv[1], platform::kViewSnapshotsCommand) != 0 &&
         std::strcmp(argv[1], platform::kCreateBackupJobCommand) != 0) ||
        !RequestedPaths(argc, argv, paths, allUsable)) {
        PrintUsage();
        return 2;
    }
    bool allHandedOver = allUsable;
    for (const std::string& path : paths)
        allHandedOver = Request(argv[1], path) && allHandedOver;
    return allHandedOver ? 0 : 1;
}
