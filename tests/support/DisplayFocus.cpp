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
// current one: so does this process from here on.
void StampUserActionNow(wxTopLevelWindow& window)
{
    using WindowOfWidget = void* (*)(void*);
    using ServerTime = uint32_t (*)(void*);
    using SetUserTime = void (*)(void*, uint32_t);
    static const auto windowOf = ToolkitFunction<WindowOfWidget>("gtk_widget_get_window");
    static const auto serverTime = ToolkitFunction<ServerTime>("gdk_x11_get_server_time");
    static const auto setUserTime = ToolkitFunction<SetUserTime>("gdk_x11_window_set_user_time");
    if (!windowOf || !serverTime || !setUserTime)
        return;
    if (void* shown = windowOf(window.GetHandle()))
        setUserTime(shown, serverTime(shown));
}

}  // namespace

bool GiveKeyboardFocus(wxTopLevelWindow& window)
{
    StampUserActionNow(window);
    window.Raise();
    return RunEventLoopUntil([&window] { return window.IsActive(); });
}

}  // namespace quorvel::test
