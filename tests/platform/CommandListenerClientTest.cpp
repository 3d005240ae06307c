// The sending side of the command listener over real sockets: it sends only
// to a listener of the same user, and a message counts as sent only once the
// listener has read it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CommandListenerClient.h"
#include "platform/CommandListenerMessage.h"
#include "platform/ExactFileNames.h"
#include "platform/NativePath.h"
#include "support/ChildProcess.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"

namespace quorvel::test {
namespace {

using platform::Delivery;

// A socket listening at `path`; -1 when it could not be made.
int Listen(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd, 8) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Waits until `fd` can be read, at most the limit for an event.
bool Readable(int fd)
{
    pollfd polled{fd, POLLIN, 0};
    return ::poll(&polled, 1, static_cast<int>(EventWaitLimit().count())) == 1;
}

// The next connection, once there is one; -1 when none came.
int NextConnection(int listening)
{
    return Readable(listening) ? ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC) : -1;
}

// Everything the peer sends until it stops sending.
std::string ReadToEnd(int fd)
{
    std::string received;
    char buffer[4096];
    while (Readable(fd)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, static_cast<size_t>(got));
    }
    return received;
}

class CommandListenerClientTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // In a folder whose name is no UTF-8, as a runtime folder may be.
        const wxString folder = PathOf(platform::NameOfBytes("run \xE9/"));
        ASSERT_EQ(::mkdir(NativePath(folder).c_str(), 0700), 0);
        socket = folder + "requests.socket";
        socketPath = platform::BytesOfName(socket);
        message = platform::BuildCommandMessage("/viewsnapshots", "/home/u/a file");
    }

    wxString socket;  // as the program names it
    std::string socketPath;
    std::string message;
};

TEST_F(CommandListenerClientTest, WithNothingListeningNothingIsSent)
{
    wxString why;
    EXPECT_EQ(platform::SendCommandMessage(socket, message, &why), Delivery::NoListener);
    // A socket left by a run that ended.
    const int leftover = Listen(socketPath);
    ASSERT_GE(leftover, 0);
    ::close(leftover);
    EXPECT_EQ(platform::SendCommandMessage(socket, message, &why), Delivery::NoListener);
    EXPECT_FALSE(platform::WaitForCommandListener(socket, std::chrono::milliseconds(0)));
}

TEST_F(CommandListenerClientTest, AListenerOfThisUserIsFoundOnceItListens)
{
    std::atomic<int> listening{-1};
    std::thread starting([&] { listening = Listen(socketPath); });
    EXPECT_TRUE(platform::WaitForCommandListener(socket, EventWaitLimit()));
    starting.join();
    ASSERT_GE(listening, 0);
    ::close(listening);
}

// A connection the listener closes before reading the message (a listener
// making room, or ending) loses nothing: the message is sent again, and
// counts as sent once it was read.
TEST_F(CommandListenerClientTest, AMessageClosedUnreadIsSentAgainAndCountsAsSentOnceRead)
{
    const int listening = Listen(socketPath);
    ASSERT_GE(listening, 0);
    std::string received;
    std::thread listener([&] {
        const int unread = NextConnection(listening);
        if (unread >= 0 && Readable(unread))
            ::close(unread);
        const int read = NextConnection(listening);
        if (read < 0)
            return;
        while (received.size() < platform::kCommandMessageSize && Readable(read)) {
            char buffer[platform::kCommandMessageSize];
            const ssize_t got = ::recv(read, buffer, platform::kCommandMessageSize - received.size(), 0);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<size_t>(got));
        }
        ::close(read);
    });
    wxString why;
    EXPECT_EQ(platform::SendCommandMessage(socket, message, &why), Delivery::Sent) << why;
    listener.join();
    EXPECT_EQ(received, message);
    ::close(listening);
}

// Only the check of the listening peer keeps the request from another
// user's listener here: the socket lies in a folder everyone may use.
TEST_F(CommandListenerClientTest, NothingIsSentToAListenerOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root to start (the tests run as root in CI)";
    std::string open = "/tmp/quorvel-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(open.data()), nullptr);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string path = open + "/requests.socket";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);

    // The child of a process with threads makes nothing new before it ends:
    // it reports one byte when it listens, then what it received.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(1);
        const int listening = Listen(path);
        if (listening < 0 || ::write(report[1], "L", 1) != 1)
            ::_exit(2);
        // The client's look for a listener, then its try to send.
        std::string got;
        for (int i = 0; i < 2; ++i) {
            const int connection = NextConnection(listening);
            got += connection >= 0 ? ReadToEnd(connection) : std::string("no connection");
        }
        (void)!::write(report[1], got.data(), got.size());
        ::_exit(0);
    }
    ::close(report[1]);
    char listening = 0;
    ASSERT_EQ(::read(report[0], &listening, 1), 1);

    wxString why;
    EXPECT_FALSE(platform::WaitForCommandListener(wxString::FromUTF8(path), EventWaitLimit(), &why));
    EXPECT_EQ(why.utf8_string(), "the program listening at " + path + " does not run as this user");
    why.clear();
    EXPECT_EQ(platform::SendCommandMessage(wxString::FromUTF8(path), message, &why), Delivery::OtherUser);
    EXPECT_TRUE(why.Contains("does not run as this user")) << why;
    EXPECT_EQ(ExitCodeOf(WaitForChild(child, EventWaitLimit())), 0);
    std::string received;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<size_t>(got));
    ::close(report[0]);
    EXPECT_EQ(received, "") << "the other user's listener received nothing";
    RemoveTree(open);
}

}  // namespace
}  // namespace quorvel::test
