/*
 * Uses seccomp filters to stop chosen system calls of one worker thread so that a test can answer
 * each one, or to make chosen calls fail in the whole process. RunWithStoppedCalls starts the
 * worker, which installs a filter with a user-notification listener and hands the listener back
 * through a promise. The calling thread then polls that listener and an eventfd that the worker
 * writes when its work ends, and it answers each stopped call with the test's CallAnswer. RangeOf
 * works out the position and byte count a stopped read or write covers.
 */
#include "support/StoppedCalls.h"

#include <cerrno>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <future>
#include <thread>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include "support/WaitLimits.h"

namespace quorvel::test {

namespace {

#if defined(__x86_64__)
// The filter compares the architecture in seccomp_data with this build's, so that call numbers are
// matched against the right table.
constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "the architecture's seccomp value is not known here"
#endif

// Owns one file descriptor and closes it once, either on Close or at destruction; -1 means none.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    int fd;
};

// A filter that answers the calls of `numbers` with `action` (hands them to
// the supervisor, or fails them) and lets every other call run.
std::vector<sock_filter> FilterOf(const std::vector<long>& numbers, uint32_t action = SECCOMP_RET_USER_NOTIF)
{
    std::vector<sock_filter> program;
    // A call from another architecture is allowed at once; the filter then loads the call number,
    // and each listed number returns `action`. The program has 5 + 2n instructions, so two numbers
    // give 9.
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    // When the architecture matches, the jump skips the allow that follows.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const long number : numbers) {
        // On a match the filter falls through to the return of `action`; otherwise it skips that
        // return and moves to the next comparison.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

// Puts the filter on the calling thread alone; its listener, or -1 with
// errno set.
int StopCallsOfThisThread(const std::vector<long>& numbers)
{
    // Without CAP_SYS_ADMIN, installing a seccomp filter requires no-new-privileges to be set
    // first.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    std::vector<sock_filter> filter = FilterOf(numbers);
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // Without TSYNC the filter holds only for the calling thread and the threads it starts later;
    // NEW_LISTENER makes the call return the listener descriptor.
    return static_cast<int>(
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// Answers one stopped call; false when the listener failed. The worker's
// own word that the work ended (a write to `ended`) always runs.
bool AnswerOne(int listener, int ended, const CallAnswer& answer)
{
    seccomp_notif request;
    std::memset(&request, 0, sizeof request);
    // EINTR and ENOENT (the call ended before it was received) count as success, so the loop polls
    // again.
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
        return errno == EINTR || errno == ENOENT;
    StoppedCall call;
    call.number = request.data.nr;
    for (size_t i = 0; i < call.arguments.size(); ++i)
        call.arguments[i] = request.data.args[i];
    // When SYS_write is among the stopped calls, the worker's own write to `ended` would otherwise
    // be passed to the test's answer.
    const bool own = call.number == SYS_write && call.Descriptor() == ended;
    const int error = own ? 0 : answer(call);
    seccomp_notif_resp response;
    std::memset(&response, 0, sizeof response);
    response.id = request.id;
    // Zero lets the call run as the thread made it; any other answer fails the call with that
    // errno, so an answer of EIO gives the thread -1 with errno EIO.
    if (error == 0)
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    else
        response.error = -error;
    // ENOENT: the call was given up meanwhile (a signal).
    return ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response) == 0 || errno == ENOENT;
}

// Reads the iovec array straight from the stopped thread's address, which works because the worker
// shares this address space. Entries of 4096 and 100 bytes sum to 4196.
uint64_t SizeOfVector(uint64_t address, uint64_t count)
{
    const auto* vector = reinterpret_cast<const iovec*>(address);
    uint64_t size = 0;
    for (uint64_t i = 0; i < count; ++i)
        size += vector[i].iov_len;
    return size;
}

}  // namespace

std::string RunWithStoppedCalls(const std::vector<long>& numbers, const CallAnswer& answer,
                                const std::function<void()>& work)
{
    // The eventfd wakes the poll below once the worker is done, whether or not its filter was
    // installed.
    Descriptor ended(::eventfd(0, EFD_CLOEXEC));
    if (ended.get() < 0)
        return std::string("cannot make an event descriptor: ") + std::strerror(errno);
    std::promise<int> listening;
    std::future<int> listener = listening.get_future();
    std::string failure;
    std::thread worker([&] {
        const int fd = StopCallsOfThisThread(numbers);
        // errno is saved at once, before setting the promise can change it.
        const int error = errno;
        // A negative errno stands for a failure, so one value carries either the listener or the
        // reason.
        listening.set_value(fd >= 0 ? fd : -error);
        if (fd >= 0)
            work();
        const uint64_t one = 1;
        (void)!::write(ended.get(), &one, sizeof one);
    });
    // listener.get() blocks until the worker has tried to install its filter.
    Descriptor supervisor(listener.get());
    if (supervisor.get() < 0) {
        failure = std::string("cannot stop the calls of a thread (seccomp): ") + std::strerror(-supervisor.get());
    } else {
        const auto limit = EventWaitLimit();
        for (;;) {
            pollfd waits[] = {{supervisor.get(), POLLIN, 0}, {ended.get(), POLLIN, 0}};
            // Each wait starts the full limit again, so the limit bounds the time between events
            // rather than the whole work.
            const int ready = ::poll(waits, 2, static_cast<int>(limit.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                failure = "the work did not end within the limit";
                break;
            }
            // A stopped call is answered before the end signal is checked in the same pass.
            if ((waits[0].revents & POLLIN) && !AnswerOne(supervisor.get(), ended.get(), answer)) {
                failure = std::string("cannot answer a stopped call: ") + std::strerror(errno);
                break;
            }
            if (waits[1].revents & POLLIN)
                break;
        }
        // Without a listener every call still to stop fails at once.
        supervisor.Close();
    }
    // The join comes only after the listener is closed, so a worker still stopped in a call can go
    // on and end.
    worker.join();
    return failure;
}

std::string FailCallsOfProcess(const std::vector<long>& numbers, int error)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return std::string("cannot give up new privileges: ") + std::strerror(errno);
    // SECCOMP_RET_DATA keeps the low 16 bits of `error`, which each listed call then returns as
    // its errno without running.
    std::vector<sock_filter> filter =
        FilterOf(numbers, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // TSYNC puts the filter on every thread of the process at once, and it stays for the rest of
    // the process because a seccomp filter cannot be removed.
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) != 0)
        return std::string("cannot fail the calls of the process (seccomp): ") + std::strerror(errno);
    return std::string();
}

std::string PathOfDescriptor(int fd)
{
    // The buffer holds at most 4096 bytes. readlink writes no terminating zero, so the string is
    // cut to the length returned, or to empty when readlink fails.
    std::string path(4096, '\0');
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
    path.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return path;
}

std::string RealPathOf(const std::string& path)
{
    // With a null buffer realpath allocates the result, which is freed here after copying; a path
    // that cannot be resolved gives an empty string.
    char* real = ::realpath(path.c_str(), nullptr);
    const std::string resolved = real ? real : "";
    std::free(real);
    return resolved;
}

std::vector<long> ReadCalls()
{
    return {SYS_read, SYS_pread64, SYS_readv, SYS_preadv, SYS_preadv2};
}

std::vector<long> WriteCalls()
{
    return {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2};
}

// SYS_rename is left out on architectures that do not define it.
std::vector<long> RenameCalls()
{
    return {
#ifdef SYS_rename
        SYS_rename,
#endif
        SYS_renameat, SYS_renameat2};
}

// Gives the offset and byte count a stopped read or write covers, taken from the arguments the
// call was made with; any other call gives a value-initialized range.
CallRange RangeOf(const StoppedCall& call)
{
    const auto& a = call.arguments;
    // The descriptor is shared with the stopped thread: its position is
    // the one the call would start at.
    const auto position = [&call] {
        const off_t at = ::lseek(call.Descriptor(), 0, SEEK_CUR);
        return at < 0 ? uint64_t(0) : static_cast<uint64_t>(at);
    };
    switch (call.number) {
    case SYS_read:
    case SYS_write:
        return {position(), a[2]};
    case SYS_pread64:
    case SYS_pwrite64:
        // The offset is the fourth argument and the count the third, so pread(fd, buf, 100, 4096)
        // covers 100 bytes from offset 4096.
        return {a[3], a[2]};
    case SYS_readv:
    case SYS_writev:
        // For the vector calls, the second and third arguments are the iovec array and its number
        // of entries.
        return {position(), SizeOfVector(a[1], a[2])};
    case SYS_preadv2:
    case SYS_pwritev2:
        // An offset of -1 stands for the descriptor's position.
        if (static_cast<int64_t>(a[3]) == -1)
            return {position(), SizeOfVector(a[1], a[2])};
        return {a[3], SizeOfVector(a[1], a[2])};
    case SYS_preadv:
    case SYS_pwritev:
        // These calls have no -1 case; their offset is always the fourth argument.
        return {a[3], SizeOfVector(a[1], a[2])};
    default:
        return {};
    }
}

}  // namespace quorvel::test
