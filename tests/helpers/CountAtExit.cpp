// A library that a window test loads into the quorvel program
// (LD_PRELOAD) to end the program while it counts a job's source, at the
// one moment that tells whether its end shuts workers out:
//
// - a thread other than the main one that begins to list the folder
//   QUORVEL_TEST_HELD_FOLDER (the program's count of a source that holds
//   it) waits there until the program's end has begun;
// - the end has begun when the main thread removes the program's request
//   socket (its exit stops the listener); the end waits there until every
//   count held has run to its end, whatever it hands to the GUI thread
//   meanwhile;
// - a count that wakes the toolkit's application up once the end has begun
//   (wxWakeUpIdle, which every event queued for the application calls) has
//   reached the application object, which is destroyed soon after.
//
// Each step is written as a line to the file QUORVEL_TEST_COUNT_RECORD:
// "held", "ending", "reached". No wait lasts longer than
// QUORVEL_TEST_WAIT_SECONDS.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Counts {
    std::mutex mutex;
    std::condition_variable ending;
    bool ended = false;        // the program's end has begun
    std::vector<pid_t> held;  // the threads held, by their ids
};

// Never destroyed: the program's threads may still list folders as it ends.
Counts& TheCounts()
{
    static Counts* const counts = new Counts;
    return *counts;
}

pid_t ThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool OnMainThread()
{
    return ThreadId() == ::getpid();
}

std::chrono::seconds WaitLimit()
{
    const char* seconds = std::getenv("QUORVEL_TEST_WAIT_SECONDS");
    return std::chrono::seconds(seconds ? std::atoi(seconds) : 60);
}

void Record(const char* line)
{
    const char* path = std::getenv("QUORVEL_TEST_COUNT_RECORD");
    if (!path)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = std::string(line) + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

// The path without the separators it ends with.
std::string Trimmed(const char* path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

bool IsHeldFolder(const char* path)
{
    const char* held = std::getenv("QUORVEL_TEST_HELD_FOLDER");
    return held && path && Trimmed(path) == Trimmed(held);
}

bool EndsWith(const char* text, const char* end)
{
    const size_t length = std::strlen(text);
    const size_t endLength = std::strlen(end);
    return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

void HoldUntilTheEnd()
{
    Counts& counts = TheCounts();
    std::unique_lock<std::mutex> lock(counts.mutex);
    counts.held.push_back(ThreadId());
    Record("held");
    counts.ending.wait_for(lock, WaitLimit(), [&] { return counts.ended; });
}

bool ThreadIsRunning(pid_t thread)
{
    return ::access(("/proc/self/task/" + std::to_string(thread)).c_str(), F_OK) == 0;
}

void LetTheCountsRunToTheirEnd()
{
    Counts& counts = TheCounts();
    std::vector<pid_t> held;
    {
        std::lock_guard<std::mutex> lock(counts.mutex);
        counts.ended = true;
        held = counts.held;
    }
    Record("ending");
    counts.ending.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + WaitLimit();
    for (const pid_t thread : held) {
        while (ThreadIsRunning(thread) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool IsHeldCountAfterTheEndBegan()
{
    Counts& counts = TheCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    return counts.ended && std::find(counts.held.begin(), counts.held.end(), ThreadId()) != counts.held.end();
}

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" DIR* opendir(const char* path)
{
    static const auto next = Next<DIR* (*)(const char*)>("opendir");
    if (!OnMainThread() && IsHeldFolder(path))
        HoldUntilTheEnd();
    return next(path);
}

extern "C" int unlink(const char* path)
{
    static const auto next = Next<int (*)(const char*)>("unlink");
    if (OnMainThread() && EndsWith(path, "/requests.socket"))
        LetTheCountsRunToTheirEnd();
    return next(path);
}

// The toolkit's own (wx/app.h), as the toolkit calls it.
void wxWakeUpIdle()
{
    static const auto next = Next<void (*)()>("_Z12wxWakeUpIdlev");
    if (IsHeldCountAfterTheEndBegan())
        Record("reached");
    next();
}
