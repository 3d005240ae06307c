// Work done for a command off the GUI thread while the window goes on, its
// input held: keys, clicks and commands that come meanwhile are dropped
// under a busy cursor, a request to close is put off until the command has
// returned, never carried out under a question the command asks after the
// work.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "gui/DialogEnd.h"
#include "gui/RunningCommand.h"
#include "gui/WorkWithInputHeld.h"
#include "gui/dialogs/UserQuestionDialogs.h"
#include "support/EventLoop.h"
#include "support/UnexpectedDialogs.h"
#include "support/WaitLimits.h"

namespace {

// A shown frame that counts the keys, clicks and commands that reach it and
// the requests to close it, refusing them; destroyed at the end of the test.
class CountingFrame {
public:
    CountingFrame() : frame(new wxFrame(nullptr, wxID_ANY, "Quorvel", wxPoint(40, 40), wxSize(300, 200)))
    {
        frame->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent&) { ++keys; });
        // A second click soon after the first is told as a double click.
        frame->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { ++clicks; });
        frame->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { ++clicks; });
        frame->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { ++releases; });
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++commands; });
        frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            ++closes;
            event.Veto();
        });
        frame->Show();
    }
    ~CountingFrame()
    {
        frame->Destroy();
        quorvel::test::DrainEventLoop();
    }

    // What a user's key, a menu command and the window's close button send.
    void SendInput() const
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.SetEventObject(frame);
        frame->ProcessWindowEvent(key);
        wxCommandEvent command(wxEVT_MENU, wxID_DELETE);
        command.SetEventObject(frame);
        frame->ProcessWindowEvent(command);
        frame->Close();
    }

    // A click of the display's mouse in the middle of the frame; the
    // pointer goes back where it was, where the windows of the tests that
    // follow may open.
    void Click() const
    {
        const wxPoint pointer = wxGetMousePosition();
        wxUIActionSimulator mouse;
        mouse.MouseMove(frame->ClientToScreen(wxPoint(150, 100)));
        mouse.MouseClick();
        mouse.MouseMove(pointer);
    }

    wxFrame* frame;
    int keys = 0;
    int clicks = 0;
    int releases = 0;
    int commands = 0;
    int closes = 0;
};

// Runs work with the input held that lasts until `done`, asked from the
// window's event loop by a timer, holds. Work that ran on the GUI thread
// would wait for a timer that never fires: it waits no longer than the
// wait limit: false then.
[[nodiscard]] bool RunHeldUntil(const std::function<bool()>& done)
{
    std::atomic<bool> over{false};
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!over && done())
            over = true;
    });
    timer.Start(20);
    RunWithInputHeld([&] {
        const auto deadline = std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit();
        while (!over && std::chrono::steady_clock::now() < deadline)
            wxMilliSleep(5);
    });
    timer.Stop();
    return over;
}

constexpr const char* kLoopStood = "the window's event loop did not run while the work ran";

// Carries `command` out inside a running event loop, as the program's
// commands are; returns once it has returned.
void RunAsCommand(const std::function<void()>& command)
{
    bool done = false;
    wxTheApp->CallAfter([&] {
        command();
        done = true;
    });
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return done; }));
}

}  // namespace

TEST(WorkWithInputHeldTest, InputMeanwhileIsDroppedAndACloseIsAskedAgainOnceTheCommandIsDone)
{
    CountingFrame window;
    bool busy = false;
    ASSERT_TRUE(RunHeldUntil([&] {
        busy = wxIsBusy();
        window.SendInput();
        return true;
    })) << kLoopStood;
    EXPECT_TRUE(busy) << "no busy cursor while the work ran";
    EXPECT_EQ(window.keys, 0);
    EXPECT_EQ(window.commands, 0);
    EXPECT_EQ(window.closes, 0) << "closed while the command was half done";

    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return window.closes == 1; }));
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(window.keys, 0) << "a key held back, not dropped";
    EXPECT_EQ(window.commands, 0) << "a command held back, not dropped";
    // With the work done, input reaches the window again.
    window.SendInput();
    EXPECT_EQ(window.keys, 1);
    EXPECT_EQ(window.commands, 1);
    EXPECT_EQ(window.closes, 2);
}

// A click of the display's mouse meanwhile: its press is dropped, its
// release (which the work waits for) goes through.
TEST(WorkWithInputHeldKeyboard, AClickMeanwhileIsDropped)
{
    CountingFrame window;
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return window.frame->IsShownOnScreen(); }));
    bool clicked = false;
    ASSERT_TRUE(RunHeldUntil([&] {
        if (!clicked) {
            clicked = true;
            window.Click();
        }
        return window.releases == 1;
    })) << kLoopStood;
    EXPECT_EQ(window.clicks, 0) << "a click reached the window while the work ran";

    // With the work done, a click reaches the window again.
    window.Click();
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return window.releases == 2; }));
    EXPECT_EQ(window.clicks, 1);
}

// A command that asks a question after its work: a close asked while the
// work runs comes once the question is answered and the command has
// returned, not while the question is open, whether the question is a
// dialog of the program's own or the toolkit's message box (which runs a
// loop of the toolkit's).
TEST(WorkWithInputHeldTest, ACloseWaitsForTheQuestionThatFollowsTheWork)
{
    const struct {
        const char* kind;
        std::function<wxDialog*(wxWindow*)> make;
    } questions[] = {
        {"a dialog", [](wxWindow* parent) { return new wxDialog(parent, wxID_ANY, "Confirm Action:"); }},
        {"a message box",
         [](wxWindow* parent) { return new wxMessageDialog(parent, "Delete it anyway?", "Confirm Action:", wxYES_NO); }},
    };
    for (const auto& each : questions) {
        SCOPED_TRACE(each.kind);
        CountingFrame window;
        int closesWhileOpen = -1;
        int closesOnReturn = -1;
        int answer = wxID_NONE;
        RunAsCommand([&] {
            const RunningCommand running;
            ASSERT_TRUE(RunHeldUntil([&] {
                window.frame->Close();
                return true;
            })) << kLoopStood;
            const std::unique_ptr<wxDialog> question(each.make(window.frame));
            const quorvel::test::ModalOnPurpose shown(*question);
            // The question's loop runs a while: the close put off is not
            // carried out meanwhile.
            wxTimer answering;
            answering.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                closesWhileOpen = window.closes;
                EXPECT_TRUE(CancelShownDialog(*question));
            });
            answering.StartOnce(400);
            answer = question->ShowModal();
            closesOnReturn = window.closes;
        });
        if (HasFatalFailure())
            return;
        EXPECT_EQ(closesOnReturn, 0) << "closed before the command returned";
        EXPECT_EQ(answer, wxID_CANCEL);
        EXPECT_EQ(closesWhileOpen, 0);
        EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return window.closes == 1; }));
    }
}

TEST(WorkWithInputHeldTest, WhatTheWorkThrowsIsThrownToTheCommand)
{
    EXPECT_THROW(RunWithInputHeld([] { throw std::runtime_error("failed"); }), std::runtime_error);
}

// What waits for the running commands waits for every one of them: a
// command that begins before the wait's turn in the event loop (queued
// before the first one returned) keeps it waiting until it too has
// returned; the close put off is carried out once, after both.
TEST(WorkWithInputHeldTest, WhatWaitsForACommandWaitsForTheNextOneBegunBeforeItsTurn)
{
    CountingFrame window;
    bool calledInACommand = true;
    int calls = 0;
    int closesInTheNext = -1;
    bool nextReturned = false;
    RunAsCommand([&] {
        const RunningCommand first;
        window.frame->Close();
        RunningCommand::AfterCommands([&] {
            ++calls;
            calledInACommand = RunningCommand::Any();
        });
        // Queued before the first command's end queues what waited.
        wxTheApp->CallAfter([&] {
            const RunningCommand next;
            quorvel::test::DrainEventLoop();
            closesInTheNext = window.closes;
            nextReturned = true;
        });
    });
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return nextReturned && calls == 1; }));
    EXPECT_FALSE(calledInACommand) << "what waited was carried out inside the next command";
    EXPECT_EQ(closesInTheNext, 0) << "closed inside the next command";
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return window.closes == 1; }));
    quorvel::test::DrainEventLoop();
    EXPECT_EQ(window.closes, 1);
}

// A question of the command closed as a user closes it (its close button,
// Alt+F4, Escape without a Cancel button) is answered by that close, not put
// off with the window's: the program's dialogs and its question with a box
// to tick, which is a dialog of wx's own.
TEST(WorkWithInputHeldTest, AQuestionsOwnCloseAnswersItWhileTheCommandRuns)
{
    const struct {
        const char* kind;
        std::function<wxDialog*(wxWindow*)> make;
        int answer;  // a close answers Cancel, or No where there is no Cancel
    } questions[] = {
        {"a dialog", [](wxWindow* parent) { return new wxDialog(parent, wxID_ANY, "Confirm Action:"); }, wxID_CANCEL},
        {"the program's question with a box to tick",
         [](wxWindow* parent) -> wxDialog* {
             return UserQuestionDialogs::NewQuestionDialog(parent, "Delete the backup?", "Confirm Action:");
         },
         wxID_NO},
    };
    for (const auto& each : questions) {
        SCOPED_TRACE(each.kind);
        CountingFrame window;
        int answer = wxID_NONE;
        bool closedByItsClose = false;
        RunAsCommand([&] {
            const RunningCommand running;
            const std::unique_ptr<wxDialog> question(each.make(window.frame));
            const quorvel::test::ModalOnPurpose shown(*question);
            wxTimer closing;
            closing.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                question->Close();
                closedByItsClose = quorvel::test::RunEventLoopUntil([&] { return !question->IsModal(); });
                // Not to be left open for ever.
                if (question->IsModal())
                    question->EndModal(wxID_NONE);
            });
            closing.StartOnce(1);
            answer = question->ShowModal();
        });
        EXPECT_TRUE(closedByItsClose) << "the question's close was put off with the window's";
        EXPECT_EQ(answer, each.answer);
        EXPECT_EQ(window.closes, 0);
    }
}
