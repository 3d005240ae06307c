// A window kept above all others for the length of a scope.

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "gui/StayOnToper.h"
#include "support/EventLoop.h"

namespace {

// A shown frame that is destroyed at the end of the test.
class Frame {
public:
    // The frame is shown as soon as it is made, so the style changes apply to a visible window.
    explicit Frame(long style)
        : frame(new wxFrame(nullptr, wxID_ANY, "Quorvel", wxDefaultPosition, wxDefaultSize, style))
    {
        frame->Show();
    }
    // The drain runs the deferred destroy, so one case's frame is gone before the next case
    // starts.
    ~Frame()
    {
        frame->Destroy();
        quorvel::test::DrainEventLoop();
    }
    wxFrame* operator->() const { return frame; }
    wxFrame* get() const { return frame; }

private:
    wxFrame* frame;
};

}  // namespace

// The flag is also cleared for a frame that had it before the scope. otherFlags masks it out, to
// check that no other style bit changed.
TEST(StayOnToperTest, TheWindowIsOnTopForTheScopeAndWithoutTheStyleAfterwards)
{
    const struct {
        const char* what;
        long style;
    } cases[] = {
        {"a window without the style", wxDEFAULT_FRAME_STYLE},
        {"a window that had the style before", wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP},
    };
    for (const auto& c : cases) {
        Frame frame(c.style);
        const long otherFlags = frame->GetWindowStyleFlag() & ~wxSTAY_ON_TOP;
        {
            StayOnToper onTop(frame.get());
            EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP)) << c.what;
        }
        EXPECT_FALSE(frame->HasFlag(wxSTAY_ON_TOP)) << c.what;
        EXPECT_EQ(frame->GetWindowStyleFlag(), otherFlags) << c.what << ": no other style changes";
    }
}

// The frame is deleted inside the scope, and a null window is given too. Passing means the
// destructors left both alone without a crash.
TEST(StayOnToperTest, AWindowGoneBeforeTheScopeEndsIsLeftAlone)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Quorvel");
    {
        StayOnToper onTop(frame);
        delete frame;
    }
    StayOnToper none(nullptr);
    SUCCEED();
}
