/*
 * Declares the interval picker and its change event. The text and spin part classes add nothing to
 * the shared parts except their class names, and the picker itself only supplies the event. The
 * hour, minute and second getters narrow the shared value's fields to unsigned short.
 */
#pragma once

// A duration from 0:00:00 to 23:59:59, edited as hours, minutes and seconds
// (" 2:30:00 "). Every value shown sends an IntervalPickerEvent to the
// parent window; each step of the spin part sends wxEVT_SPINCTRL.

#include "gui/editors/FieldPickerCtrl.h"

class IntervalPickerEvent : public wxEvent {
public:
    explicit IntervalPickerEvent(wxWindow* window = nullptr);
    // Clone lets the toolkit copy the event, as it does when an event is queued.
    wxEvent* Clone() const override { return new IntervalPickerEvent(*this); }

private:
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(IntervalPickerEvent);
};

wxDECLARE_EVENT(EVT_INTERVAL_PICKER_CHANGED, IntervalPickerEvent);

class IntervalPickerCtrl;

class IntervalPickerCtrlText : public FieldPickerText {
public:
    IntervalPickerCtrlText(IntervalPickerCtrl* owner, const wxString& value);
};

class IntervalPickerCtrlButton : public FieldPickerButton {
public:
    explicit IntervalPickerCtrlButton(IntervalPickerCtrl* owner);
};

class IntervalPickerCtrl : public FieldPickerCtrl {
public:
    IntervalPickerCtrl();
    // This constructor calls Create and drops its result, so a failed creation goes unreported.
    // The default constructor followed by Create lets a caller see the failure.
    IntervalPickerCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size, const wxDateTime& dt,
                   const wxString& name);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size, const wxDateTime& dt,
                const wxString& name);

    unsigned short GetHour() const { return static_cast<unsigned short>(GetTime().hour); }
    unsigned short GetMinute() const { return static_cast<unsigned short>(GetTime().minute); }
    unsigned short GetSecond() const { return static_cast<unsigned short>(GetTime().second); }

protected:
    void SendChangeEvent() override;

private:
    wxDECLARE_DYNAMIC_CLASS(IntervalPickerCtrl);
};
