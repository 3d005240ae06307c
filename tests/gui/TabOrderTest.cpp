// Tab takes the keyboard through every window of the program as the eye
// reads it: down the window, and along a row from left to right, with one
// step from the last control back to the first; Shift+Tab goes the same
// way back. Pressed on the display's keyboard, page by page.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <dlfcn.h>

#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include "DialogTesting.h"
#include "DisplayKeyboard.h"
#include "EveryDialog.h"
#include "PopupFrame.h"
#include "WindowCommands.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "gui/ModalDialogActivation.h"
#include "jobs/JobManager.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"

using quorvel::test::DialogOpening;
using quorvel::test::DisplayKeyboard;
using quorvel::test::NameOf;
using quorvel::test::RunEventLoopUntil;

namespace {

template <class Function>
Function ToolkitFunction(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

// Where the keyboard is: the toolkit's focused widget, and the control of
// the program that holds it. A control made of several widgets (a list and
// its column headers, a choice and its button) holds the keyboard in one of
// them, which the toolkit names but the control does not report as its own.
struct KeyboardPlace {
    void* widget = nullptr;
    wxWindow* control = nullptr;
};

void CollectHandles(wxWindow* window, std::map<void*, wxWindow*>& handles)
{
    handles[window->GetHandle()] = window;
    for (wxWindow* child : window->GetChildren())
        CollectHandles(child, handles);
}

KeyboardPlace WhereTheKeyboardIs(wxTopLevelWindow& window)
{
    using GetFocus = void* (*)(void*);
    using GetParent = void* (*)(void*);
    static const auto getFocus = ToolkitFunction<GetFocus>("gtk_window_get_focus");
    static const auto getParent = ToolkitFunction<GetParent>("gtk_widget_get_parent");
    std::map<void*, wxWindow*> handles;
    CollectHandles(&window, handles);
    KeyboardPlace place;
    place.widget = getFocus(window.GetHandle());
    for (void* widget = place.widget; widget && !place.control; widget = getParent(widget)) {
        const auto found = handles.find(widget);
        if (found != handles.end() && found->second != &window)
            place.control = found->second;
    }
    return place;
}

// Where the control is laid out: its place in the window, or, inside a page
// that scrolls, the page's place and its place on the page as if the page
// were not scrolled (a page scrolls to the control with the keyboard). From
// the window inwards: each step is a window and its rectangle in the one
// before.
std::vector<std::pair<wxWindow*, wxRect>> LaidOut(wxWindow* control, wxWindow* window)
{
    std::vector<std::pair<wxWindow*, wxRect>> steps;
    wxWindow* inner = control;
    for (wxWindow* above = control->GetParent(); above; above = above->GetParent()) {
        auto* scrolled = dynamic_cast<wxScrolledWindow*>(above);
        if (!scrolled && above != window)
            continue;
        wxRect rect = inner->GetScreenRect();
        rect.SetPosition(scrolled ? scrolled->CalcUnscrolledPosition(scrolled->ScreenToClient(rect.GetPosition()))
                                  : window->ScreenToClient(rect.GetPosition()));
        steps.insert(steps.begin(), {inner, rect});
        inner = above;
        if (above == window)
            break;
    }
    return steps;
}

// Before `b` as the eye reads: on the same line further left, else higher;
// where both lie on one scrolling page, by their places on the page.
bool ReadBefore(wxWindow* a, wxWindow* b, wxWindow* window)
{
    const auto placesOfA = LaidOut(a, window);
    const auto placesOfB = LaidOut(b, window);
    size_t step = 0;
    while (step + 1 < placesOfA.size() && step + 1 < placesOfB.size() && placesOfA[step].first == placesOfB[step].first)
        ++step;
    const wxRect& placeOfA = placesOfA[step].second;
    const wxRect& placeOfB = placesOfB[step].second;
    const bool sameLine = placeOfA.GetTop() <= placeOfB.GetBottom() && placeOfB.GetTop() <= placeOfA.GetBottom();
    return sameLine ? placeOfA.GetLeft() < placeOfB.GetLeft() : placeOfA.GetTop() < placeOfB.GetTop();
}

// The controls that Tab (or Shift+Tab) reaches one after another, from the
// one with the keyboard until the keyboard is back there; a control reached
// twice in a row (a list, then its headers) counts once.
std::vector<wxWindow*> GoRound(wxTopLevelWindow& window, DisplayKeyboard& keyboard, int modifiers)
{
    const KeyboardPlace start = WhereTheKeyboardIs(window);
    std::vector<wxWindow*> reached{start.control};
    for (int step = 0; step < 100; ++step) {
        keyboard.Type(WXK_TAB, modifiers);
        const KeyboardPlace place = WhereTheKeyboardIs(window);
        if (place.widget == start.widget)
            return reached;
        if (!place.control) {
            ADD_FAILURE() << "the keyboard left the window";
            return reached;
        }
        if (place.control != reached.back())
            reached.push_back(place.control);
    }
    ADD_FAILURE() << "the keyboard never came back to " << NameOf(start.control);
    return reached;
}

std::string Described(const std::vector<wxWindow*>& controls, wxWindow* window)
{
    std::ostringstream text;
    for (wxWindow* control : controls) {
        text << "\n  " << NameOf(control);
        for (const auto& [laidOut, at] : LaidOut(control, window))
            text << " at " << at.x << "," << at.y << " " << at.width << "x" << at.height;
    }
    return text.str();
}

// Tab and Shift+Tab from the control with the keyboard, once round each way;
// the controls that Tab reached.
std::vector<wxWindow*> ExpectReadingOrder(wxTopLevelWindow& window, const std::string& where)
{
    SCOPED_TRACE(where);
    DisplayKeyboard keyboard;
    const std::vector<wxWindow*> forward = GoRound(window, keyboard, wxMOD_NONE);
    int stepsBack = 0;
    for (size_t i = 0; i < forward.size(); ++i)
        stepsBack += !ReadBefore(forward[i], forward[(i + 1) % forward.size()], &window);
    if (forward.size() > 1) {
        EXPECT_EQ(stepsBack, 1) << "Tab goes" << Described(forward, &window);
    }
    std::vector<wxWindow*> expectedBack{forward.front()};
    expectedBack.insert(expectedBack.end(), forward.rbegin(), forward.rend() - 1);
    EXPECT_EQ(GoRound(window, keyboard, wxMOD_SHIFT), expectedBack) << "Tab goes" << Described(forward, &window);
    return forward;
}

// Each page in turn from the list of pages, or the window from the control
// that takes the keyboard as it opens.
void ExpectReadingOrderOnEveryPage(wxTopLevelWindow& window)
{
    auto* book = quorvel::test::FindChild<wxBookCtrlBase>(&window);
    if (!book) {
        ExpectReadingOrder(window, "the window");
        return;
    }
    wxWindow* pages = book;
    if (auto* listed = quorvel::test::FindChild<wxListView>(book))
        pages = listed;
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
        book->ChangeSelection(page);
        quorvel::test::Focus(pages);
        ExpectReadingOrder(window, "page \"" + book->GetPageText(page).utf8_string() + "\"");
    }
}

class TabOrderKeyboard : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Manager::Instance()->GetConfigManager()->SetString("LogsFolder", Root() + "Logs");
    }
};

}  // namespace

TEST_F(TabOrderKeyboard, TabGoesThroughEveryDialogAsTheEyeReadsAndShiftTabGoesBack)
{
    quorvel::test::SampleDialogContents contents;
    const ModalDialogActivation activation;
    // A dialog opened twice, on another page, is gone through once.
    std::set<std::type_index> goneThrough;
    for (const DialogOpening& opening : contents.EveryOpening()) {
        SCOPED_TRACE(opening.name);
        wxWeakRef<wxDialog> dialog(opening.open());
        if (!goneThrough.insert(typeid(*dialog)).second) {
            dialog->Destroy();
            continue;
        }
        const auto walk = [&] {
            ASSERT_TRUE(RunEventLoopUntil([&] { return dialog->IsActive() && wxWindow::FindFocus(); }));
            ExpectReadingOrderOnEveryPage(*dialog);
        };
        if (opening.escaped) {
            quorvel::test::RunModal(*dialog, [&] {
                walk();
                dialog->EndModal(wxID_CANCEL);
            });
        } else {
            dialog->Show();
            walk();
        }
        if (dialog)
            dialog->Destroy();
        quorvel::test::DrainEventLoop();
    }
}

TEST_F(TabOrderKeyboard, TabGoesThroughTheMainWindowAsTheEyeReadsAndShiftTabGoesBack)
{
    Manager::Instance()->GetConfigManager()->LoadDefaults();
    auto* frame = new quorvel::test::PopupFrame;
    Job job;
    job.SetTitle("Docs");
    job.SetSource(PathOf("source"));
    job.SetDestination(PathOf("backups"));
    ASSERT_TRUE(Manager::Instance()->GetJobManager()->AddJob(job, -1));
    Manager::Instance()->GetJobManager()->AddBackup(job, wxDateTime(1, wxDateTime::Mar, 2016, 9, 0, 0),
                                                    PathOf("backups/a.zip"), "Full");
    frame->Show();
    ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*frame));
    quorvel::test::Focus(frame->m_jobsList);
    // The tool bars take no keys: Tab passes them by.
    const std::vector<wxWindow*> stops = {frame->m_jobsList, frame->m_backupsList,
                                          quorvel::test::FindChild<wxTreeCtrl>(frame)};
    EXPECT_EQ(ExpectReadingOrder(*frame, "the main window"), stops);

    // With a message in the info bar under the jobs list, as after every
    // operation, Tab stops on the bar's close button between the two lists;
    // Space or Enter on it closes the message, and the keyboard goes back to
    // the jobs list.
    auto* bar = quorvel::test::FindChild<wxInfoBarGeneric>(frame);
    ASSERT_NE(bar, nullptr);
    auto* closeButton = quorvel::test::FindChild<wxBitmapButton>(bar);
    const std::vector<wxWindow*> stopsWithMessage = {frame->m_jobsList, closeButton, frame->m_backupsList,
                                                     quorvel::test::FindChild<wxTreeCtrl>(frame)};
    DisplayKeyboard keyboard;
    for (const int key : {WXK_SPACE, WXK_RETURN}) {
        SCOPED_TRACE(key);
        frame->ShowInfoMessage("Full backup of \"Docs\" completed.", wxICON_INFORMATION);
        ASSERT_TRUE(RunEventLoopUntil([&] { return bar->IsShown(); }));
        quorvel::test::Focus(frame->m_jobsList);
        EXPECT_EQ(ExpectReadingOrder(*frame, "the main window with a message"), stopsWithMessage);
        keyboard.Type(WXK_TAB);
        ASSERT_EQ(wxWindow::FindFocus(), closeButton) << NameOf(wxWindow::FindFocus());
        keyboard.Type(key);
        EXPECT_FALSE(bar->IsShown());
        ASSERT_EQ(wxWindow::FindFocus(), frame->m_jobsList) << NameOf(wxWindow::FindFocus());
        EXPECT_EQ(ExpectReadingOrder(*frame, "the main window, the message closed"), stops);
    }
    frame->Destroy();
    quorvel::test::DrainEventLoop();
}
