/*
 * Types keys into the program through the display and waits until each one has been handled. An
 * event filter, installed for the keyboard's lifetime, counts every key release by key code. Type
 * and TypeAhead note those counts before they send keys, wait until the counts have grown, and
 * then drain whatever the keys left queued. Type sends one key through the toolkit's simulator.
 * TypeAhead has an outside xdotool process type the whole sequence while this program handles
 * nothing. TypeClosing only sends its key and does not wait.
 */
#include "DisplayKeyboard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <wx/toplevel.h>

#include "Spawn.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"

namespace quorvel::test {

namespace {

// The X key symbol's name of a key TypeAhead takes.
std::string KeySymbolOf(int key)
{
    // Only these keys can be typed ahead. Any other key fails the test and yields an empty name.
    static const std::map<int, std::string> symbols = {
        {WXK_UP, "Up"},         {WXK_DOWN, "Down"},     {WXK_LEFT, "Left"}, {WXK_RIGHT, "Right"},
        {WXK_TAB, "Tab"},       {WXK_DELETE, "Delete"}, {WXK_RETURN, "Return"},
        {WXK_HOME, "Home"},     {WXK_END, "End"}};
    const auto found = symbols.find(key);
    EXPECT_NE(found, symbols.end()) << "no symbol for the key " << key;
    return found == symbols.end() ? std::string() : found->second;
}

}  // namespace

DisplayKeyboard::DisplayKeyboard()
{
    // A filter sees events before their handlers do, so releases are counted for every window of
    // the program. The destructor removes it again, before the member it points to is gone.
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
    // Counting on from the current count, not from zero, lets the same key be typed again: with 3
    // releases so far, the wait is for a fourth.
    const int before = releases.Of(key);
    ASSERT_TRUE(simulator.Char(key, modifiers));
    ASSERT_TRUE(RunEventLoopUntil([&] { return releases.Of(key) > before; })) << "the key " << key << " did not arrive";
    // Whatever the key left queued for later is carried out too.
    DrainEventLoop();
}

void DisplayKeyboard::TypeAhead(const std::vector<int>& keys)
{
    // Each key's target is its count now plus the number of times it is listed. For Down, Down,
    // Tab with Down released twice before, the wait is for Down at 4 and Tab at its count plus 1.
    std::map<int, int> awaited;
    for (const int key : keys)
        awaited.emplace(key, releases.Of(key)).first->second += 1;
    // Typed by another program while this one waits for it, handling no
    // event: the toolkit's simulator lets the program handle each key
    // before it sends the next.
    std::vector<std::string> typing = {"xdotool", "key", "--delay", "0"};
    for (const int key : keys)
        typing.push_back(KeySymbolOf(key));
    const pid_t typist = Spawn(typing);
    ASSERT_GT(typist, 0) << "xdotool could not start";
    int status = 0;
    // waitpid blocks until xdotool has exited, so every key has been sent to the display before
    // the program handles the first.
    ASSERT_EQ(::waitpid(typist, &status, 0), typist);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    ASSERT_TRUE(RunToolkitLoopUntil([&] {
        for (const auto& [key, count] : awaited) {
            if (releases.Of(key) < count)
                return false;
        }
        return true;
    })) << "the keys did not all arrive";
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
    // The filter only counts; Event_Skip lets each event go on to its handlers as usual.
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
