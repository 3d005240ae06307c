// Work done for a command off the GUI thread while the window goes on, its
// input held: keys and commands that come meanwhile are dropped, a request
// to close is put off until the command is done.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "gui/WorkWithInputHeld.h"
#include "support/EventLoop.h"
#include "support/UnexpectedDialogs.h"

namespace {

// A shown frame that counts the keys and commands that reach it and the
// requests to close it, refusing them; destroyed at the end of the test.
class CountingFrame {
public:
    CountingFrame() : frame(new wxFrame(nullptr, wxID_ANY, "Quorvel"))
    {
        frame->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent&) { ++keys; });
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

    wxFrame* frame;
    int keys = 0;
    int commands = 0;
    int closes = 0;
};

// Runs work that waits until `during` has run in the window's event loop;
// a timer there runs it.
void RunHeldUntil(const std::function<void()>& during)
{
    std::atomic<bool> ran{false};
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        during();
        ran = true;
    });
    timer.StartOnce(20);
    RunWithInputHeld([&] {
        while (!ran)
            wxMilliSleep(5);
    });
}

}  // namespace

TEST(WorkWithInputHeldTest, InputMeanwhileIsDroppedAndACloseIsAskedAgainOnceTheCommandIsDone)
{
    CountingFrame window;
    RunHeldUntil([&] { window.SendInput(); });
    EXPECT_EQ(window.keys, 0);
    EXPECT_EQ(window.commands, 0);
    EXPECT_EQ(window.closes, 0) << "closed while the command was half done";

    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return window.closes == 1; }));
    EXPECT_EQ(window.keys, 0) << "a key held back, not dropped";
    EXPECT_EQ(window.commands, 0) << "a command held back, not dropped";
    // With the work done, input reaches the window again.
    window.SendInput();
    EXPECT_EQ(window.keys, 1);
    EXPECT_EQ(window.commands, 1);
    EXPECT_EQ(window.closes, 2);
}

// A command that asks a question after its work: the close comes once the
// question is answered and the command has returned, not while the question
// is open.
TEST(WorkWithInputHeldTest, ACloseWaitsForTheQuestionThatFollowsTheWork)
{
    CountingFrame window;
    RunHeldUntil([&] { window.frame->Close(); });
    wxDialog question(window.frame, wxID_ANY, "Confirm Action:");
    const quorvel::test::ModalOnPurpose shown(question);
    int closesWhileOpen = -1;
    question.CallAfter([&] {
        // The dialog's loop runs a while: the close put off is not carried
        // out meanwhile.
        wxTimer answer;
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            closesWhileOpen = window.closes;
            question.EndModal(wxID_YES);
        });
        answer.StartOnce(400);
        quorvel::test::RunEventLoopUntil([&] { return !question.IsModal(); });
    });
    question.ShowModal();
    EXPECT_EQ(closesWhileOpen, 0);
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return window.closes == 1; }));
}

TEST(WorkWithInputHeldTest, WhatTheWorkThrowsIsThrownToTheCommand)
{
    EXPECT_THROW(RunWithInputHeld([] { throw std::runtime_error("failed"); }), std::runtime_error);
}
