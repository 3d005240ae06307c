#pragma once

// A time of day on the 12-hour clock, edited as hours, minutes, seconds and
// AM/PM (" 9:05:00 AM"). Every value shown sends a TimePickerEvent to the
// parent window; each step of the spin part sends wxEVT_SPINCTRL.

#include "gui/editors/FieldPickerCtrl.h"

class TimePickerEvent : public wxEvent {
public:
    explicit TimePickerEvent(wxWindow* window = nullptr);
    wxEvent* Clone() const override { return new TimePickerEvent(*this); }

private:
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(TimePickerEvent);
};

wxDECLARE_EVENT(EVT_TIME_PICKER_CHANGED, TimePickerEvent);

class TimePickerCtrl;

class TimePickerCtrlText : public FieldPickerText {
public:
    TimePickerCtrlText(TimePickerCtrl* owner, const wxString& value);
};

class TimePickerCtrlButton : public FieldPickerButton {
public:
    explicit TimePickerCtrlButton(TimePickerCtrl* owner);
};

class TimePickerCtrl : public FieldPickerCtrl {
public:
    TimePickerCtrl();
    TimePickerCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size, const wxDateTime& dt,
                   const wxString& name);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size, const wxDateTime& dt,
                const wxString& name);

    // With `twentyFourHour` 0 to 23, else 1 to 12.
    unsigned short GetHour(bool twentyFourHour) const;
    unsigned short GetMinute() const { return static_cast<unsigned short>(GetTime().minute); }
    unsigned short GetSecond() const { return static_cast<unsigned short>(GetTime().second); }
    bool IsPM() const { return GetTime().hour >= 12; }

protected:
    void SendChangeEvent() override;

private:
    wxDECLARE_DYNAMIC_CLASS(TimePickerCtrl);
};
