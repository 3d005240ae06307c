#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include "gui/DialogTesting.h"
#include "gui/editors/IntervalPickerCtrl.h"
#include "gui/editors/TimePickerCtrl.h"

namespace {

// A dialog holding one time picker and one interval picker, counting the
// change events each sends to it.
class PickerHost : public wxDialog {
public:
    PickerHost() : wxDialog(nullptr, wxID_ANY, "Pickers")
    {
        time = new TimePickerCtrl(this, wxID_ANY, wxString(), wxSize(100, -1), wxDefaultDateTime, "TimePickerCtrl");
        interval = new IntervalPickerCtrl(this, wxID_ANY, wxString(), wxSize(80, -1), wxDefaultDateTime,
                                          "IntervalPickerCtrl");
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(time, 0, wxALL, 5);
        sizer->Add(interval, 0, wxALL, 5);
        SetSizerAndFit(sizer);
        Bind(EVT_TIME_PICKER_CHANGED, [this](TimePickerEvent&) { ++timeEvents; });
        Bind(EVT_INTERVAL_PICKER_CHANGED, [this](IntervalPickerEvent&) { ++intervalEvents; });
        Bind(wxEVT_SPINCTRL, [this](wxSpinEvent& event) { spinPositions.push_back(event.GetPosition()); });
    }

    TimePickerCtrl* time;
    IntervalPickerCtrl* interval;
    int timeEvents = 0;
    int intervalEvents = 0;
    std::vector<int> spinPositions;
};

void Type(FieldPickerCtrl* picker, const std::string& keys)
{
    for (const char key : keys) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = key;
        event.SetEventObject(picker->GetTextPart());
        picker->GetTextPart()->ProcessWindowEvent(event);
    }
}

void Press(FieldPickerCtrl* picker, int keyCode)
{
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = keyCode;
    picker->GetTextPart()->ProcessWindowEvent(event);
}

void ClickAt(FieldPickerCtrl* picker, int x)
{
    wxMouseEvent event(wxEVT_LEFT_DOWN);
    event.m_x = x;
    event.m_y = 2;
    event.SetEventObject(picker->GetTextPart());
    picker->GetTextPart()->ProcessWindowEvent(event);
}

std::string Text(FieldPickerCtrl* picker)
{
    return std::string(picker->GetTextPart()->GetValue().utf8_str());
}

class PickerTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        host = new PickerHost;
        host->Show();
    }
    void TearDown() override
    {
        host->Destroy();
        DialogTest::TearDown();
    }
    PickerHost* host = nullptr;
};

}  // namespace

TEST_F(PickerTest, CreatedEmptyShowsNoonAndZeroWithoutEvents)
{
    EXPECT_EQ(Text(host->time), "12:00:00 PM");
    EXPECT_EQ(host->time->GetHour(true), 12);
    EXPECT_EQ(host->time->GetHour(false), 12);
    EXPECT_EQ(host->time->GetMinute(), 0);
    EXPECT_TRUE(host->time->IsPM());
    EXPECT_EQ(Text(host->interval), " 0:00:00 ");
    EXPECT_EQ(host->interval->GetHour(), 0);
    EXPECT_EQ(host->timeEvents, 0);
    EXPECT_EQ(host->intervalEvents, 0);
    // The container reports itself shown and enabled; the parts do the work.
    EXPECT_TRUE(host->time->IsShown());
    EXPECT_TRUE(host->time->IsEnabled());
    EXPECT_TRUE(host->time->GetTextPart()->IsShown());
}

TEST_F(PickerTest, EverySetValueSendsOneEventEvenWhenUnchanged)
{
    const wxDateTime oneFive(wxDateTime::Today() + wxTimeSpan(13, 5, 9));
    host->time->SetValue(oneFive);
    host->time->SetValue(oneFive);
    EXPECT_EQ(host->timeEvents, 2);
    EXPECT_EQ(Text(host->time), " 1:05:09 PM");
    host->interval->SetValue(wxDateTime::Today() + wxTimeSpan(2, 30, 0));
    EXPECT_EQ(host->intervalEvents, 1);
    EXPECT_EQ(Text(host->interval), " 2:30:00 ");
    // A damaged value shows the default instead of asserting.
    host->time->SetValue(wxDefaultDateTime);
    EXPECT_EQ(Text(host->time), "12:00:00 PM");
}

TEST_F(PickerTest, TypedKeysEditTheCurrentFieldAndKeepItSelected)
{
    host->time->SetValue(wxDateTime::Today() + wxTimeSpan(15, 0, 0));
    Type(host->time, "11");
    EXPECT_EQ(Text(host->time), "11:00:00 AM");
    Press(host->time, WXK_RIGHT);
    Type(host->time, "45");
    EXPECT_EQ(host->time->GetMinute(), 45);
    long from = 0, to = 0;
    host->time->GetTextPart()->GetSelection(&from, &to);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 5);
    Press(host->time, WXK_RIGHT);
    Press(host->time, WXK_RIGHT);
    Type(host->time, "p");
    EXPECT_EQ(Text(host->time), "11:45:00 PM");
    Type(host->time, "xyz");
    EXPECT_EQ(Text(host->time), "11:45:00 PM");
}

TEST_F(PickerTest, SpinStepsTheCurrentFieldAndAnnouncesTheStep)
{
    host->time->SetValue(wxDateTime::Today() + wxTimeSpan(9, 0, 0));
    host->time->SelectField(3);
    EXPECT_EQ(host->time->GetSpinPart()->GetValue(), 1);
    EXPECT_EQ(host->time->GetSpinPart()->GetMax(), 2);
    wxSpinEvent spin(wxEVT_SPIN, host->time->GetSpinPart()->GetId());
    spin.SetPosition(2);
    spin.SetEventObject(host->time->GetSpinPart());
    host->time->GetSpinPart()->ProcessWindowEvent(spin);
    EXPECT_TRUE(host->time->IsPM());
    EXPECT_EQ(host->time->GetHour(true), 21);
    ASSERT_EQ(host->spinPositions.size(), 1u);
    EXPECT_EQ(host->spinPositions[0], 2);
}

TEST_F(PickerTest, AClickSelectsTheFieldUnderIt)
{
    wxTextCtrl* text = host->time->GetTextPart();
    const wxString shown = text->GetValue();
    const int betweenColons = text->GetTextExtent(shown.Left(4)).GetWidth();
    ClickAt(host->time, betweenColons);
    EXPECT_EQ(host->time->GetField(), 1);
    ClickAt(host->time, text->GetTextExtent(shown).GetWidth() + 5);
    EXPECT_EQ(host->time->GetField(), 3);
    ClickAt(host->interval, host->interval->GetTextPart()->GetTextExtent(" 0:00:00 ").GetWidth() + 5);
    EXPECT_EQ(host->interval->GetField(), 0);
}

TEST_F(PickerTest, ShowAndEnableReachTheParts)
{
    EXPECT_TRUE(host->time->Enable(false));
    EXPECT_FALSE(host->time->GetTextPart()->IsEnabled());
    EXPECT_FALSE(host->time->GetSpinPart()->IsEnabled());
    EXPECT_FALSE(host->time->Enable(false));
    EXPECT_TRUE(host->time->Enable(true));
    EXPECT_TRUE(host->time->GetTextPart()->IsEnabled());
    EXPECT_TRUE(host->interval->Show(false));
    EXPECT_FALSE(host->interval->GetTextPart()->IsShown());
    EXPECT_FALSE(host->interval->IsShown());
    EXPECT_TRUE(host->interval->Show(true));
    EXPECT_TRUE(host->interval->GetSpinPart()->IsShown());
}

TEST_F(PickerTest, ThePartsSitSideBySideInsideTheBestSize)
{
    host->Layout();
    const wxRect text = host->time->GetTextPart()->GetRect();
    const wxRect spin = host->time->GetSpinPart()->GetRect();
    EXPECT_EQ(text.GetTop(), spin.GetTop());
    EXPECT_GE(spin.GetLeft(), text.GetRight());
    EXPECT_GE(text.GetHeight(), host->time->GetTextPart()->GetBestSize().GetHeight());
    EXPECT_LE(host->time->GetSpinPart()->GetRect().GetRight(), host->interval->GetTextPart()->GetRect().GetLeft());
}

TEST_F(PickerTest, DestroyingThePickerRemovesItsParts)
{
    const size_t before = host->GetChildren().size();
    delete host->interval;
    host->interval = nullptr;
    EXPECT_EQ(host->GetChildren().size(), before - 3);
}
