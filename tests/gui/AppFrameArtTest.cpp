// The main window's dock art and tool-bar art.

#include <gtest/gtest.h>

#include <memory>

#include <wx/aui/aui.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "DialogTesting.h"
#include "app/QvDockArt.h"
#include "app/QvToolbarArt.h"
#include "support/EventLoop.h"

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 40;

// Draws with `draw` on a white picture and returns it.
template <typename Draw>
wxImage Picture(Draw draw, int width = kWidth, int height = kHeight)
{
    wxBitmap bitmap(width, height, 24);
    {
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
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
                ++count;
    return count;
}

class AppFrameArtTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "Quorvel");
    }
    void TearDown() override
    {
        frame->Destroy();
        quorvel::test::DrainEventLoop();
        DialogTest::TearDown();
    }

    wxFrame* frame = nullptr;
};

}  // namespace

TEST_F(AppFrameArtTest, ToolBarBackgroundIsFlatGreyAlsoAfterTheSystemColoursChange)
{
    const wxColour grey(210, 210, 210);
    QvToolbarArt art;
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
        if (each.systemChanged)
            each.art->UpdateColoursFromSystem();
        const wxImage image =
            Picture([&](wxDC& dc) { each.art->DrawBackground(dc, frame, wxRect(0, 0, kWidth, kHeight)); });
        EXPECT_EQ(CountColour(image, grey), kWidth * kHeight) << each.what << ": every pixel, no gradient";
    }
}

TEST_F(AppFrameArtTest, ToolBarSeparatorAndGripperTakeTheirShadesFromTheGrey)
{
    QvToolbarArt art;
    art.UpdateColoursFromSystem();
    const wxImage separator = Picture([&](wxDC& dc) { art.DrawSeparator(dc, frame, wxRect(0, 0, 7, kHeight)); }, 7);
    EXPECT_GT(CountColour(separator, wxColour(210, 210, 210).ChangeLightness(80)), 0);
    const wxImage gripper = Picture([&](wxDC& dc) { art.DrawGripper(dc, frame, wxRect(0, 0, 7, kHeight)); }, 7);
    EXPECT_GT(CountColour(gripper, wxColour(210, 210, 210).ChangeLightness(40)), 0);
    EXPECT_GT(CountColour(gripper, wxColour(210, 210, 210).ChangeLightness(60)), 0);
}

TEST_F(AppFrameArtTest, ADisabledToolsLabelIsDrawnInTheDisabledGrey)
{
    EXPECT_EQ(DisabledTextColour(), wxColour(153, 153, 153));

    auto* toolbar = new wxAuiToolBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_TEXT);
    auto* art = new QvToolbarArt;
    toolbar->SetArtProvider(art);
    wxBitmap picture(16, 16, 24);
    {
        wxMemoryDC dc(picture);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
    }
    wxAuiToolBarItem* tool = toolbar->AddTool(wxID_ANY, "WWWWWWWW", picture, "tip");
    toolbar->Realize();
    toolbar->EnableTool(tool->GetId(), false);

    const wxImage image = Picture(
        [&](wxDC& dc) {
            dc.SetFont(art->GetFont());
            art->DrawButton(dc, toolbar, *tool, wxRect(0, 0, kWidth, kHeight));
        });
    EXPECT_GT(CountColour(image, DisabledTextColour()), 0) << "the label's pixels";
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
    art.UpdateColoursFromSystem();
    std::unique_ptr<wxAuiDockArt> clone(art.Clone());
    clone->UpdateColoursFromSystem();
    for (const auto& each : chosen) {
        EXPECT_EQ(art.GetColour(each.id), each.colour) << "setting " << each.id;
        EXPECT_EQ(clone->GetColour(each.id), each.colour) << "setting " << each.id << " of a clone";
    }
}

TEST_F(AppFrameArtTest, DockArtDrawsEveryPartOfAPaneOnAManagedFrame)
{
    wxAuiManager manager(frame);
    auto* art = new QvDockArt;
    manager.SetArtProvider(art);
    auto* panel = new wxPanel(frame);
    manager.AddPane(panel, wxAuiPaneInfo().Name("Navigation").Caption("Navigate").Left().PinButton(true)
                               .MaximizeButton(true).Gripper(true));
    frame->Show();
    manager.Update();
    wxAuiPaneInfo& pane = manager.GetPane("Navigation");

    const wxImage image = Picture([&](wxDC& dc) {
        art->DrawBackground(dc, frame, wxHORIZONTAL, wxRect(0, 0, kWidth, kHeight));
        art->DrawSash(dc, frame, wxVERTICAL, wxRect(0, 0, 4, kHeight));
        art->DrawCaption(dc, frame, "A caption far too long for the room it has", wxRect(0, 0, kWidth, 17), pane);
        art->DrawGripper(dc, frame, wxRect(0, 20, 9, 20), pane);
        art->DrawBorder(dc, frame, wxRect(0, 0, kWidth, kHeight), pane);
        for (const int button : {wxAUI_BUTTON_CLOSE, wxAUI_BUTTON_PIN, wxAUI_BUTTON_MAXIMIZE_RESTORE})
            for (const int state : {wxAUI_BUTTON_STATE_NORMAL, wxAUI_BUTTON_STATE_HOVER, wxAUI_BUTTON_STATE_PRESSED})
                art->DrawPaneButton(dc, frame, button, state, wxRect(100, 2, 14, 14), pane);
    });
    EXPECT_LT(CountColour(image, *wxWHITE), kWidth * kHeight) << "something was drawn";
    manager.UnInit();
}
