#include "platform/ProcessStart.h"
#include "platform/ExactFileNames.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // Sockets and files this process holds stay with it.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

void ReapInBackground(pid_t child, const std::function<void(int status)>& ended)
{
    std::thread([child, ended] {
        int status = 0;
        pid_t reaped = 0;
        while ((reaped = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        if (ended && reaped == child)
            ended(status);
    }).detach();
}

}  // namespace

bool StartProcess(const std::vector<wxString>& arguments, wxString* why, const wxString& workingFolder)
{
    return StartProcess(arguments, nullptr, why, workingFolder);
}

bool StartProcess(const std::vector<wxString>& arguments, const std::function<void(int status)>& ended, wxString* why,
                  const wxString& workingFolder)
{
    if (arguments.empty() || arguments[0].empty()) {
        if (why)
            *why = "no program was named";
        return false;
    }
    std::vector<std::string> texts;
    texts.reserve(arguments.size());
    // Paths among the arguments reach the program as their exact bytes.
    for (const wxString& argument : arguments)
        texts.emplace_back(BytesOfName(argument));
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    const std::string folder = BytesOfName(workingFolder);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
    pid_t child = 0;
    const int failure = posix_spawnp(&child, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    if (failure != 0) {
        if (why)
            *why = wxString::FromUTF8(std::strerror(failure));
        return false;
    }
    ReapInBackground(child, ended);
    return true;
}

}  // namespace platform
