// The info bar's close button with the keyboard on it, as the display shows
// it: a solid ring around the button that stands out from the bar by the
// 3:1 a mark needs, all round, only while the button has the keyboard.

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/infobar.h>

#include "DisplayKeyboard.h"
#include "FrameCommandsTest.h"
#include "PopupFrame.h"
#include "ScreenPixels.h"
#include "WindowCommands.h"
#include "core/ui/ColourContrast.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"

using quorvel::test::RunEventLoopUntil;

namespace {

// The ring's width: a line of one pixel is easily missed.
constexpr int kRingWidth = 2;

ColourContrast::Rgb RgbOf(const wxColour& colour)
{
    return {colour.Red(), colour.Green(), colour.Blue()};
}

// The pixels of the band around the close button where its ring goes, and
// how many of them stand out from the bar.
struct Band {
    int pixels = 0;
    int standingOut = 0;
};

class InfoBarFocusRingKeyboard : public quorvel::test::FrameCommandsTest<quorvel::test::PopupFrame> {
protected:
    void SetUp() override
    {
        FrameCommandsTest::SetUp();
        List("Docs");
        frame->Show();
        ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*frame));
        frame->ShowInfoMessage("Full backup of \"Docs\" completed.", wxICON_INFORMATION);
        bar = quorvel::test::FindChild<wxInfoBarGeneric>(frame);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(RunEventLoopUntil([&] { return bar->IsShown(); }));
        closeButton = quorvel::test::FindChild<wxBitmapButton>(bar);
        ASSERT_NE(closeButton, nullptr);
        quorvel::test::Focus(frame->m_jobsList);
    }

    // The band of the ring's width just outside the button, as the display
    // shows it.
    Band RingBand() const
    {
        const wxRect inside(closeButton->GetScreenPosition(), closeButton->GetSize());
        const wxRect outside = wxRect(inside).Inflate(kRingWidth);
        const wxImage picture = quorvel::test::ScreenImage(outside);
        const ColourContrast::Rgb barColour = RgbOf(bar->GetBackgroundColour());
        Band band;
        if (!picture.IsOk())
            return band;
        for (int y = 0; y < picture.GetHeight(); ++y) {
            for (int x = 0; x < picture.GetWidth(); ++x) {
                if (inside.Contains(outside.GetPosition() + wxPoint(x, y)))
                    continue;
                ++band.pixels;
                const ColourContrast::Rgb shown{picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)};
                band.standingOut += ColourContrast::Ratio(shown, barColour) >= ColourContrast::kLeastForMarks;
            }
        }
        return band;
    }

    // Waits until the band's pixels that stand out are `standingOut` of
    // them: "none" or "all".
    void ExpectRing(bool all)
    {
        Band band;
        EXPECT_TRUE(RunEventLoopUntil([&] {
            band = RingBand();
            return band.pixels > 0 && band.standingOut == (all ? band.pixels : 0);
        })) << band.standingOut << " of the " << band.pixels << " pixels around the button stand out from the bar";
    }

    wxInfoBarGeneric* bar = nullptr;
    wxBitmapButton* closeButton = nullptr;
};

}  // namespace

// Tab brings the keyboard to the button from the jobs list, and takes it on
// to the backups list. The ring takes the bar's text colour when that
// stands out from the bar: so the theme's dark grey; a dark theme's white
// text does not reach 3:1 against the bar, and the ring is then black.
TEST_F(InfoBarFocusRingKeyboard, TheCloseButtonWithTheKeyboardHasARingThatStandsOutFromTheBar)
{
    ASSERT_EQ(bar->GetBackgroundColour(), wxColour(86, 190, 170));
    const struct {
        const char* theme;
        wxColour text;
    } themes[] = {
        {"the theme's dark text", bar->GetForegroundColour()},
        {"a dark theme's white text", *wxWHITE},
    };
    // Made once the window is there, as the keys reach it then.
    quorvel::test::DisplayKeyboard keyboard;
    for (const auto& each : themes) {
        SCOPED_TRACE(each.theme);
        bar->SetForegroundColour(each.text);
        quorvel::test::Focus(frame->m_jobsList);
        ExpectRing(false);

        keyboard.Type(WXK_TAB);
        ASSERT_EQ(wxWindow::FindFocus(), closeButton) << quorvel::test::NameOf(wxWindow::FindFocus());
        ExpectRing(true);

        keyboard.Type(WXK_TAB);
        ASSERT_NE(wxWindow::FindFocus(), closeButton);
        ExpectRing(false);
    }
}
