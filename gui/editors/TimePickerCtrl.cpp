/*
 * Implements a 12-hour time picker on the shared field picker. Create builds the container window
 * and then hands the text and button parts to the base. The getters read the time the base holds,
 * and the change hook reports to the parent window.
 */
#include "gui/editors/TimePickerCtrl.h"

wxIMPLEMENT_DYNAMIC_CLASS(TimePickerEvent, wxEvent);
wxIMPLEMENT_DYNAMIC_CLASS(TimePickerCtrl, wxControl);
wxDEFINE_EVENT(EVT_TIME_PICKER_CHANGED, TimePickerEvent);

TimePickerEvent::TimePickerEvent(wxWindow* window) : wxEvent(0, EVT_TIME_PICKER_CHANGED)
{
    SetEventObject(window);
}

TimePickerCtrlText::TimePickerCtrlText(TimePickerCtrl* owner, const wxString& value) : FieldPickerText(owner, value)
{
}

TimePickerCtrlButton::TimePickerCtrlButton(TimePickerCtrl* owner) : FieldPickerButton(owner) {}

TimePickerCtrl::TimePickerCtrl() : FieldPickerCtrl(TimeFields::Kind::TimeOfDay12h) {}

TimePickerCtrl::TimePickerCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size,
                               const wxDateTime& dt, const wxString& name)
    : TimePickerCtrl()
{
    Create(parent, id, value, size, dt, name);
}

bool TimePickerCtrl::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size,
                            const wxDateTime& dt, const wxString& name)
{
    if (!CreateContainer(parent, id, size, name))
        return false;
    CompleteCreation(new TimePickerCtrlText(this, value), new TimePickerCtrlButton(this), value, size, dt);
    return true;
}

unsigned short TimePickerCtrl::GetHour(bool twentyFourHour) const
{
    const int hour = GetTime().hour;
    if (twentyFourHour)
        return static_cast<unsigned short>(hour);
    // Turns the stored 0 to 23 hour into 1 to 12: 0 gives 12, 12 gives 12, 15 gives 3.
    return static_cast<unsigned short>(hour % 12 == 0 ? 12 : hour % 12);
}

void TimePickerCtrl::SendChangeEvent()
{
    wxWindow* parent = GetParent();
    // Without a parent there is no handler to report to, so the change is dropped.
    if (!parent)
        return;
    TimePickerEvent changed(parent);
    // The event is processed at once on the parent's handler, not queued.
    parent->GetEventHandler()->ProcessEvent(changed);
}
