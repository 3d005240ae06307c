#include "DisplayKeyboard.h"

#include <gtest/gtest.h>

#include <wx/toplevel.h>

#include "support/DisplayFocus.h"
#include "support/EventLoop.h"

namespace quorvel::test {

DisplayKeyboard::DisplayKeyboard()
{
    wxEvtHandler::AddFilter(&releases);
}

DisplayKeyboard::~DisplayKeyboard()
{
    wxEvtHandler::RemoveFilter(&releases);
}

void DisplayKeyboard::Activate(wxTopLevelWindow* window)
{
    ASSERT_TRUE(GiveKeyboardFocus(*window)) << "the window did not get the keyboard";
}

void DisplayKeyboard::Type(int key, int modifiers)
{
    const int before = releases.Of(key);
    ASSERT_TRUE(simulator.Char(key, modifiers));
    ASSERT_TRUE(RunEventLoopUntil([&] { return releases.Of(key) > before; })) << "the key " << key << " did not arrive";
    // Whatever the key left queued for later is carried out too.
    DrainEventLoop();
}

void DisplayKeyboard::TypeClosing(int key)
{
    ASSERT_TRUE(simulator.Char(key));
}

int DisplayKeyboard::ReleaseCounter::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_KEY_UP)
        ++counts[static_cast<wxKeyEvent&>(event).GetKeyCode()];
    return Event_Skip;
}

int DisplayKeyboard::ReleaseCounter::Of(int key) const
{
    const auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

void Focus(wxWindow* window)
{
    window->SetFocus();
    ASSERT_TRUE(RunEventLoopUntil([window] { return wxWindow::FindFocus() == window; }));
}

std::string NameOf(wxWindow* window)
{
    return window ? window->GetName().utf8_string() + " \"" + window->GetLabel().utf8_string() + "\"" : "none";
}

}  // namespace quorvel::test
