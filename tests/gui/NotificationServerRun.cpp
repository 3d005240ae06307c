#include "NotificationServerRun.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Spawn.h"
#include "support/ChildProcess.h"
#include "support/ChildTestRun.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"

namespace quorvel::test {

namespace {

// Set to 1 only in the child's environment, through env.
constexpr const char* kInChild = "QUORVEL_TEST_NOTIFICATION_SERVER";

// A bus that only its clients use: no other service is started on demand.
const char kBusConfiguration[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@FOLDER@/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// A program started with its output on a pipe.
struct Started {
    pid_t pid = -1;
    int output = -1;
};

Started StartWithOutput(const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    // If no pipe can be made, the default Started (pid -1) is returned, and FirstLine and Stop
    // treat that as nothing started.
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = Spawn(arguments, pipeFds[1], pipeFds[0]);
    ::close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

// The first line the program writes, without its line break; empty when
// none comes within the wait limit.
std::string FirstLine(const Started& program)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + EventWaitLimit();
    // Polls in 100 ms steps until the deadline, reading one byte per ready poll.
    while (program.pid > 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{program.output, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char character = 0;
        // A read error or end of file returns whatever was gathered so far; for the output
        // "ready\n" the result is "ready".
        if (::read(program.output, &character, 1) != 1 || character == '\n')
            return line;
        line += character;
    }
    // On timeout, any partial line is discarded and an empty string is returned.
    return std::string();
}

void Stop(const Started& program)
{
    if (program.output >= 0)
        ::close(program.output);
    if (program.pid <= 0)
        return;
    ::kill(program.pid, SIGTERM);
    // Sends SIGTERM, then waits at most the event limit for the child to exit.
    WaitForChild(program.pid, EventWaitLimit());
}

// The entries of the file, each ended by a NUL byte.
std::vector<std::string> EntriesOf(const std::string& file)
{
    std::vector<std::string> entries;
    std::ifstream in(file, std::ios::binary);
    std::string entry;
    // A missing file yields no entries; a final entry without a trailing NUL is still read.
    while (std::getline(in, entry, '\0'))
        entries.push_back(entry);
    return entries;
}

}  // namespace

bool InNotificationServerRun()
{
    return std::getenv(kInChild) != nullptr;
}

std::vector<std::string> NotificationBodiesReceived(const std::string& capabilities)
{
    const char* const temporary = std::getenv("TMPDIR");
    std::string folder = std::string(temporary ? temporary : "/tmp") + "/quorvel-bus-XXXXXX";
    // mkdtemp replaces the XXXXXX in place in the string's own buffer.
    if (!::mkdtemp(folder.data())) {
        ADD_FAILURE() << "no folder for the message bus";
        return {};
    }
    std::string configuration = kBusConfiguration;
    // 8 is the length of "@FOLDER@".
    configuration.replace(configuration.find("@FOLDER@"), 8, folder);
    std::ofstream(folder + "/bus.conf") << configuration;
    const std::string record = folder + "/received";

    // Its warnings (it cannot raise its limit of open files) go nowhere.
    const Started bus = StartWithOutput({"dbus-daemon", "--config-file=" + folder + "/bus.conf", "--nofork",
                                         "--nopidfile", "--syslog-only", "--print-address"});
    // --print-address makes the bus write its address as its first line.
    const std::string address = FirstLine(bus);
    Started server;
    if (address.empty()) {
        ADD_FAILURE() << "dbus-daemon did not start";
    } else {
        server = StartWithOutput({"env", "DBUS_SESSION_BUS_ADDRESS=" + address, QUORVEL_FAKE_NOTIFICATION_SERVER,
                                  capabilities, record});
        // The server's first line must be exactly "ready" before the child is run against it.
        if (FirstLine(server) != "ready")
            ADD_FAILURE() << "the notification server did not start";
        else
            RunThisTestInChild({"env", "DBUS_SESSION_BUS_ADDRESS=" + address, std::string(kInChild) + "=1"},
                               folder + "/output.txt", "with a notification server of \"" + capabilities + "\"");
    }
    // When the bus failed, `server` is still default, so stopping it does nothing.
    Stop(server);
    Stop(bus);
    // Read only after the server has stopped, so its record is complete.
    std::vector<std::string> bodies = EntriesOf(record);
    RemoveTree(folder);
    return bodies;
}

}  // namespace quorvel::test
