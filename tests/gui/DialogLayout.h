#pragma once

// Checks the layout of a shown dialog (or another window that lays out
// controls): every control that the dialog lays out (its children and those
// of its group boxes) gets at least the room it asks for, lies inside the
// dialog's area, and overlaps no other such control.

#include <gtest/gtest.h>

#include <vector>

#include <wx/dialog.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace quorvel::test {

inline wxString Describe(const wxWindow* window)
{
    return wxString(window->GetClassInfo()->GetClassName()) + " \"" + window->GetLabel() + "\"";
}

// The month and year controls that a calendar makes beside itself belong
// to its place.
inline bool IsPartOfACalendar(const wxWindow* window)
{
    for (const wxWindow* sibling : window->GetParent()->GetChildren()) {
        if (auto* calendar = dynamic_cast<const wxGenericCalendarCtrl*>(sibling)) {
            if (window == calendar->GetMonthControl() || window == calendar->GetYearControl())
                return true;
        }
    }
    return false;
}

inline void CollectLaidOutControls(const wxWindow* parent, std::vector<const wxWindow*>& controls)
{
    for (const wxWindow* child : parent->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel() || IsPartOfACalendar(child))
            continue;
        if (child->IsKindOf(wxCLASSINFO(wxStaticBox)))
            CollectLaidOutControls(child, controls);
        else
            controls.push_back(child);
    }
}

inline void ExpectNothingClippedOrOverlapping(const wxWindow& dialog)
{
    std::vector<const wxWindow*> controls;
    CollectLaidOutControls(&dialog, controls);
    ASSERT_FALSE(controls.empty());
    const wxRect area = dialog.GetClientRect();
    std::vector<wxRect> rects;
    for (const wxWindow* control : controls) {
        // Where a sizer placed the control, or else where it stands: a
        // composite control (the calendar with its month and year controls)
        // spreads its place over its parts.
        wxSizer* sizer = control->GetContainingSizer();
        wxSizerItem* item = sizer ? sizer->GetItem(const_cast<wxWindow*>(control)) : nullptr;
        const wxRect placed = item ? item->GetRect() : control->GetRect();
        const wxRect rect(dialog.ScreenToClient(control->GetParent()->ClientToScreen(placed.GetPosition())),
                          placed.GetSize());
        const wxSize best = control->GetBestSize();
        EXPECT_GE(rect.GetWidth(), best.GetWidth()) << Describe(control) << " is narrower than it needs";
        EXPECT_GE(rect.GetHeight(), best.GetHeight()) << Describe(control) << " is lower than it needs";
        EXPECT_TRUE(area.Contains(rect)) << Describe(control) << " leaves the dialog's area";
        rects.push_back(rect);
    }
    for (size_t one = 0; one < controls.size(); ++one) {
        for (size_t other = one + 1; other < controls.size(); ++other) {
            EXPECT_FALSE(rects[one].Intersects(rects[other]))
                << Describe(controls[one]) << " overlaps " << Describe(controls[other]);
        }
    }
}

}  // namespace quorvel::test
