#include "support/DisplayFocus.h"

#include <cstdint>

#include <dlfcn.h>

#include <wx/toplevel.h>

#include "support/EventLoop.h"

namespace quorvel::test {

namespace {

// The toolkit's own functions, found in the process: the program is built
// against the toolkit through wx and has no headers of its own for it.
template <class Function>
Function ToolkitFunction(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

// The toolkit stamps this process's requests for the focus with the time of
// the last key or click it received, and the display refuses a request
// stamped before its last change of focus. Once another program took the
// focus (xdotool, the program a test started, a test run again as another
// user), every later request of this process would be refused, and the
// focus would stay on the root window, where it fell when that program's
// window went. A new process has no such time and asks with the display's
// current one: so does this process from here on. `window`, one of the
// toolkit's top-level windows of the process, carries the time as well.
void StampUserActionNow(void* window)
{
    using ServerTime = uint32_t (*)(void*);
    using SetUserTime = void (*)(void*, uint32_t);
    static const auto serverTime = ToolkitFunction<ServerTime>("gdk_x11_get_server_time");
    static const auto setUserTime = ToolkitFunction<SetUserTime>("gdk_x11_window_set_user_time");
    if (window && serverTime && setUserTime)
        setUserTime(window, serverTime(window));
}

}  // namespace

bool GiveKeyboardFocus(wxTopLevelWindow& window)
{
    using WindowOfWidget = void* (*)(void*);
    static const auto windowOf = ToolkitFunction<WindowOfWidget>("gtk_widget_get_window");
    if (windowOf)
        StampUserActionNow(windowOf(window.GetHandle()));
    window.Raise();
    return RunEventLoopUntil([&window] { return window.IsActive(); });
}

void ForgetTheUsersLastAction()
{
    // The hidden window the toolkit makes for the process as the leader of
    // its windows: there is one also while the process shows none.
    using DefaultDisplay = void* (*)();
    using GroupLeader = void* (*)(void*);
    static const auto display = ToolkitFunction<DefaultDisplay>("gdk_display_get_default");
    static const auto leader = ToolkitFunction<GroupLeader>("gdk_display_get_default_group");
    if (display && leader && display())
        StampUserActionNow(leader(display()));
}

}  // namespace quorvel::test
