// The pages of the job and schedule editors: each with its picture, and each
// listed where the user sees it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "gui/DialogTesting.h"
#include "gui/ManagedWindows.h"
#include "gui/ResourcePaths.h"
#include "gui/WindowManagerDisplay.h"
#include "gui/dialogs/LogDialog.h"
#include "gui/editors/JobDialog.h"
#include "gui/editors/SchedulesDialog.h"
#include "gui/forms/ListbookPages.h"
#include "support/EventLoop.h"

namespace {

class TestJobDialog : public JobDialog {
public:
    using JobDialog::JobDialog;
    using JobDialogBase::m_cancelButton;
    using JobDialogBase::m_destinationPicker;
    using JobDialogBase::m_listbook;
    using JobDialogBase::m_sourcePicker;
};

class TestSchedulesDialog : public SchedulesDialog {
public:
    using SchedulesDialog::SchedulesDialog;
    using SchedulesDialogBase::m_listbook;
};

std::string PageName(wxListbook* book, size_t page)
{
    return book->GetPageText(page).utf8_string();
}

// Each page's picture, 48 by 48 pixels, or a failure naming the page.
void ExpectEveryPagePictured(wxListbook* book)
{
    ASSERT_GT(book->GetPageCount(), 0u);
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
        const int image = book->GetPageImage(page);
        ASSERT_NE(image, wxNOT_FOUND) << "\"" << PageName(book, page) << "\" has no picture";
        const wxBitmap picture = book->GetImageList()->GetBitmap(image);
        ASSERT_TRUE(picture.IsOk()) << PageName(book, page);
        EXPECT_EQ(picture.GetSize(), wxSize(48, 48)) << PageName(book, page);
    }
}

// Each page's entry lies inside what the list shows, without scrolling.
void ExpectEveryPageListedInSight(wxListbook* book, const std::string& when)
{
    wxListView* list = book->GetListView();
    const wxRect visible(list->GetClientSize());
    ASSERT_EQ(static_cast<size_t>(list->GetItemCount()), book->GetPageCount());
    for (long page = 0; page < list->GetItemCount(); ++page) {
        wxRect entry;
        ASSERT_TRUE(list->GetItemRect(page, entry));
        EXPECT_TRUE(visible.Contains(entry))
            << when << ": \"" << PageName(book, static_cast<size_t>(page)) << "\" is listed at " << entry.y << " to "
            << entry.GetBottom() << ", the list shows 0 to " << visible.GetBottom();
    }
}

// Shows `dialog` at `size` and waits until the display has given it that size.
void ShowAt(wxDialog& dialog, const wxSize& size)
{
    dialog.SetSize(size);
    dialog.Show();
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return dialog.GetSize() == size; }))
        << "asked for " << size.x << "x" << size.y << ", got " << dialog.GetSize().x << "x" << dialog.GetSize().y;
    dialog.Layout();
}

// Points the program at another resource folder while it lives.
class ResourceFolderScope {
public:
    explicit ResourceFolderScope(const wxString& folder)
    {
        const char* current = std::getenv(kResourceFolderVariable);
        if (current)
            previous = current;
        ::setenv(kResourceFolderVariable, folder.utf8_str(), 1);
    }
    ~ResourceFolderScope()
    {
        if (previous)
            ::setenv(kResourceFolderVariable, previous->c_str(), 1);
        else
            ::unsetenv(kResourceFolderVariable);
    }
    ResourceFolderScope(const ResourceFolderScope&) = delete;
    ResourceFolderScope& operator=(const ResourceFolderScope&) = delete;

private:
    std::optional<std::string> previous;
};

// The first page of `book` whose content does not fit in its room, with
// what it needs and what it has; empty when every page fits whole.
std::string PageCutOff(wxListbook* book)
{
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
        wxWindow* shown = book->GetPage(page);
        const wxSize needs = shown->GetSizer()->GetMinSize();
        const wxSize room = shown->GetClientSize();
        if (room.GetWidth() < needs.GetWidth() || room.GetHeight() < needs.GetHeight())
            return "\"" + PageName(book, page) + "\" needs " + std::to_string(needs.x) + "x" +
                   std::to_string(needs.y) + ", has " + std::to_string(room.x) + "x" + std::to_string(room.y);
    }
    return std::string();
}

// A live log window shown and closed, as after an operation: Close hides
// it, and the window manager reports no decorations for a window it no
// longer shows. It is closed once the window manager shows it: one hidden
// between its framing and its mapping stays framed.
void CloseALiveLogWindow()
{
    auto* log = new LogDialog(nullptr, "Docs: Full Backup Creation");
    log->Show();
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil(
        [&] { return quorvel::test::IsFramed(*log) && quorvel::test::IsShownOnDisplay(*log); }));
    log->Close();
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !quorvel::test::IsFramed(*log); }));
    quorvel::test::DrainEventLoop();
    log->Destroy();
}

class EditorPagesTest : public quorvel::test::DialogTest {};

}  // namespace

TEST_F(EditorPagesTest, EveryPageOfBothEditorsHasItsPictureFromTheBuildsResources)
{
    ASSERT_FALSE(ResourceFolder().empty()) << "run through ctest, which names the build's resource folder";
    Job job;
    TestJobDialog jobEditor(nullptr, &job, false);
    EXPECT_EQ(jobEditor.m_listbook->GetPageCount(), 6u);
    ExpectEveryPagePictured(jobEditor.m_listbook);

    Schedule schedule;
    std::vector<Schedule> schedules;
    TestSchedulesDialog scheduleEditor(nullptr, &schedule, false, &schedules);
    EXPECT_EQ(scheduleEditor.m_listbook->GetPageCount(), 4u);
    ExpectEveryPagePictured(scheduleEditor.m_listbook);
}

TEST_F(EditorPagesTest, EveryPageIsListedInSightAtTheEditorsSizeAndAtItsLeast)
{
    ASSERT_FALSE(ResourceFolder().empty()) << "run through ctest, which names the build's resource folder";
    Job job;
    TestJobDialog jobEditor(nullptr, &job, false);
    const wxSize opened = jobEditor.GetSize();
    EXPECT_GE(opened.GetWidth(), 833);
    EXPECT_GE(opened.GetHeight(), 468);
    ASSERT_NO_FATAL_FAILURE(ShowAt(jobEditor, opened));
    ExpectEveryPageListedInSight(jobEditor.m_listbook, "as opened");
    ASSERT_NO_FATAL_FAILURE(ShowAt(jobEditor, jobEditor.GetMinSize()));
    ExpectEveryPageListedInSight(jobEditor.m_listbook, "at the least size");
    jobEditor.Hide();

    Schedule schedule;
    std::vector<Schedule> schedules;
    TestSchedulesDialog scheduleEditor(nullptr, &schedule, false, &schedules);
    ASSERT_NO_FATAL_FAILURE(ShowAt(scheduleEditor, scheduleEditor.GetSize()));
    ExpectEveryPageListedInSight(scheduleEditor.m_listbook, "the schedule editor");
    scheduleEditor.Hide();
}

TEST_F(EditorPagesTest, EveryPageOfTheJobEditorIsWholeInSightAsOpenedAndItsPickersInLine)
{
    Job job;
    TestJobDialog jobEditor(nullptr, &job, false);
    ASSERT_NO_FATAL_FAILURE(ShowAt(jobEditor, jobEditor.GetSize()));
    for (size_t page = 0; page < jobEditor.m_listbook->GetPageCount(); ++page) {
        jobEditor.m_listbook->SetSelection(page);
        wxWindow* shown = jobEditor.m_listbook->GetPage(page);
        const wxSize needs = shown->GetSizer()->GetMinSize();
        EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] {
            const wxSize room = shown->GetClientSize();
            return room.GetWidth() >= needs.GetWidth() && room.GetHeight() >= needs.GetHeight();
        })) << "\"" << PageName(jobEditor.m_listbook, page) << "\" needs " << needs.x << "x" << needs.y << ", shows "
            << shown->GetClientSize().x << "x" << shown->GetClientSize().y;
    }
    // The Locations page's two folder pickers stand in one line.
    const wxRect source = jobEditor.m_sourcePicker->GetScreenRect();
    const wxRect destination = jobEditor.m_destinationPicker->GetScreenRect();
    EXPECT_EQ(source.GetLeft(), destination.GetLeft());
    EXPECT_EQ(source.GetRight(), destination.GetRight());
    jobEditor.Hide();
}

// Under a window manager the toolkit learns the size of a kind of window's
// decorations only as the first such window appears, and takes it for none
// again once the window manager reports none for a window the program hid:
// every opening of the job editor has the same size all the same, and every
// page shows whole, with nothing to scroll.
TEST_F(EditorPagesTest, UnderAWindowManagerEveryOpeningOfTheJobEditorIsAlikeAndShowsEveryPageWhole)
{
    if (quorvel::test::RanUnderWindowManager())
        return;
    const wxString source = PathOf("source");
    ASSERT_TRUE(wxFileName::Mkdir(source + "/skip", 0700, wxPATH_MKDIR_FULL));
    Job newJob;
    Job withFolders;
    withFolders.SetTitle("Docs");
    withFolders.SetSource(source + "/");
    withFolders.SetDestination(PathOf("backups/"));
    // Rows far wider than a page.
    const wxString deep = source + "/" + wxString('d', 200);
    ASSERT_TRUE(wxFileName::Mkdir(deep, 0700, wxPATH_MKDIR_FULL));
    withFolders.AddExcludedFolder(deep + "/");
    withFolders.AddExcludedFile(WriteFile("source/" + wxString('f', 200) + ".tmp", "x"));
    withFolders.AddPreBackupAction("command:notify-send " + wxString('p', 200));
    withFolders.AddPostBackupAction("command:notify-send " + wxString('q', 200));
    Schedule nightly;
    nightly.SetTitle("Nightly " + wxString('n', 100));
    nightly.SetDescription("Every night " + wxString('e', 200));
    withFolders.AddSchedule(nightly);
    Job withoutFolders;
    withoutFolders.SetTitle("Docs");
    const struct {
        const char* name;
        Job* job;
        bool editing;
        bool afterALogWindow;
    } openings[] = {
        {"the first new job", &newJob, false, false},
        {"a job with its folders, after a live log window", &withFolders, true, true},
        {"a job without folders, after a live log window", &withoutFolders, true, true},
        {"a new job, after a live log window", &newJob, false, true},
        {"a new job again", &newJob, false, false},
    };
    std::vector<std::string> sizes;
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.name);
        if (opening.afterALogWindow) {
            ASSERT_NO_FATAL_FAILURE(CloseALiveLogWindow());
        }
        TestJobDialog editor(nullptr, opening.job, opening.editing);
        // The toolkit tells that a window is shown once it is on the screen.
        bool onScreen = false;
        editor.Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
            event.Skip();
            onScreen = event.IsShown();
        });
        quorvel::test::RunModal(editor, [&] {
            const bool whole = quorvel::test::RunEventLoopUntil([&] {
                return onScreen && quorvel::test::IsFramed(editor) && PageCutOff(editor.m_listbook).empty();
            });
            EXPECT_TRUE(whole) << PageCutOff(editor.m_listbook);
            sizes.push_back(std::to_string(editor.GetClientSize().x) + "x" +
                            std::to_string(editor.GetClientSize().y));
            quorvel::test::Press(editor.m_cancelButton);
        });
    }
    EXPECT_EQ(sizes, std::vector<std::string>(std::size(openings), sizes.front()));
}

TEST_F(EditorPagesTest, APagePictureIsAPictureOrADrawingAndAMissingOneLeavesItsPageWithout)
{
    const wxString folder = PathOf("resources");
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/48x48", 0700, wxPATH_MKDIR_FULL));
    const ResourceFolderScope ownPictures(folder);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // Schedules: a picture of another size; Options: a drawing; Locations:
    // both, of which the picture counts; Basics: a damaged drawing.
    ASSERT_TRUE(wxImage(32, 32).SaveFile(folder + "/48x48/Schedules.png", wxBITMAP_TYPE_PNG));
    const std::string drawing =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
        "<rect x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#3465a4\"/></svg>";
    WriteFile("resources/48x48/Options.svg", drawing);
    WriteFile("resources/48x48/Locations.svg", drawing);
    ASSERT_TRUE(wxImage(48, 48).SaveFile(folder + "/48x48/Locations.png", wxBITMAP_TYPE_PNG));
    WriteFile("resources/48x48/Basics.svg", "not a drawing");

    EXPECT_EQ(PagePicturePath("Locations.bmp").ToStdString(), (folder + "/48x48/Locations.png").ToStdString());
    EXPECT_EQ(PagePicturePath("Options.bmp").ToStdString(), (folder + "/48x48/Options.svg").ToStdString());
    EXPECT_TRUE(PagePicturePath("Excludes.bmp").empty());

    StrictModalHook hook(__FILE__, __LINE__, __func__);
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    wxListbook* book = editor.m_listbook;
    const std::vector<bool> pictured = {false, true, false, false, true, true};
    ASSERT_EQ(book->GetPageCount(), pictured.size());
    for (size_t page = 0; page < pictured.size(); ++page) {
        const int image = book->GetPageImage(page);
        EXPECT_EQ(image != wxNOT_FOUND, pictured[page]) << PageName(book, page);
        if (image != wxNOT_FOUND) {
            EXPECT_EQ(book->GetImageList()->GetBitmap(image).GetSize(), wxSize(48, 48)) << PageName(book, page);
        }
    }
    hook.CheckUnmetExpectations();
}
