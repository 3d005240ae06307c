#pragma once

// The common body of the time and interval pickers: a text part and a spin
// part, made as children of the control's own parent and laid side by side,
// and a container window that places them and forwards to them. The
// container itself never shows natively; it only reports itself shown and
// enabled so that sizers give it room. One field of the value is current:
// the text shows it selected, the spin part steps it, and keys and clicks in
// the text act on it.

#include <wx/control.h>
#include <wx/datetime.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "core/ui/TimeFields.h"

class FieldPickerCtrl;

// The text part. Every key and every mouse event goes to the owner: the
// text cannot be edited directly.
class FieldPickerText : public wxTextCtrl {
public:
    FieldPickerText(FieldPickerCtrl* owner, const wxString& value);
    ~FieldPickerText() override;
    bool ProcessEvent(wxEvent& event) override;

private:
    friend class FieldPickerCtrl;
    // Shows the value again, with the current field selected, once the
    // events being handled are done with the entry.
    void ReselectLater();

    FieldPickerCtrl* owner;
};

// The spin part: vertical, never wrapping, its range that of the current
// field.
class FieldPickerButton : public wxSpinButton {
public:
    explicit FieldPickerButton(FieldPickerCtrl* owner);
    ~FieldPickerButton() override;

private:
    friend class FieldPickerCtrl;
    FieldPickerCtrl* owner;
};

class FieldPickerCtrl : public wxControl {
public:
    ~FieldPickerCtrl() override;

    // Shows or hides, and enables or disables, the two parts; false when the
    // state was already so.
    bool Show(bool show = true) override;
    bool Enable(bool enable = true) override;
    // Moves the two parts to `newParent`; the container stays.
    bool Reparent(wxWindowBase* newParent) override;

    bool SelectField(int field);
    void SetFieldValue(unsigned v);
    void SetValue(const wxDateTime& dt);

    // The value as plain hours, minutes and seconds.
    TimeOfDay GetTime() const { return fields.GetValue(); }
    void SetTime(const TimeOfDay& time);
    int GetField() const { return fields.GetField(); }

    wxTextCtrl* GetTextPart() const { return text; }
    wxSpinButton* GetSpinPart() const { return button; }

protected:
    explicit FieldPickerCtrl(TimeFields::Kind kind);

    // The steps of two-step creation that both pickers share; the parts
    // come from the derived class so that they carry its class names.
    bool CreateContainer(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& name);
    void CompleteCreation(FieldPickerText* textPart, FieldPickerButton* buttonPart, const wxString& givenText,
                          const wxSize& size, const wxDateTime& dt);
    // Sends the picker's own change event to the parent.
    virtual void SendChangeEvent() = 0;

    wxSize DoGetBestSize() const override;
    void DoMoveWindow(int x, int y, int width, int height) override;

private:
    friend class FieldPickerText;
    friend class FieldPickerButton;

    void ShowValue();
    // Puts back the value's text where the native entry changed it, and
    // selects the current field; announces nothing.
    void ShowTextAgain();
    void ShowSelection();
    void SetSpinToField();
    void OnTextChar(wxKeyEvent& event);
    void OnTextMouse(wxMouseEvent& event);
    void OnSpin(wxSpinEvent& event);
    void PartDestroyed(wxWindow* part);

    TimeFields fields;
    FieldPickerText* text = nullptr;
    FieldPickerButton* button = nullptr;
    wxSize requestedSize = wxDefaultSize;
};
