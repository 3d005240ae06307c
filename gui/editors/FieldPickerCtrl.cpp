#include "gui/editors/FieldPickerCtrl.h"

#include <algorithm>

#include <wx/spinctrl.h>

FieldPickerText::FieldPickerText(FieldPickerCtrl* owner, const wxString& value)
    : wxTextCtrl(owner->GetParent(), wxID_ANY, value, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                 "text"),
      owner(owner)
{
    SetSizeHints(-1, -1);
    Bind(wxEVT_CHAR, &FieldPickerCtrl::OnTextChar, owner);
    for (const wxEventType type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
          wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW,
          wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
        Bind(wxEventTypeTag<wxMouseEvent>(type), &FieldPickerCtrl::OnTextMouse, owner);
    // No context menu of the native entry (it would offer Paste).
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    // The native entry selects all of its text when it takes the focus; the
    // current field is what stays selected.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        ReselectLater();
    });
    // Whatever the native entry edits by itself (a typed character the
    // picker has no use for replaces the selection before the picker is
    // asked, a paste, a drop) is undone: the text always shows the value.
    // Only the picker's own change event announces a change.
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ReselectLater(); });
}

void FieldPickerText::ReselectLater()
{
    CallAfter([this] {
        if (owner)
            owner->ShowTextAgain();
    });
}

FieldPickerText::~FieldPickerText()
{
    if (owner)
        owner->PartDestroyed(this);
}

bool FieldPickerText::ProcessEvent(wxEvent& event)
{
    // A left press reaches the picker's own handlers first, so that code
    // watching the picker sees it; only an unhandled one goes on here.
    if (owner && event.GetEventType() == wxEVT_LEFT_DOWN && owner->GetEventHandler()->ProcessEvent(event))
        return true;
    return wxTextCtrl::ProcessEvent(event);
}

FieldPickerButton::FieldPickerButton(FieldPickerCtrl* owner)
    : wxSpinButton(owner->GetParent(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL, "wxSpinButton"),
      owner(owner)
{
    SetRange(0, 100);
    SetWindowStyle(wxSP_VERTICAL);
    SetSizeHints(-1, -1);
    // Tab goes from the text part to the next control: the arrow keys in the
    // text part do what the spin part does.
    DisableFocusFromKeyboard();
    Bind(wxEVT_SPIN, &FieldPickerCtrl::OnSpin, owner);
}

FieldPickerButton::~FieldPickerButton()
{
    if (owner)
        owner->PartDestroyed(this);
}

FieldPickerCtrl::FieldPickerCtrl(TimeFields::Kind kind) : fields(kind) {}

FieldPickerCtrl::~FieldPickerCtrl()
{
    // The parts are children of the parent window; they go with the picker.
    if (text) {
        text->owner = nullptr;
        delete text;
    }
    if (button) {
        button->owner = nullptr;
        delete button;
    }
}

void FieldPickerCtrl::PartDestroyed(wxWindow* part)
{
    if (part == text)
        text = nullptr;
    if (part == button)
        button = nullptr;
}

bool FieldPickerCtrl::CreateContainer(wxWindow* parent, wxWindowID id, const wxSize&, const wxString& name)
{
    return wxControl::Create(parent, id, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
}

void FieldPickerCtrl::CompleteCreation(FieldPickerText* textPart, FieldPickerButton* buttonPart,
                                       const wxString& givenText, const wxSize& size, const wxDateTime& dt)
{
    text = textPart;
    button = buttonPart;
    TimeOfDay start = fields.DefaultValue();
    wxDateTime parsed;
    wxString::const_iterator end;
    if (dt.IsValid())
        start = TimeOfDay::Of(dt);
    else if (!givenText.empty() && parsed.ParseTime(givenText, &end))
        start = TimeOfDay::Of(parsed);
    fields.SetValue(start);
    SetSpinToField();
    // The parts of a native theme may need more room than the size asked
    // for: the size asked for is the least the picker takes (see
    // DoGetBestSize), so that neither part is cut.
    requestedSize = size;
    SetInitialSize(wxDefaultSize);
    if (givenText.empty())
        text->ChangeValue(fields.Format());
    // The container window only places the parts: natively it stays hidden
    // and disabled (it would take the focus and paint over them), while it
    // reports itself shown and enabled to sizers and callers.
    wxControl::Enable(false);
    wxControl::Show(false);
    m_isEnabled = true;
    m_isShown = true;
}

bool FieldPickerCtrl::Show(bool show)
{
    if (m_isShown == show)
        return false;
    m_isShown = show;
    if (text)
        text->Show(show);
    if (button)
        button->Show(show);
    return true;
}

bool FieldPickerCtrl::Enable(bool enable)
{
    if (m_isEnabled == enable)
        return false;
    m_isEnabled = enable;
    if (text)
        text->Enable(enable);
    if (button)
        button->Enable(enable);
    return true;
}

bool FieldPickerCtrl::Reparent(wxWindowBase* newParent)
{
    if (button) {
        button->Reparent(newParent);
        text->Reparent(newParent);
    }
    return true;
}

wxSize FieldPickerCtrl::DoGetBestSize() const
{
    if (!text || !button)
        return wxControl::DoGetBestSize();
    // Room for the widest text the picker shows, not a default entry's.
    const int textWidth = text->GetSizeFromTextSize(text->GetTextExtent("00:00:00 PM").GetWidth()).GetWidth();
    const wxSize buttonSize = button->GetBestSize();
    const wxSize natural(buttonSize.GetWidth() + 2 + textWidth,
                         std::max(text->GetBestSize().GetHeight(), buttonSize.GetHeight()));
    return wxSize(std::max(natural.GetWidth(), requestedSize.GetWidth()),
                  std::max(natural.GetHeight(), requestedSize.GetHeight()));
}

void FieldPickerCtrl::DoMoveWindow(int x, int y, int width, int height)
{
    wxControl::DoMoveWindow(x, y, width, height);
    if (!text || !button)
        return;
    // The spin part ends at the given width instead of two pixels past it,
    // where it would cover the next control.
    const int textWidth = width - button->GetBestSize().GetWidth() - 2;
    text->SetSize(x, y, textWidth, height, wxSIZE_AUTO);
    button->SetSize(x + textWidth + 2, y, button->GetBestSize().GetWidth(), height, wxSIZE_AUTO);
}

bool FieldPickerCtrl::SelectField(int field)
{
    if (!fields.SelectField(field))
        return false;
    SetSpinToField();
    ShowSelection();
    return true;
}

void FieldPickerCtrl::SetFieldValue(unsigned v)
{
    if (!button)
        return;
    fields.SetFieldValue(v);
    SetSpinToField();
    ShowValue();
}

void FieldPickerCtrl::SetValue(const wxDateTime& dt)
{
    SetTime(dt.IsValid() ? TimeOfDay::Of(dt) : fields.DefaultValue());
}

void FieldPickerCtrl::SetTime(const TimeOfDay& time)
{
    fields.SetValue(time);
    SetSpinToField();
    ShowValue();
}

void FieldPickerCtrl::SetSpinToField()
{
    if (!button)
        return;
    const auto [low, high] = fields.SpinRange();
    button->SetRange(low, high);
    button->SetValue(fields.SpinPosition());
}

void FieldPickerCtrl::ShowValue()
{
    if (!text)
        return;
    // One change event per value shown, whether or not the value changed.
    text->ChangeValue(fields.Format());
    ShowSelection();
    SendChangeEvent();
}

void FieldPickerCtrl::ShowTextAgain()
{
    if (!text)
        return;
    const wxString shown = fields.Format();
    if (text->GetValue() != shown)
        text->ChangeValue(shown);
    ShowSelection();
}

void FieldPickerCtrl::ShowSelection()
{
    if (!text)
        return;
    const auto [from, to] = fields.CurrentSelection();
    text->SetSelection(from, to);
}

void FieldPickerCtrl::OnTextChar(wxKeyEvent& event)
{
    const int field = fields.GetField();
    switch (fields.OnKey(event.GetKeyCode())) {
    case TimeFields::Effect::Value:
        SetSpinToField();
        ShowValue();
        break;
    case TimeFields::Effect::Selection:
        if (fields.GetField() != field)
            SetSpinToField();
        ShowSelection();
        break;
    case TimeFields::Effect::PassOn:
        // The toolkit moves the focus to the next or previous control.
        event.Skip();
        return;
    case TimeFields::Effect::None:
        break;
    }
    // The native entry still handles the typed key after this handler (it
    // may have replaced the selection already, and places its cursor behind
    // the text it would have inserted, which clears the selection): the
    // value and its current field are shown again after it.
    if (text)
        text->ReselectLater();
}

void FieldPickerCtrl::OnTextMouse(wxMouseEvent& event)
{
    // The native entry never sees the mouse: no caret, no drag selection.
    if (event.GetEventType() != wxEVT_LEFT_DOWN || !text)
        return;
    // The entry's own hit test knows where its text begins inside the frame
    // and padding of the theme; only the horizontal place counts.
    long character = 0;
    text->HitTest(wxPoint(event.GetX(), text->GetClientSize().GetHeight() / 2), &character);
    fields.ForgetFirstDigit();
    text->SetFocus();
    SelectField(fields.FieldAtCharacter(text->GetValue(), character));
}

void FieldPickerCtrl::OnSpin(wxSpinEvent& event)
{
    if (text)
        text->SetFocus();
    const int position = event.GetPosition();
    SetFieldValue(static_cast<unsigned>(position));
    wxSpinEvent step(wxEVT_SPINCTRL, GetId());
    step.SetEventObject(this);
    step.SetInt(position);
    GetEventHandler()->ProcessEvent(step);
    event.Skip();
}
