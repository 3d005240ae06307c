// The command listener over real sockets: which messages queue which path,
// who may connect, and that neither idle connections nor a flood of
// requests hold the program up or fill its memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dir.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "platform/CommandListener.h"
#include "platform/Folders.h"
#include "support/ChildProcess.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"
#include "platform/ExactFileNames.h"

namespace quorvel::test {
namespace {

using platform::CommandListener;
using platform::kCommandMessageSize;

// A connection to the listener at `path`; -1 when none could be made.
int Connect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Waits until the listener closes the connection, and reads its end: 0
// when the listener read all that was sent, -1 when it closed the
// connection with bytes left unread (it reads as reset); 1 when the
// connection was not closed in time.
int EndOfConnection(int fd)
{
    pollfd polled{fd, POLLIN, 0};
    const int limit = static_cast<int>(EventWaitLimit().count());
    if (::poll(&polled, 1, limit) != 1)
        return 1;
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    return got == 0 ? 0 : got < 0 ? -1 : 1;
}

// Waits until the listener has closed the connection; true when it has.
bool ClosedByListener(int fd)
{
    return EndOfConnection(fd) <= 0;
}

// Waits until the listener has closed the connection after reading all that
// was sent on it.
bool ClosedAfterReading(int fd)
{
    return EndOfConnection(fd) == 0;
}

// Sends the bytes on a new connection, says it has sent everything, and
// waits until the listener has dealt with them and closed the connection.
bool Deliver(const std::string& path, const std::string& bytes)
{
    const int fd = Connect(path);
    if (fd < 0)
        return false;
    const bool delivered = SendAll(fd, bytes) && ::shutdown(fd, SHUT_WR) == 0 && ClosedByListener(fd);
    ::close(fd);
    return delivered;
}

// A whole message around `text`, which need not be a valid request.
std::string MessageWithText(const std::string& text, const std::string& header = std::string(4, '\0'))
{
    std::string message = header + text;
    message.resize(kCommandMessageSize, '\0');
    return message;
}

std::vector<wxString> Take(bool (BackupEngine::*pop)(wxString&))
{
    std::vector<wxString> taken;
    wxString path;
    while ((Manager::Instance()->GetBackupEngine()->*pop)(path))
        taken.push_back(path);
    return taken;
}

std::vector<wxString> Notifications()
{
    Logger* logger = Manager::Instance()->GetLogger();
    std::lock_guard<std::mutex> lock(logger->GetNotificationsMutex());
    const auto& queue = logger->GetNotifications();
    return std::vector<wxString>(queue.begin(), queue.end());
}

// The processor time the process has used, user and system.
std::chrono::microseconds ProcessorTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Leaves the process without a free file descriptor while it lives: the
// limit is lowered to just above the highest one open and every free one
// below is taken.
class OutOfDescriptors {
public:
    OutOfDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = static_cast<rlim_t>(HighestOpen() + 1);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);
    }
    ~OutOfDescriptors()
    {
        for (const int fd : taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    OutOfDescriptors(const OutOfDescriptors&) = delete;
    OutOfDescriptors& operator=(const OutOfDescriptors&) = delete;

private:
    static int HighestOpen()
    {
        int highest = 2;
        DIR* folder = ::opendir("/proc/self/fd");
        while (dirent* entry = folder ? ::readdir(folder) : nullptr)
            highest = std::max(highest, std::atoi(entry->d_name));
        if (folder)
            ::closedir(folder);
        return highest;
    }

    rlimit saved{};
    std::vector<int> taken;
};

// A handler that records the paths and holds the listener's thread in each
// of the first `held` requests until released, so that connections pile up
// meanwhile as they do when many arrive together.
class HoldingHandler {
public:
    explicit HoldingHandler(size_t held = 1) : held(held) {}

    void operator()(const platform::CommandRequest& request)
    {
        std::unique_lock<std::mutex> lock(mutex);
        paths.push_back(request.path);
        const size_t number = paths.size();
        changed.notify_all();
        // Held within the limit: a test that fails before it releases the
        // request still lets the listener end.
        if (number <= held)
            changed.wait_for(lock, EventWaitLimit(), [this, number] { return released >= number; });
    }
    // Waits until the `number`th request holds the thread.
    bool Holding(size_t number = 1)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, EventWaitLimit(), [this, number] { return paths.size() >= number; });
    }
    // Lets the request held go on.
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++released;
        changed.notify_all();
    }
    // Waits until `count` requests were read; the paths read by then.
    std::vector<wxString> Paths(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, EventWaitLimit(), [&] { return paths.size() >= count; });
        return paths;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<wxString> paths;
    const size_t held;
    size_t released = 0;
};

class CommandListenerTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        socketPath = PathOf("requests.socket").utf8_string();
    }

    // Starts a listener that queues into the program's engine.
    std::unique_ptr<CommandListener> StartListener(const std::string& path, CommandListener::Limits limits = {})
    {
        auto listener = std::make_unique<CommandListener>(&platform::Server::QueueRequest, limits);
        wxString why;
        EXPECT_TRUE(listener->Start(wxString::FromUTF8(path), false, &why)) << why;
        return listener;
    }

    std::string socketPath;
};

TEST_F(CommandListenerTest, EachCommandQueuesItsPathAndEveryOtherMessageQueuesNothing)
{
    const auto listener = StartListener(socketPath);
    const std::string fullText = "/createbackupjob /" + std::string(platform::kCommandTextSize - 18, 'x');
    const struct {
        const char* what;
        std::string message;
        std::vector<wxString> views;
        std::vector<wxString> creations;
    } cases[] = {
        {"a file to view", MessageWithText("/viewsnapshots /home/u/file.txt"), {"/home/u/file.txt"}, {}},
        {"a folder for a job", MessageWithText("/createbackupjob /home/u/Projects"), {}, {"/home/u/Projects"}},
        {"a tab separates", MessageWithText("/createbackupjob\t/tabbed"), {}, {"/tabbed"}},
        {"a path with blanks around it", MessageWithText("/createbackupjob /x y "), {}, {"/x y "}},
        {"UTF-8 text", MessageWithText("/viewsnapshots /caf\xC3\xA9 \"q\""), {wxString::FromUTF8("/caf\xC3\xA9 \"q\"")}, {}},
        {"the header is not read", MessageWithText("/viewsnapshots /h", "\xFF\x01/v"), {"/h"}, {}},
        {"a text without NUL ends with the message", MessageWithText(fullText),
         {}, {wxString::FromUTF8(fullText.substr(17))}},
        {"another case", MessageWithText("/ViewSnapshots /a"), {}, {}},
        {"no separator", MessageWithText("/viewsnapshots/a"), {}, {}},
        {"another command", MessageWithText("/minimize /a"), {}, {}},
        {"a leading blank", MessageWithText(" /viewsnapshots /a"), {}, {}},
        {"a leading tab", MessageWithText("\t/createbackupjob /a"), {}, {}},
        {"an empty text", MessageWithText(""), {}, {}},
        // A path is the bytes of a file's name, UTF-8 or not.
        {"not UTF-8", MessageWithText("/viewsnapshots /bad\xFF"), {platform::NameOfBytes("/bad\xFF")}, {}},
        {"an overlong form", MessageWithText("/createbackupjob /x\xC0\xAF"), {}, {platform::NameOfBytes("/x\xC0\xAF")}},
        {"a surrogate", MessageWithText("/viewsnapshots /x\xED\xA0\x80"), {platform::NameOfBytes("/x\xED\xA0\x80")}, {}},
        {"one byte short", MessageWithText("/viewsnapshots /short").substr(0, kCommandMessageSize - 1), {}, {}},
        {"only the header", std::string(4, '\0'), {}, {}},
        // The client sends full paths only.
        {"the command alone", MessageWithText("/viewsnapshots"), {}, {}},
        {"an empty path", MessageWithText("/viewsnapshots "), {}, {}},
        {"a relative path", MessageWithText("/createbackupjob Projects"), {}, {}},
        {"a path after two blanks", MessageWithText("/createbackupjob  /x"), {}, {}},
        {"a path from the home folder", MessageWithText("/viewsnapshots ~/file"), {}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        ASSERT_TRUE(Deliver(socketPath, each.message));
        EXPECT_EQ(Take(&BackupEngine::PopViewSnapshotRequest), each.views);
        EXPECT_EQ(Take(&BackupEngine::PopCreateJobRequest), each.creations);
    }

    // Connections one after the other queue in the order they were read.
    ASSERT_TRUE(Deliver(socketPath, MessageWithText("/viewsnapshots /first")));
    ASSERT_TRUE(Deliver(socketPath, MessageWithText("/viewsnapshots /second")));
    EXPECT_EQ(Take(&BackupEngine::PopViewSnapshotRequest), (std::vector<wxString>{"/first", "/second"}));
}

TEST_F(CommandListenerTest, TheProgramsListenerIsAPrivateSocketInItsRuntimeFolder)
{
    const wxString path = platform::CommandListenerSocketPath();
    EXPECT_EQ(path, platform::RuntimeFolderPath() + "requests.socket");
    wxString why;
    const auto listener = platform::StartProgramListener(false, &why);
    ASSERT_TRUE(listener) << why;
    EXPECT_EQ(platform::RuntimeFolder() + "requests.socket", path);
    struct stat info {};
    ASSERT_EQ(::lstat(path.utf8_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_TRUE(Deliver(path.utf8_string(), MessageWithText("/viewsnapshots /through/the/program")));
    EXPECT_EQ(Take(&BackupEngine::PopViewSnapshotRequest), std::vector<wxString>{"/through/the/program"});
}

// Where the listener cannot run, the program is told why (and tells the
// user, runs on without it); it never listens in another place.
TEST_F(CommandListenerTest, WithoutAUsableRuntimeFolderOrWithASocketPathTooLongTheListenerSaysWhy)
{
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string elsewhere = PathOf("elsewhere").utf8_string();
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    // A usable XDG_RUNTIME_DIR whose socket path cannot be a socket address.
    std::string deep = PathOf("deep").utf8_string();
    while (deep.size() < 120)
        deep += "/a-long-folder-name";
    ASSERT_TRUE(platform::MakeFolders(wxString::FromUTF8(deep), 0700));

    const struct {
        const char* what;
        std::string runtimeVariable;
        const char* reason;
    } cases[] = {
        {"the runtime folder is a link", runtime, "symbolic link"},
        {"the socket's path is too long", deep, "too long"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        ::setenv("XDG_RUNTIME_DIR", each.runtimeVariable.c_str(), 1);
        if (std::string(each.reason) == "symbolic link") {
            ASSERT_EQ(::symlink(elsewhere.c_str(), (runtime + "/quorvel").c_str()), 0);
        }
        wxString why;
        EXPECT_FALSE(platform::StartProgramListener(true, &why));
        EXPECT_TRUE(why.Contains(each.reason)) << why;
    }
    EXPECT_TRUE(wxDir(wxString::FromUTF8(elsewhere)).IsOpened());
    EXPECT_FALSE(wxDir(wxString::FromUTF8(elsewhere)).HasFiles()) << "nothing made through the link";
}

TEST_F(CommandListenerTest, ASocketLeftInPlaceIsReplacedOnlyWhenAllowedAndAnythingElseIsKept)
{
    // A socket bound and never removed, as a run that crashed leaves it.
    const int leftover = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(leftover, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(leftover);

    CommandListener refused(&platform::Server::QueueRequest, {});
    EXPECT_FALSE(refused.Start(wxString::FromUTF8(socketPath), false));
    struct stat info {};
    EXPECT_EQ(::lstat(socketPath.c_str(), &info), 0) << "the leftover stays without leave";

    {
        CommandListener replacing(&platform::Server::QueueRequest, {});
        wxString why;
        ASSERT_TRUE(replacing.Start(wxString::FromUTF8(socketPath), true, &why)) << why;
        ASSERT_TRUE(Deliver(socketPath, MessageWithText("/viewsnapshots /after")));
        EXPECT_EQ(Take(&BackupEngine::PopViewSnapshotRequest), std::vector<wxString>{"/after"});
    }
    EXPECT_NE(::lstat(socketPath.c_str(), &info), 0) << "a stopped listener removes its socket";

    const wxString file = WriteFile("requests.socket", "not a socket");
    CommandListener onFile(&platform::Server::QueueRequest, {});
    EXPECT_FALSE(onFile.Start(file, true));
    EXPECT_EQ(ReadBytes(file), "not a socket");
}

TEST_F(CommandListenerTest, AConnectionOfAnotherUserIsClosedUnread)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a peer of another user needs root to start (the tests run as root in CI)";
    // Here only the check of the peer may keep the other user out: the
    // socket is in a folder, and has a mode, that let everyone connect.
    std::string open = "/tmp/quorvel-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(open.data()), nullptr);
    ASSERT_EQ(::chmod(open.c_str(), 0711), 0);
    const std::string path = open + "/requests.socket";
    auto listener = StartListener(path);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    // The child of a process with threads makes nothing new before it ends.
    const std::string message = MessageWithText("/createbackupjob /from/another/user");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 1: no connection; 2: the message was not sent; 3: not closed.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(1);
        const int fd = Connect(path);
        if (fd < 0)
            ::_exit(1);
        if (!SendAll(fd, message))
            ::_exit(2);
        ::_exit(ClosedByListener(fd) ? 0 : 3);
    }
    const int status = WaitForChild(child, EventWaitLimit());
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    // The message may or may not have left before the listener closed the
    // connection; either way it was not read.
    EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2) << WEXITSTATUS(status);

    ASSERT_TRUE(Deliver(path, MessageWithText("/createbackupjob /from/the/user")));
    EXPECT_EQ(Take(&BackupEngine::PopCreateJobRequest), std::vector<wxString>{"/from/the/user"});
    listener.reset();
    RemoveTree(open);
}

// Whole requests that wait together, behind connections that have sent
// nothing, are all read and queued: only the idle connections give way.
TEST_F(CommandListenerTest, CompleteRequestsArrivingTogetherAreAllReadAndOnlyIdleConnectionsGiveWay)
{
    HoldingHandler handler;
    CommandListener listener(std::ref(handler), {});
    wxString why;
    ASSERT_TRUE(listener.Start(wxString::FromUTF8(socketPath), false, &why)) << why;
    const int first = Connect(socketPath);
    ASSERT_TRUE(SendAll(first, MessageWithText("/createbackupjob /first")));
    ASSERT_TRUE(handler.Holding());

    std::vector<int> idle;
    for (int i = 0; i < 20; ++i)
        idle.push_back(Connect(socketPath));
    std::vector<int> complete;
    std::vector<wxString> expected{"/first"};
    for (int i = 0; i < 24; ++i) {
        complete.push_back(Connect(socketPath));
        expected.push_back(wxString::Format("/request/%d", i));
        ASSERT_TRUE(SendAll(complete.back(), MessageWithText("/createbackupjob " + expected.back().utf8_string())));
        ASSERT_EQ(::shutdown(complete.back(), SHUT_WR), 0);
    }
    handler.Release();

    EXPECT_EQ(handler.Paths(expected.size()), expected);
    for (const int fd : complete) {
        EXPECT_TRUE(ClosedAfterReading(fd));
        ::close(fd);
    }
    for (const int fd : idle)
        ::close(fd);
    ::close(first);
}

// While every place is taken by a connection that has sent part of its
// message, new connections wait their turn: none pushes out a message.
TEST_F(CommandListenerTest, ConnectionsThatHaveSentPartOfTheirMessageKeepTheirPlaces)
{
    HoldingHandler handler;
    CommandListener listener(std::ref(handler), {3, EventWaitLimit()});
    wxString why;
    ASSERT_TRUE(listener.Start(wxString::FromUTF8(socketPath), false, &why)) << why;
    std::vector<std::string> slowMessages;
    std::vector<int> slow;
    const auto sendHalf = [&](const std::string& path) {
        slowMessages.push_back(MessageWithText("/viewsnapshots " + path));
        slow.push_back(Connect(socketPath));
        return SendAll(slow.back(), slowMessages.back().substr(0, 100));
    };
    // Two slow senders take their places before the first whole request
    // holds the listener; the third place is taken after.
    ASSERT_TRUE(sendHalf("/slow/a"));
    ASSERT_TRUE(sendHalf("/slow/b"));
    const int first = Connect(socketPath);
    ASSERT_TRUE(SendAll(first, MessageWithText("/viewsnapshots /first")));
    ASSERT_TRUE(handler.Holding());
    ASSERT_TRUE(sendHalf("/slow/c"));
    std::vector<int> whole;
    for (const char* path : {"/whole/d", "/whole/e"}) {
        whole.push_back(Connect(socketPath));
        ASSERT_TRUE(SendAll(whole.back(), MessageWithText(std::string("/viewsnapshots ") + path)));
    }
    handler.Release();
    for (size_t i = 0; i < slow.size(); ++i)
        ASSERT_TRUE(SendAll(slow[i], slowMessages[i].substr(100)));

    std::vector<wxString> read = handler.Paths(6);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<wxString>{"/first", "/slow/a", "/slow/b", "/slow/c", "/whole/d", "/whole/e"}));
    for (const std::vector<int>* connections : {&slow, &whole}) {
        for (const int fd : *connections) {
            EXPECT_TRUE(ClosedAfterReading(fd));
            ::close(fd);
        }
    }
    ::close(first);
}

// An idle connection that must give way to a new one is read once more
// first: what it sent meanwhile is taken, not thrown away. The two held
// requests keep the listener busy while the connections are set up: the
// idle one is taken while it has sent nothing, then sends its message
// while the listener takes the others, which fill every place.
TEST_F(CommandListenerTest, AnIdleConnectionIsReadAgainBeforeItGivesWay)
{
    HoldingHandler handler(2);
    CommandListener listener(std::ref(handler), {2, EventWaitLimit()});
    wxString why;
    ASSERT_TRUE(listener.Start(wxString::FromUTF8(socketPath), false, &why)) << why;
    const int idle = Connect(socketPath);
    const int first = Connect(socketPath);
    ASSERT_TRUE(SendAll(first, MessageWithText("/viewsnapshots /first")));
    ASSERT_TRUE(handler.Holding(1)) << "the idle connection was taken before the first";
    const int second = Connect(socketPath);
    ASSERT_TRUE(SendAll(second, MessageWithText("/viewsnapshots /second")));
    handler.Release();
    ASSERT_TRUE(handler.Holding(2)) << "the second was taken whole, the idle one holding a place";

    const std::string lateMessage = MessageWithText("/viewsnapshots /late");
    ASSERT_TRUE(SendAll(idle, lateMessage));
    const std::string partMessage = MessageWithText("/viewsnapshots /part");
    const int part = Connect(socketPath);
    ASSERT_TRUE(SendAll(part, partMessage.substr(0, 100)));
    const int newcomer = Connect(socketPath);
    ASSERT_TRUE(SendAll(newcomer, MessageWithText("/viewsnapshots /newcomer")));
    handler.Release();

    EXPECT_TRUE(ClosedAfterReading(idle)) << "read, not closed unread";
    ASSERT_TRUE(SendAll(part, partMessage.substr(100)));
    EXPECT_EQ(handler.Paths(5),
              (std::vector<wxString>{"/first", "/second", "/late", "/newcomer", "/part"}));
    for (const int fd : {idle, first, second, part, newcomer})
        ::close(fd);
}

TEST_F(CommandListenerTest, IdleConnectionsHoldNoRequestBackAndAreClosed)
{
    const auto listener = StartListener(socketPath);
    std::vector<int> idle;
    for (int i = 0; i < 1000; ++i) {
        const int fd = Connect(socketPath);
        ASSERT_GE(fd, 0) << "connection " << i;
        idle.push_back(fd);
    }

    // The window's side takes the request while the idle ones stay open.
    ASSERT_TRUE(Deliver(socketPath, MessageWithText("/viewsnapshots /wanted")));
    wxString taken;
    ASSERT_TRUE(RunEventLoopUntil([&] { return Manager::Instance()->GetBackupEngine()->PopViewSnapshotRequest(taken); }));
    EXPECT_EQ(taken, "/wanted");

    size_t closed = 0;
    for (const int fd : idle) {
        closed += ClosedByListener(fd) ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(closed, idle.size()) << "every idle connection is closed in the end";
}

TEST_F(CommandListenerTest, AFloodOfRequestsFillsTheQueueOnlyToItsLimitAndIsReportedOnce)
{
    const auto listener = StartListener(socketPath);
    constexpr int kFlood = 10000;
    std::atomic<int> delivered{0};
    std::thread flood([&] {
        for (int i = 0; i < kFlood; ++i)
            delivered += Deliver(socketPath, MessageWithText("/createbackupjob /flood/" + std::to_string(i))) ? 1 : 0;
    });

    // The window's side goes on serving its requests meanwhile.
    ASSERT_TRUE(Deliver(socketPath, MessageWithText("/viewsnapshots /during")));
    wxString taken;
    EXPECT_TRUE(RunEventLoopUntil([&] { return Manager::Instance()->GetBackupEngine()->PopViewSnapshotRequest(taken); }));
    EXPECT_EQ(taken, "/during");
    flood.join();
    EXPECT_EQ(delivered, kFlood);

    const std::string excess =
        "More than 32 requests to create a backup job are waiting. Further requests are ignored until these have "
        "been handled.";
    EXPECT_EQ(Notifications(), std::vector<wxString>{excess});
    const std::vector<wxString> queued = Take(&BackupEngine::PopCreateJobRequest);
    ASSERT_EQ(queued.size(), BackupEngine::kRequestQueueLimit);
    EXPECT_EQ(queued.front(), "/flood/0");
    EXPECT_EQ(queued.back(), "/flood/31");

    // Once the queue has drained, a new excess is reported again.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Deliver(socketPath, MessageWithText("/createbackupjob /again/" + std::to_string(i))));
    EXPECT_EQ(Notifications(), (std::vector<wxString>{excess, excess}));
    EXPECT_EQ(Take(&BackupEngine::PopCreateJobRequest).size(), BackupEngine::kRequestQueueLimit);
}

// A connection that cannot be taken because the process is out of file
// descriptors waits without the listener spinning, and is taken once
// descriptors are free again.
TEST_F(CommandListenerTest, OutOfDescriptorsTheListenerWaitsWithoutSpinningThenTakesTheConnection)
{
    const auto listener = StartListener(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    std::chrono::microseconds used{};
    {
        const OutOfDescriptors exhausted;
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        const std::chrono::microseconds before = ProcessorTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        used = ProcessorTime() - before;
    }
    // A listener that polled again at once would use most of the half second.
    EXPECT_LT(used.count(), 100000) << "microseconds of processor time in half a second";

    ASSERT_TRUE(SendAll(fd, MessageWithText("/viewsnapshots /after/the/wait")));
    ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
    EXPECT_TRUE(ClosedByListener(fd));
    ::close(fd);
    EXPECT_EQ(Take(&BackupEngine::PopViewSnapshotRequest), std::vector<wxString>{"/after/the/wait"});
}

}  // namespace
}  // namespace quorvel::test
