// An end of the program asked for by the system while modal dialogs are
// open: the dialogs are cancelled, innermost first, and the main window is
// closed only once they have returned, never under a dialog's loop.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <functional>
#include <memory>
#include <vector>
#include <chrono>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/timer.h>

#include "DialogTesting.h"
#include "app/EndRequest.h"
#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "engine/BackupOperation.h"
#include "engine/OperationTrace.h"
#include "gui/RunningCommand.h"
#include "jobs/Job.h"
#include "support/EventLoop.h"
#include "support/UnexpectedDialogs.h"
#include "support/WaitLimits.h"

namespace {

class EndRequestTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Manager::Instance()->GetConfigManager()->LoadDefaults();
        frame = new QuorvelFrame;
        end.Register();
    }

    void TearDown() override
    {
        end.Unregister();
        if (QuorvelFrame::Live())
            frame->Destroy();
        DialogTest::TearDown();
    }

    QuorvelFrame* frame = nullptr;
    EndRequest end;
};

// Keeps every dialog from being shown, as the user's answer.
class RefuseEveryDialog : public wxModalDialogHook {
protected:
    int Enter(wxDialog*) override { return wxID_CANCEL; }
    void Exit(wxDialog*) override {}
};

// Nested modal loops that are not ended innermost first wait for each other
// for ever, and no call of the toolkit gets the test out of them: once the
// wait limit has passed, the test fails and ends the test program.
class ModalWaitLimit {
public:
    ModalWaitLimit()
    {
        timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            ADD_FAILURE() << "the dialogs' loops were still running after the wait limit";
            std::fflush(nullptr);
            std::_Exit(EXIT_FAILURE);
        });
        timer.StartOnce(static_cast<int>(quorvel::test::EventWaitLimit().count()));
    }

private:
    wxTimer timer;
};

}  // namespace

TEST_F(EndRequestTest, OpenDialogsAreCancelledInnermostFirstAndThenTheWindowCloses)
{
    int outerResult = wxID_NONE;
    int innerResult = wxID_NONE;
    bool frameAliveWhenOuterReturned = false;
    {
        // As a command handler holds its dialog: on its stack, a child of
        // the main window; the inner one opened from the outer one.
        wxDialog outer(frame, wxID_ANY, "Settings");
        wxDialog inner(&outer, wxID_ANY, "Schedule");
        quorvel::test::ModalOnPurpose onPurpose(
            [&](const wxDialog& dialog) { return &dialog == &outer || &dialog == &inner; });
        const ModalWaitLimit limit;
        wxTheApp->CallAfter([&] {
            wxTheApp->CallAfter([&] { end.Request(); });
            innerResult = inner.ShowModal();
        });
        outerResult = outer.ShowModal();
        frameAliveWhenOuterReturned = QuorvelFrame::Live() == frame;
    }
    EXPECT_EQ(innerResult, wxID_CANCEL);
    EXPECT_EQ(outerResult, wxID_CANCEL);
    EXPECT_TRUE(frameAliveWhenOuterReturned) << "the window waits until no dialog's loop runs";
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([] { return QuorvelFrame::Live() == nullptr; }))
        << "the window closes once the dialogs have returned";
}

TEST_F(EndRequestTest, WithoutADialogTheWindowClosesAtOnce)
{
    end.Request();
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([] { return QuorvelFrame::Live() == nullptr; }));
}

TEST_F(EndRequestTest, ADialogAnotherHookKeptFromBeingShownIsNotWaitedFor)
{
    // Asked after the end's own hook, the other one keeps the dialog from
    // being shown: the end's hook sees it entered and never left.
    RefuseEveryDialog refuse;
    end.Unregister();
    refuse.Register();
    end.Register();
    {
        wxDialog refused(frame, wxID_ANY, "Settings");
        EXPECT_EQ(refused.ShowModal(), wxID_CANCEL);
    }
    refuse.Unregister();

    end.Request();
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([] { return QuorvelFrame::Live() == nullptr; }));
}

// The toolkit's message boxes run a loop of the toolkit's, which the
// program cannot end as it ends its own dialogs: each is answered Cancel
// through its response, whatever buttons it has, so that nothing is done
// for a question nobody answered; so is the message box with a box to tick,
// a dialog of wx's own. The window closes once the box has returned.
TEST_F(EndRequestTest, MessageBoxesAreAnsweredCancelAndThenTheWindowCloses)
{
    const struct {
        const char* kind;
        std::function<wxDialog*()> make;
    } boxes[] = {
        {"a question", [&]() -> wxDialog* { return new wxMessageDialog(frame, "Delete it anyway?", "Confirm Action:", wxYES_NO); }},
        {"a question with a box to tick",
         [&]() -> wxDialog* {
             auto* box = new wxRichMessageDialog(frame, "Delete the backup?", "Confirm Action:", wxYES_NO);
             box->ShowCheckBox("Do not ask again");
             return box;
         }},
        {"a message", [&]() -> wxDialog* { return new wxMessageDialog(frame, "Backups are running.", "Quorvel", wxOK); }},
    };
    // Once asked, an end stays asked: each box meets an end of its own.
    end.Unregister();
    for (const auto& each : boxes) {
        SCOPED_TRACE(each.kind);
        if (!QuorvelFrame::Live())
            frame = new QuorvelFrame;
        EndRequest end;
        end.Register();
        int answer = wxID_NONE;
        bool frameAliveWhenItReturned = false;
        {
            const std::unique_ptr<wxDialog> box(each.make());
            const quorvel::test::ModalOnPurpose onPurpose(*box);
            const ModalWaitLimit limit;
            wxTheApp->CallAfter([&] { end.Request(); });
            answer = box->ShowModal();
            frameAliveWhenItReturned = QuorvelFrame::Live() == frame;
        }
        EXPECT_EQ(answer, wxID_CANCEL);
        EXPECT_TRUE(frameAliveWhenItReturned) << "the window waits until the box has returned";
        EXPECT_TRUE(quorvel::test::RunEventLoopUntil([] { return QuorvelFrame::Live() == nullptr; }))
            << "the window closes once the box has returned";
        end.Unregister();
    }
    end.Register();
}

// An end asked for while a command holds the input: the questions the
// command asks from then on are answered Cancel without being shown (an
// unexpected box fails the test), and the window closes once the command
// has returned, not inside it.
TEST_F(EndRequestTest, WhileACommandRunsItsQuestionsAreAnsweredCancelAndTheWindowClosesOnceItHasReturned)
{
    int answer = wxID_NONE;
    bool frameAliveInTheCommand = false;
    bool returned = false;
    wxTheApp->CallAfter([&] {
        const RunningCommand running;
        end.Request();
        // The command's event loop turns (its work with the input held).
        quorvel::test::DrainEventLoop();
        wxMessageDialog question(frame, "Delete it anyway?", "Confirm Action:", wxYES_NO);
        answer = question.ShowModal();
        frameAliveInTheCommand = QuorvelFrame::Live() == frame;
        returned = true;
    });
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return returned; }));
    EXPECT_EQ(answer, wxID_CANCEL);
    EXPECT_TRUE(frameAliveInTheCommand) << "the window closed while the command ran";
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([] { return QuorvelFrame::Live() == nullptr; }))
        << "the window closes once the command has returned";
}

namespace {

// The markers of the operations running, in the program's folder of them.
std::vector<wxString> RunningMarkers()
{
    std::vector<wxString> markers;
    wxDir folder(OperationTrace::MarkersFolder());
    wxString name;
    for (bool more = folder.IsOpened() && folder.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = folder.GetNext(&name))
        markers.push_back(name);
    return markers;
}

// A backup of `title` listed as running, with its marker, as the engine
// lists one while its worker runs.
BackupOperation RunningBackup(const wxString& title, const wxString& source)
{
    Job job;
    job.SetTitle(title);
    job.SetSource(source);
    BackupOperation running("Full Backup", job, true);
    Manager::Instance()->GetBackupEngine()->AddOperation(running);
    return running;
}

}  // namespace

// The session's end is no user's close: running backups are cancelled as the
// user's Cancel cancels them (their markers gone, their end recorded) and the
// window closes without the refusal a user's close meets (an unexpected box
// fails the test). Asked again, and once the window went, it stays asked:
// what is asked from then on is answered Cancel unseen.
TEST_F(EndRequestTest, RunningBackupsAreCancelledAndTheWindowClosesWithoutTheRefusal)
{
    RunningBackup("Photos", PathOf("photos"));
    RunningBackup("Music", PathOf("music"));
    BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
    ASSERT_EQ(engine.GetActiveOperationCount(), 2u);
    ASSERT_EQ(RunningMarkers().size(), 2u);

    end.Request();
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([] { return QuorvelFrame::Live() == nullptr; }))
        << "the window did not close";
    EXPECT_EQ(engine.GetActiveOperationCount(), 0u);
    EXPECT_TRUE(RunningMarkers().empty()) << "an operation cancelled by the end is still marked running";

    end.Request();
    wxMessageDialog later(nullptr, "Delete it anyway?", "Confirm Action:", wxYES_NO);
    EXPECT_EQ(later.ShowModal(), wxID_CANCEL) << "a question after the end was left to the user";
}

// A command that never returns (its work blocked in a read) keeps the window
// from closing under it; once the time limit has passed, the end leaves it
// behind, once however often the end is asked again.
TEST_F(EndRequestTest, ACommandThatNeverReturnsIsLeftBehindAtTheTimeLimit)
{
    end.Unregister();
    int leftBehind = 0;
    bool frameAliveWhenLeft = false;
    EndRequest limited(
        [&] {
            ++leftBehind;
            frameAliveWhenLeft = QuorvelFrame::Live() == frame;
        },
        std::chrono::milliseconds(100));
    limited.Register();
    bool returned = false;
    wxTheApp->CallAfter([&] {
        const RunningCommand blocked;
        limited.Request();
        // The command's loop turns while its work never ends.
        EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return leftBehind > 0; }));
        limited.Request();
        quorvel::test::DrainEventLoop();
        returned = true;
    });
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return returned; }));
    limited.Unregister();
    EXPECT_EQ(leftBehind, 1);
    EXPECT_TRUE(frameAliveWhenLeft) << "the window closed under the command";
    end.Register();
}
