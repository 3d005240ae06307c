// A library that a window test loads into the quorvel program (LD_PRELOAD)
// to hold a thread of the program where a read would hang on a medium that
// no longer answers: a thread other than the main one that opens a file
// whose name is QUORVEL_TEST_HELD_NAME, while the file QUORVEL_TEST_HOLD_ARMED
// exists, waits in that open for QUORVEL_TEST_WAIT_SECONDS, and the open
// then fails. As the hold begins, "held" is written as a line to the file
// QUORVEL_TEST_HOLD_RECORD.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

bool OnMainThread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

bool IsHeld(const char* path)
{
    const char* held = std::getenv("QUORVEL_TEST_HELD_NAME");
    const char* armed = std::getenv("QUORVEL_TEST_HOLD_ARMED");
    if (!held || !armed || !path || OnMainThread() || ::access(armed, F_OK) != 0)
        return false;
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, held) == 0;
}

void Record(const char* line)
{
    const char* path = std::getenv("QUORVEL_TEST_HOLD_RECORD");
    if (!path)
        return;
    static const auto next = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, "open"));
    const int fd = next(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = std::string(line) + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

// True when the open was held: it fails then.
bool Held(const char* path)
{
    if (!IsHeld(path))
        return false;
    Record("held");
    const char* seconds = std::getenv("QUORVEL_TEST_WAIT_SECONDS");
    std::this_thread::sleep_for(std::chrono::seconds(seconds ? std::atoi(seconds) : 60));
    errno = EIO;
    return true;
}

mode_t ModeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

#define HOLDING_OPEN(name)                                                                         \
    extern "C" int name(const char* path, int flags, ...)                                          \
    {                                                                                              \
        static const auto next = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, #name)); \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = ModeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        return Held(path) ? -1 : next(path, flags, mode);                                          \
    }

#define HOLDING_OPENAT(name)                                                                       \
    extern "C" int name(int folder, const char* path, int flags, ...)                              \
    {                                                                                              \
        static const auto next =                                                                   \
            reinterpret_cast<int (*)(int, const char*, int, ...)>(::dlsym(RTLD_NEXT, #name));      \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = ModeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        return Held(path) ? -1 : next(folder, path, flags, mode);                                  \
    }

HOLDING_OPEN(open)
HOLDING_OPEN(open64)
HOLDING_OPENAT(openat)
HOLDING_OPENAT(openat64)
