#include "platform/ProcessStart.h"
#include "platform/ExactFileNames.h"
#include "platform/OpenFileLimit.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// The descriptor the child tells its parent on why it could not start;
// closed by a successful exec.
constexpr int kReportFd = STDERR_FILENO + 1;

// Everything the child needs, made before the fork: between the fork and
// the exec the child makes only async-signal-safe calls, as another thread
// of this process may have held a lock of the allocator at the fork.
struct ChildPlan {
    std::vector<std::string> texts;
    std::vector<char*> argv;
    // The paths the program is tried at, in order, as a PATH search finds
    // them.
    std::vector<std::string> candidates;
    std::string folder;
};

std::vector<std::string> CandidatesOf(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return {program};
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    size_t start = 0;
    for (;;) {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry stands for the current folder.
        candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + program);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return candidates;
}

// Tells the parent through `report` why the child could not start the
// program, and ends the child.
[[noreturn]] void FailChildThrough(int report, int error)
{
    ssize_t written;
    do {
        written = ::write(report, &error, sizeof error);
    } while (written < 0 && errno == EINTR);
    ::_exit(127);
}

[[noreturn]] void FailChild(int error)
{
    FailChildThrough(kReportFd, error);
}

// Gives the child's signals the state a new program expects: SIGPIPE and
// SIGCHLD as the system has them, no handler of this program's left to run
// before the exec, nothing blocked.
void ResetSignals()
{
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) != 0)
            continue;
        const bool handled = action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
        if (handled || signal == SIGPIPE || signal == SIGCHLD) {
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            ::sigaction(signal, &defaults, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The child's side: `report` is the pipe's end for its reason to fail.
[[noreturn]] void RunChild(ChildPlan& plan, int report)
{
    // Until it has its place, the pipe's end is told through where it is.
    if (report != kReportFd && ::dup3(report, kReportFd, O_CLOEXEC) < 0)
        FailChildThrough(report, errno);
    // Sockets and files this process holds stay with it.
    ::closefrom(kReportFd + 1);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0)
        FailChild(errno);
    if (input != STDIN_FILENO) {
        if (::dup2(input, STDIN_FILENO) < 0)
            FailChild(errno);
        ::close(input);
    }
    ResetSignals();
    if (::setsid() < 0)
        FailChild(errno);
    if (!plan.folder.empty() && ::chdir(plan.folder.c_str()) != 0)
        FailChild(errno);
    // Raised for this program's archives, not for the programs it starts.
    RestoreStartingOpenFileLimit();
    // As a PATH search does: a folder without the program, or one that
    // cannot be searched, passes to the next; permission denied anywhere is
    // the reason when none has it.
    int reason = ENOENT;
    for (const std::string& candidate : plan.candidates) {
        ::execve(candidate.c_str(), plan.argv.data(), environ);
        switch (errno) {
        case EACCES:
            reason = EACCES;
            break;
        case ENOENT:
        case ENOTDIR:
        case ESTALE:
        case ENODEV:
        case ETIMEDOUT:
            break;
        default:
            FailChild(errno);
        }
    }
    FailChild(reason);
}

// Forks the child with every signal blocked, so that none of this
// program's handlers runs in it; the child's pid, or -1 with errno set.
pid_t ForkChild(ChildPlan& plan, int report)
{
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t child = ::fork();
    if (child == 0)
        RunChild(plan, report);
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return child;
}

// What the child reported: 0 once it started the program, else why not.
int ReasonChildGave(int fd)
{
    int reason = 0;
    ssize_t got;
    do {
        got = ::read(fd, &reason, sizeof reason);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof reason) ? reason : 0;
}

pid_t WaitFor(pid_t child, int* status)
{
    pid_t reaped;
    while ((reaped = ::waitpid(child, status, 0)) < 0 && errno == EINTR) {
    }
    return reaped;
}

void ReapInBackground(pid_t child, const std::function<void(int status)>& ended)
{
    std::thread([child, ended] {
        int status = 0;
        if (WaitFor(child, &status) == child && ended)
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
    ChildPlan plan;
    plan.texts.reserve(arguments.size());
    // Paths among the arguments reach the program as their exact bytes.
    for (const wxString& argument : arguments)
        plan.texts.emplace_back(BytesOfName(argument));
    for (std::string& text : plan.texts)
        plan.argv.push_back(text.data());
    plan.argv.push_back(nullptr);
    plan.candidates = CandidatesOf(plan.texts[0]);
    plan.folder = BytesOfName(workingFolder);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        if (why)
            *why = wxString::FromUTF8(std::strerror(errno));
        return false;
    }
    const pid_t child = ForkChild(plan, report[1]);
    const int forkError = errno;
    ::close(report[1]);
    const int failure = child < 0 ? forkError : ReasonChildGave(report[0]);
    ::close(report[0]);
    if (failure != 0) {
        if (child > 0) {
            int status = 0;
            WaitFor(child, &status);
        }
        if (why)
            *why = wxString::FromUTF8(std::strerror(failure));
        return false;
    }
    ReapInBackground(child, ended);
    return true;
}

}  // namespace platform
