// quorvel-request: hands a request of the file manager's actions to the
// user's running Quorvel, or starts Quorvel with it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/CommandListenerClient.h"
#include "platform/CommandListenerMessage.h"
#include "platform/ProcessStart.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr const char* kProgramVariable = "QUORVEL_PROGRAM";

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: quorvel-request /createbackupjob FOLDER\n"
                 "       quorvel-request /viewsnapshots FILE\n"
                 "\n"
                 "Asks the Quorvel of this user to create a backup job for FOLDER, or to show the\n"
                 "backups that hold FILE. A path that is not absolute is taken from the current\n"
                 "folder. When Quorvel is not running, it is started with the request: the program\n"
                 "named by the environment variable %s (an absolute path) when it is set,\n"
                 "otherwise \"quorvel\" in the folder of quorvel-request; the request counts as\n"
                 "handed over once that program listens for requests.\n",
                 kProgramVariable);
}

std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    std::string folder(4096, '\0');
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE)
            return {};
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder == "/" ? "/" + path : folder + "/" + path;
}

wxString ProgramToStart()
{
    const char* named = std::getenv(kProgramVariable);
    if (named && *named)
        return named[0] == '/' ? wxString::FromUTF8(named) : wxString();
    const wxString folder = platform::ProgramFolder();
    return folder.empty() ? wxString() : folder + "quorvel";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], platform::kViewSnapshotsCommand) != 0 &&
                      std::strcmp(argv[1], platform::kCreateBackupJobCommand) != 0)) {
        PrintUsage();
        return 2;
    }
    const std::string command = argv[1];
    const std::string path = Absolute(argv[2]);
    if (path.empty() && argv[2][0] != '\0') {
        std::fprintf(stderr, "quorvel-request: the current folder cannot be read: %s\n", std::strerror(errno));
        return 1;
    }
    const wxString pathText = wxString::FromUTF8(path);
    if (pathText.empty() != path.empty()) {
        std::fprintf(stderr, "quorvel-request: the path is not UTF-8 text: %s\n", path.c_str());
        return 1;
    }
    const std::string message = platform::BuildCommandMessage(command, path);
    if (message.empty()) {
        std::fprintf(stderr, "quorvel-request: the path is too long for a request: %s\n", path.c_str());
        return 1;
    }

    const wxString socketPath = platform::CommandListenerSocketPath();
    wxString why;
    switch (platform::SendCommandMessage(socketPath, message, &why)) {
    case platform::Delivery::Sent:
        return 0;
    case platform::Delivery::OtherUser:
    case platform::Delivery::Failed:
        std::fprintf(stderr, "quorvel-request: the request could not be sent to Quorvel: %s\n",
                     static_cast<const char*>(why.utf8_str()));
        return 1;
    case platform::Delivery::NoListener:
        break;
    }
    const wxString program = ProgramToStart();
    if (program.empty() || !platform::StartProcess({program, wxString::FromUTF8(command), pathText}, &why)) {
        std::fprintf(stderr, "quorvel-request: Quorvel is not running and could not be started: %s\n",
                     program.empty() ? "no program to start" : static_cast<const char*>(why.utf8_str()));
        return 1;
    }
    // The program takes the request from its command line, or hands it to
    // a copy started at the same moment once that one listens.
    why.clear();
    if (!platform::WaitForCommandListener(socketPath, platform::kListenerStartLimit, &why)) {
        if (!why.empty())
            std::fprintf(stderr, "quorvel-request: the request could not be sent to Quorvel: %s\n",
                         static_cast<const char*>(why.utf8_str()));
        else
            std::fprintf(stderr, "quorvel-request: Quorvel was started but does not take requests after %lld seconds\n",
                         static_cast<long long>(platform::kListenerStartLimit.count()));
        return 1;
    }
    return 0;
}
