/*
 * Ties the shared field picker to interval values. Create makes the container first, then the
 * interval's own text and spin parts, which the base takes over. Every value the base shows calls
 * SendChangeEvent, which hands the parent an IntervalPickerEvent.
 */
#include "gui/editors/IntervalPickerCtrl.h"

wxIMPLEMENT_DYNAMIC_CLASS(IntervalPickerEvent, wxEvent);
wxIMPLEMENT_DYNAMIC_CLASS(IntervalPickerCtrl, wxControl);
wxDEFINE_EVENT(EVT_INTERVAL_PICKER_CHANGED, IntervalPickerEvent);

// The event id is 0; the window given becomes the event object, which may be null for the
// default-constructed event.
IntervalPickerEvent::IntervalPickerEvent(wxWindow* window) : wxEvent(0, EVT_INTERVAL_PICKER_CHANGED)
{
    SetEventObject(window);
}

IntervalPickerCtrlText::IntervalPickerCtrlText(IntervalPickerCtrl* owner, const wxString& value) : FieldPickerText(owner, value)
{
}

IntervalPickerCtrlButton::IntervalPickerCtrlButton(IntervalPickerCtrl* owner) : FieldPickerButton(owner) {}

IntervalPickerCtrl::IntervalPickerCtrl() : FieldPickerCtrl(TimeFields::Kind::Interval) {}

IntervalPickerCtrl::IntervalPickerCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size,
                               const wxDateTime& dt, const wxString& name)
    : IntervalPickerCtrl()
{
    Create(parent, id, value, size, dt, name);
}

bool IntervalPickerCtrl::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size,
                            const wxDateTime& dt, const wxString& name)
{
    if (!CreateContainer(parent, id, size, name))
        return false;
    CompleteCreation(new IntervalPickerCtrlText(this, value), new IntervalPickerCtrlButton(this), value, size, dt);
    return true;
}

void IntervalPickerCtrl::SendChangeEvent()
{
    wxWindow* parent = GetParent();
    // A picker without a parent sends no change event.
    if (!parent)
        return;
    IntervalPickerEvent changed(parent);
    // The parent's handler processes the event at once, before ShowValue returns; it is not
    // queued.
    parent->GetEventHandler()->ProcessEvent(changed);
}
