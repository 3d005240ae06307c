// The main window's dock art and tool-bar art.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <wx/aui/aui.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "DialogTesting.h"
#include "app/QuorvelFrame.h"
#include "app/QvDockArt.h"
#include "app/QvToolbarArt.h"
#include "support/EventLoop.h"

namespace {

// Size of most test pictures. Full-coverage checks compare a pixel count against kWidth * kHeight
// = 120 * 40 = 4800.
constexpr int kWidth = 120;
constexpr int kHeight = 40;

// Draws with `draw` on a white picture and returns it.
template <typename Draw>
wxImage Picture(Draw draw, int width = kWidth, int height = kHeight)
{
    wxBitmap bitmap(width, height, 24);
    {
        // The DC lives in its own block so that the bitmap is released from it before
        // ConvertToImage reads it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

// How many pixels of the picture have exactly this colour.
int CountColour(const wxImage& image, const wxColour& colour)
{
    // Only exact matches on all three channels count, so a smoothed edge pixel that is one step
    // off is left out.
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
                ++count;
    return count;
}

// True when every pixel is a shade between the two colours (text drawn
// smoothly over a flat fill), channel by channel.
bool OnlyShadesBetween(const wxImage& image, const wxColour& one, const wxColour& other)
{
    // within accepts its bounds in either order. For example, red 86 against white 255 accepts
    // every value from 86 to 255.
    const auto within = [](int value, int a, int b) { return value >= std::min(a, b) && value <= std::max(a, b); };
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (!within(image.GetRed(x, y), one.Red(), other.Red()) ||
                !within(image.GetGreen(x, y), one.Green(), other.Green()) ||
                !within(image.GetBlue(x, y), one.Blue(), other.Blue()))
                return false;
    return true;
}

// The real main window, with its docking manager and tool bars in reach.
class MainWindow : public QuorvelFrame {
public:
    using AppFrame::m_auiManager;
    using AppFrame::m_backupsToolbar;
    using AppFrame::m_createToolbar;
    using AppFrame::m_manageToolbar;
};

class AppFrameArtTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // A plain frame serves as the window argument that the art's draw calls take in the tests
        // that need no main window.
        frame = new wxFrame(nullptr, wxID_ANY, "Quorvel");
    }
    void TearDown() override
    {
        // Destroy on a top-level window is deferred, so the event loop is drained to finish both
        // deletions before the base class tears down.
        frame->Destroy();
        if (window)
            window->Destroy();
        quorvel::test::DrainEventLoop();
        DialogTest::TearDown();
    }

    // Only the tests that call this build the real main window. TearDown destroys it when window
    // is set.
    MainWindow& MakeMainWindow()
    {
        window = new MainWindow;
        return *window;
    }

    wxFrame* frame = nullptr;
    MainWindow* window = nullptr;
};

}  // namespace

TEST_F(AppFrameArtTest, ToolBarBackgroundIsFlatGreyAlsoAfterTheSystemColoursChange)
{
    const wxColour grey(210, 210, 210);
    QvToolbarArt art;
    // The clone must be a QvToolbarArt as well, so that the third case checks the same drawing and
    // not the base class's.
    std::unique_ptr<wxAuiToolBarArt> clone(art.Clone());
    ASSERT_NE(dynamic_cast<QvToolbarArt*>(clone.get()), nullptr);

    const struct {
        const char* what;
        wxAuiToolBarArt* art;
        bool systemChanged;
    } cases[] = {
        {"new", &art, false},
        {"after a change of the system's colours", &art, true},
        {"a clone", clone.get(), false},
    };
    for (const auto& each : cases) {
        // The second case reuses the art from the first case, so it checks that a system colour
        // update leaves the flat grey in place.
        if (each.systemChanged)
            each.art->UpdateColoursFromSystem();
        const wxImage image =
            Picture([&](wxDC& dc) { each.art->DrawBackground(dc, frame, wxRect(0, 0, kWidth, kHeight)); });
        // Every one of the 4800 pixels must be exactly (210, 210, 210), which leaves no room for a
        // gradient or an edge line.
        EXPECT_EQ(CountColour(image, grey), kWidth * kHeight) << each.what << ": every pixel, no gradient";
    }
}

TEST_F(AppFrameArtTest, ToolBarSeparatorAndGripperTakeTheirShadesFromTheGrey)
{
    QvToolbarArt art;
    art.UpdateColoursFromSystem();
    // The separator is drawn in a 7-pixel-wide strip. Its line must use the grey darkened by
    // ChangeLightness(80) somewhere, so it is derived from the background grey.
    const wxImage separator = Picture([&](wxDC& dc) { art.DrawSeparator(dc, frame, wxRect(0, 0, 7, kHeight)); }, 7);
    EXPECT_GT(CountColour(separator, wxColour(210, 210, 210).ChangeLightness(80)), 0);
    // The gripper must show both darker shades, 40 and 60, of the same grey.
    const wxImage gripper = Picture([&](wxDC& dc) { art.DrawGripper(dc, frame, wxRect(0, 0, 7, kHeight)); }, 7);
    EXPECT_GT(CountColour(gripper, wxColour(210, 210, 210).ChangeLightness(40)), 0);
    EXPECT_GT(CountColour(gripper, wxColour(210, 210, 210).ChangeLightness(60)), 0);
}

TEST_F(AppFrameArtTest, TheMainWindowsToolBarsDrawOnTheFlatGrey)
{
    MainWindow& window = MakeMainWindow();
    // Each bar's art provider comes from the real window, so this checks that the frame installs
    // the flat art on all three tool bars.
    for (wxAuiToolBar* bar : {window.m_createToolbar, window.m_manageToolbar, window.m_backupsToolbar}) {
        wxAuiToolBarArt* art = bar->GetArtProvider();
        const wxImage image = Picture([&](wxDC& dc) { art->DrawBackground(dc, bar, wxRect(0, 0, kWidth, kHeight)); });
        EXPECT_EQ(CountColour(image, wxColour(210, 210, 210)), kWidth * kHeight) << bar->GetName();
    }
}

TEST_F(AppFrameArtTest, DockArtKeepsTheWindowsColoursWhenTheSystemsChange)
{
    const struct {
        int id;
        wxColour colour;
    } chosen[] = {
        {wxAUI_DOCKART_BACKGROUND_COLOUR, wxColour(11, 12, 13)},
        {wxAUI_DOCKART_SASH_COLOUR, wxColour(21, 22, 23)},
        {wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, wxColour(31, 32, 33)},
        {wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, wxColour(41, 42, 43)},
        {wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, wxColour(51, 52, 53)},
        {wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, wxColour(61, 62, 63)},
        {wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, wxColour(71, 72, 73)},
        {wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, wxColour(81, 82, 83)},
        {wxAUI_DOCKART_BORDER_COLOUR, wxColour(91, 92, 93)},
    };
    QvDockArt art;
    for (const auto& each : chosen)
        art.SetColour(each.id, each.colour);
    // The colours are set first and the system update comes after, so the update must not
    // overwrite colours chosen for the window.
    art.UpdateColoursFromSystem();
    // The clone must carry the chosen colours and keep them through its own system update.
    std::unique_ptr<wxAuiDockArt> clone(art.Clone());
    clone->UpdateColoursFromSystem();
    for (const auto& each : chosen) {
        EXPECT_EQ(art.GetColour(each.id), each.colour) << "setting " << each.id;
        EXPECT_EQ(clone->GetColour(each.id), each.colour) << "setting " << each.id << " of a clone";
    }
}

TEST_F(AppFrameArtTest, TheMainWindowsDockArtDrawsCaptionsSashesAndBackgroundInTheWindowsColours)
{
    MainWindow& window = MakeMainWindow();
    wxAuiDockArt* art = window.m_auiManager.GetArtProvider();
    // DrawCaption reads the pane's active flag, so the test toggles that flag on this pane for
    // each case.
    wxAuiPaneInfo& pane = window.m_auiManager.GetPane("Navigation");
    ASSERT_TRUE(pane.IsOk());
    const wxColour grey(183, 183, 183);
    // This is the caption strip without its outer column on each side: (120 - 2) * 17 = 2006
    // pixels.
    const int area = (kWidth - 2) * 17;

    const struct {
        const char* what;
        bool active;
        wxColour caption;
        wxColour text;
    } captions[] = {
        {"the active pane", true, wxColour(86, 190, 170), *wxWHITE},
        {"an inactive pane", false, grey, *wxBLACK},
    };
    for (const auto& each : captions) {
        SCOPED_TRACE(each.what);
        // Setting or clearing the active option decides whether DrawCaption uses the active or the
        // inactive colours.
        pane.SetFlag(wxAuiPaneInfo::optionActive, each.active);
        // Inside its edges, which the toolkit draws as it likes.
        const wxImage image =
            Picture([&](wxDC& dc) { art->DrawCaption(dc, &window, "Navigate", wxRect(0, 0, kWidth, 17), pane); },
                    kWidth, 17)
                .GetSubImage(wxRect(1, 0, kWidth - 2, 17));
        // More than half of the strip must be the caption colour, but not all of it, because the
        // caption's letters in the text colour take some pixels.
        EXPECT_GT(CountColour(image, each.caption), area / 2);
        EXPECT_LT(CountColour(image, each.caption), area) << "the caption's letters";
        // Pixels that are only shades between fill and text are smoothed letters over a flat fill.
        // A gradient toward a third colour would put pixels outside that range.
        EXPECT_TRUE(OnlyShadesBetween(image, each.caption, each.text)) << "a flat caption, without a gradient";
    }

    const wxImage sash = Picture([&](wxDC& dc) { art->DrawSash(dc, &window, wxVERTICAL, wxRect(0, 0, 4, kHeight)); },
                                 4, kHeight);
    // Sash and background must both be the flat grey (183, 183, 183) across every pixel.
    EXPECT_EQ(CountColour(sash, grey), 4 * kHeight);
    const wxImage background = Picture(
        [&](wxDC& dc) { art->DrawBackground(dc, &window, wxHORIZONTAL, wxRect(0, 0, kWidth, kHeight)); });
    EXPECT_EQ(CountColour(background, grey), kWidth * kHeight);
}
