#pragma once

// Helpers for tests that work a real window through its commands.

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "DialogTesting.h"
#include "support/EventLoop.h"

namespace quorvel::test {

// Sends the menu command `id` to the window inside a running event loop, as
// the toolkit sends the commands of its menus, and waits until it is done.
inline void SendMenuCommand(wxWindow& to, int id)
{
    bool done = false;
    to.CallAfter([&to, id, &done] {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(&to);
        to.ProcessWindowEvent(command);
        done = true;
    });
    EXPECT_TRUE(RunEventLoopUntil([&] { return done; }));
}

// The first window of type T below `parent`, at any depth; nullptr if none.
template <class T>
T* FindChild(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (T* found = FindChild<T>(child))
            return found;
    }
    return nullptr;
}

// The number of open top-level windows of type T.
template <class T>
int WindowsOf()
{
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows)
        count += dynamic_cast<T*>(window) != nullptr;
    return count;
}

// The first shown top-level window of type T; nullptr if none.
template <class T>
T* ShownWindowOf()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* found = dynamic_cast<T*>(window);
        if (found && found->IsShown())
            return found;
    }
    return nullptr;
}

// The number of top-level windows of type T that a user sees: shown, and
// on one of the displays.
template <class T>
int ShownWindowsOf()
{
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        count += dynamic_cast<T*>(window) != nullptr && window->IsShownOnScreen() &&
                 wxDisplay::GetFromWindow(window) != wxNOT_FOUND;
    }
    return count;
}

// Answers a dialog of type T with `answer`.
template <class T>
class ExpectDialogOf : public wxExpectModalBase<T, ExpectDialogOf<T>> {
public:
    explicit ExpectDialogOf(int answer) : answer(answer) {}

protected:
    int OnInvoked(T* /*dialog*/) const override { return answer; }

private:
    int answer;
};

}  // namespace quorvel::test
