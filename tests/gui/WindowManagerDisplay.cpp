#include "WindowManagerDisplay.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Spawn.h"
#include "support/ChildProcess.h"
#include "support/ChildTestRun.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"

// Only here: the X headers define names (None, Status, Bool) that other
// headers use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quorvel::test {

namespace {

constexpr const char* kInChild = "QUORVEL_TEST_WINDOW_MANAGER";

using Clock = std::chrono::steady_clock;

// Ends a process this one started, and reaps it.
void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    WaitForChild(pid, EventWaitLimit());
}

// Starts Xvfb on a display number it picks itself; the display's name
// (":N"), or empty when it did not start in time.
std::string StartDisplay(pid_t& server)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const std::string screen = std::to_string(kWindowManagerScreenWidth) + "x" +
                               std::to_string(kWindowManagerScreenHeight) + "x24";
    server = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                   -1, pipeFds[0]);
    ::close(pipeFds[1]);
    std::string number;
    const auto deadline = Clock::now() + EventWaitLimit();
    while (server > 0 && Clock::now() < deadline) {
        pollfd ready{pipeFds[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char digit = 0;
        if (::read(pipeFds[0], &digit, 1) != 1 || digit == '\n')
            break;
        number += digit;
    }
    ::close(pipeFds[0]);
    return number.empty() ? std::string() : ":" + number;
}

// True while the child runs; an ended child is left for Stop to reap, so
// its process id is not free for another process before Stop signals it.
bool StillRunning(pid_t child)
{
    siginfo_t info {};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// True once the window manager has announced itself on the display's root
// window; false when it ended or did not announce itself in time.
bool WaitForWindowManager(const std::string& name, pid_t windowManager)
{
    const auto deadline = Clock::now() + EventWaitLimit();
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    bool announced = false;
    while (!announced && Clock::now() < deadline && StillRunning(windowManager)) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &left, &data) == Success) {
            announced = count == 1;
            XFree(data);
        }
        if (!announced)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return announced;
}

}  // namespace

bool RanUnderWindowManager()
{
    if (std::getenv(kInChild))
        return false;
    std::string folder = "/tmp/quorvel-window-manager-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        ADD_FAILURE() << "no folder for the run under a window manager";
        return true;
    }
    pid_t server = -1;
    pid_t windowManager = -1;
    const std::string display = StartDisplay(server);
    if (display.empty()) {
        ADD_FAILURE() << "Xvfb did not start";
    } else {
        windowManager = Spawn({"env", "DISPLAY=" + display, "openbox", "--sm-disable"});
        if (windowManager <= 0 || !WaitForWindowManager(display, windowManager))
            ADD_FAILURE() << "openbox did not start on " << display;
        else
            RunThisTestInChild({"env", "-u", "XAUTHORITY", "DISPLAY=" + display, std::string(kInChild) + "=1"},
                               folder + "/output.txt", "under a window manager");
    }
    Stop(windowManager);
    Stop(server);
    RemoveTree(folder);
    return true;
}

}  // namespace quorvel::test
