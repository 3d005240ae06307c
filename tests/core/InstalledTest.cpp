/*
 * Exercises Installed<T>, a handle that makes an object the current implementation of interface T
 * for as long as the handle holds it, and the static front-ends that answer through whatever is
 * current. Installations stack: a new handle shadows the current one, and removing a handle brings
 * back the latest one still held, even when handles go out of order. Moving a handle carries its
 * installation along. A moved-from or default-built handle owns nothing. With nothing installed,
 * the front-ends give a cancel or empty answer, and the clock gives the system time.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <wx/datetime.h>

#include "core/InterfaceManager.h"
#include "core/ui/Clock.h"
#include "core/ui/Installed.h"
#include "core/ui/JobEditor.h"
#include "core/ui/RestorePrompts.h"
#include "core/ui/UserMessages.h"
#include "jobs/Job.h"

namespace {

// An interface of the tests' own, so that no program code reacts to it.
class Greeter {
public:
    virtual wxString Name() const = 0;

protected:
    // The protected non-virtual destructor means that code holding only a Greeter pointer cannot
    // delete it. The NamedGreeter objects live on each test's stack.
    ~Greeter() = default;
};

class NamedGreeter : public Greeter {
public:
    explicit NamedGreeter(const char* name) : name(name) {}
    wxString Name() const override { return name; }

private:
    wxString name;
};

// Reads whichever Greeter is current, or "none" when Current gives null, so each expectation names
// the installed object.
wxString CurrentName()
{
    const Greeter* greeter = Installed<Greeter>::Current();
    return greeter ? greeter->Name() : wxString("none");
}

}  // namespace

TEST(InstalledTest, NestedInstallationsPutThePreviousOneBackWhenTheyGo)
{
    // Holds only if no earlier test in the process left a Greeter installed.
    EXPECT_EQ(CurrentName(), "none");
    NamedGreeter first("first");
    NamedGreeter second("second");
    {
        Installed<Greeter> outer(first);
        EXPECT_EQ(CurrentName(), "first");
        {
            Installed<Greeter> inner(second);
            EXPECT_EQ(CurrentName(), "second");
        }
        EXPECT_EQ(CurrentName(), "first");
    }
    EXPECT_EQ(CurrentName(), "none");
}

TEST(InstalledTest, AHandleThatGoesOutOfOrderTakesAwayOnlyItsOwnInstallation)
{
    NamedGreeter first("first");
    NamedGreeter second("second");
    // Handles 0 and 2 install the same implementation.
    const struct {
        // Indices into the handles array, uninstalled in this order.
        std::vector<int> removalOrder;
        // The name expected to be current after each removal.
        std::vector<const char*> currentAfterEach;
    } cases[] = {
        {{2, 1, 0}, {"second", "first", "none"}},
        {{0, 1, 2}, {"first", "first", "none"}},
        {{1, 0, 2}, {"first", "first", "none"}},
        {{0, 2, 1}, {"first", "second", "none"}},
    };
    // Handles stack in array order, so handle 2 (first) is on top. Removal goes by handle, not by
    // object. In {0, 2, 1}, removing handle 0 leaves handle 2's first on top. Removing handle 2
    // then uncovers handle 1's second, and removing handle 1 leaves none.
    for (const auto& each : cases) {
        SCOPED_TRACE(::testing::PrintToString(each.removalOrder));
        Installed<Greeter> handles[] = {Installed<Greeter>(first), Installed<Greeter>(second),
                                        Installed<Greeter>(first)};
        for (size_t step = 0; step < each.removalOrder.size(); ++step) {
            handles[each.removalOrder[step]].Uninstall();
            EXPECT_EQ(CurrentName(), each.currentAfterEach[step]) << "after step " << step;
        }
    }
}

TEST(InstalledTest, AMovedHandleCarriesItsInstallationAndAnEmptyOneInstallsNothing)
{
    NamedGreeter first("first");
    NamedGreeter second("second");

    Installed<Greeter> empty;
    EXPECT_FALSE(empty.IsInstalled());
    EXPECT_EQ(CurrentName(), "none");

    Installed<Greeter> original(first);
    // The move leaves the original reporting nothing installed, and its Uninstall then has no
    // effect on first.
    Installed<Greeter> moved(std::move(original));
    EXPECT_FALSE(original.IsInstalled());
    original.Uninstall();
    EXPECT_EQ(CurrentName(), "first") << "the moved-from handle no longer owns it";

    // Assigning a new installation takes the held one away.
    moved = Installed<Greeter>(second);
    EXPECT_TRUE(moved.IsInstalled());
    EXPECT_EQ(CurrentName(), "second");
    moved.Uninstall();
    // A second Uninstall on the same handle does nothing.
    moved.Uninstall();
    EXPECT_EQ(CurrentName(), "none");

    std::vector<Installed<Greeter>> kept;
    kept.emplace_back(first);
    kept.emplace_back(second);
    // The reserve reallocates and moves both handles, yet second stays current: a move keeps the
    // installation where it stands in the stack.
    kept.reserve(100);  // the handles move; the installations stay
    EXPECT_EQ(CurrentName(), "second");
    // Erasing the last element destroys second's handle, and first becomes current again.
    kept.erase(kept.begin() + 1);
    EXPECT_EQ(CurrentName(), "first");
}

// With nothing installed, each front-end still answers. The folder prompt gives an empty path, the
// question gives Cancel, and the editor reports no edit and leaves the title as it was. The error
// message is dropped quietly.
TEST(InstalledTest, WithNothingInstalledTheInterfacesAnswerCancelledOrFallBack)
{
    EXPECT_EQ(RestorePrompts::ChooseFolderWithCurrent("Select a destination for the restore:", false),
              wxString());
    EXPECT_EQ(RestorePrompts::AskWithCurrent("Overwrite all files?", "Overwrite warning:"),
              RestorePrompts::Answer::Cancel);

    Job job;
    job.SetTitle("Nightly");
    EXPECT_FALSE(JobEditor::EditWithCurrent(job, true, 0));
    EXPECT_EQ(job.GetTitle(), "Nightly");

    UserMessages::Error("goes nowhere");

    // Bracketing the clock read between two Now calls shows it reads the system time, without
    // assuming an exact instant.
    const wxDateTime before = wxDateTime::Now();
    const wxDateTime now = Clock::CurrentTime();
    const wxDateTime after = wxDateTime::Now();
    EXPECT_TRUE(now.IsBetween(before, after)) << "the system's time";

    InterfaceManager::Instance();
    // Even after Instance is called, with no main window or tray icon installed, both accessors
    // give null.
    EXPECT_EQ(InterfaceManager::MainFrame(), nullptr);
    EXPECT_EQ(InterfaceManager::TaskBarIcon(), nullptr);
}

TEST(InstalledTest, TheInterfacesAnswerThroughWhatIsInstalled)
{
    // Local structs override only what each front-end call needs.
    struct Prompts : RestorePrompts {
        wxString ChooseFolder(const wxString&, bool) override { return "/chosen"; }
        Answer Ask(const wxString&, const wxString&) override { return Answer::No; }
    } prompts;
    struct Editor : JobEditor {
        bool Edit(Job& job, bool, int, const SaveStep&) override
        {
            job.SetTitle("Edited");
            return true;
        }
    } editor;
    struct Messages : UserMessages {
        void ShowError(const wxString& text, const wxString&) override { shown.push_back(text); }
        std::vector<wxString> shown;
    } messages;
    // FixedClock gives back the time it was built with, so CurrentTime can be compared exactly.
    FixedClock clock(wxDateTime(8, wxDateTime::Jan, 2020, 9, 58, 30));

    // These handles route every front-end to the local objects until the test ends.
    Installed<RestorePrompts> promptsInstalled(prompts);
    Installed<JobEditor> editorInstalled(editor);
    Installed<UserMessages> messagesInstalled(messages);
    Installed<Clock> clockInstalled(clock);

    EXPECT_EQ(RestorePrompts::ChooseFolderWithCurrent("Select a destination for the restore:", false), "/chosen");
    EXPECT_EQ(RestorePrompts::AskWithCurrent("Overwrite all files?", "Overwrite warning:"),
              RestorePrompts::Answer::No);
    Job job;
    EXPECT_TRUE(JobEditor::EditWithCurrent(job, false, 0));
    EXPECT_EQ(job.GetTitle(), "Edited");
    UserMessages::Error("shown");
    EXPECT_EQ(messages.shown, std::vector<wxString>{"shown"});
    EXPECT_EQ(Clock::CurrentTime(), wxDateTime(8, wxDateTime::Jan, 2020, 9, 58, 30));
}
