#include "app/InfoBar.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/ui/InfoBarText.h"

InfoBar::InfoBar(wxWindow* parent, wxWindowID id)
{
    Create(parent, id);
    Bind(wxEVT_SIZE, &InfoBar::OnSize, this);
    if (wxBitmapButton* button = CloseButton())
        button->Bind(wxEVT_BUTTON, &InfoBar::OnCloseButton, this);
}

void InfoBar::ShowMessage(const wxString& msg, int flags)
{
    m_message = msg;
    m_wrappedWidth = -1;
    wxInfoBarGeneric::ShowMessage(InfoBarText::KeepQuotedNamesWhole(msg), flags);
    WrapText();
}

void InfoBar::OnCloseButton(wxCommandEvent& event)
{
    // Hidden with the keyboard on its button, the strip would leave the
    // keyboard nowhere, and the next Tab would start over.
    wxWindow* focused = FindFocus();
    if (focused && (focused == this || IsDescendant(focused))) {
        if (wxWindow* before = ControlBefore())
            before->SetFocus();
    }
    // On to the strip, which hides.
    event.Skip();
}

bool InfoBar::SetBackgroundColour(const wxColour& colour)
{
    // The button keeps the colour the strip had as it was made, the
    // tooltips' dark one, on which its focus cannot be seen.
    if (wxBitmapButton* button = CloseButton())
        button->SetBackgroundColour(colour);
    return wxNavigationEnabled<wxInfoBarGeneric>::SetBackgroundColour(colour);
}

void InfoBar::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (IsShown() && !m_message.empty())
        CallAfter([this] { WrapText(); });
}

void InfoBar::WrapText()
{
    wxStaticText* text = Text();
    if (!text)
        return;
    const int width = TextWidth(*text);
    const auto fits = [text, width](const wxString& name) {
        return width <= 0 || text->GetTextExtent(name).x <= width;
    };
    text->SetLabel(wxControl::EscapeMnemonics(InfoBarText::KeepQuotedNamesWhole(m_message, fits)));
    if (width > 0)
        text->Wrap(width);
    if (width == m_wrappedWidth)
        return;
    m_wrappedWidth = width;
    // The strip's height follows the number of lines.
    UpdateParent();
}

int InfoBar::TextWidth(const wxStaticText& text) const
{
    // The text stands after the icon, the close button at the right edge,
    // each with the default border around it.
    const int border = wxSizerFlags::GetDefaultBorder();
    int right = GetClientSize().GetWidth() - border;
    for (wxWindow* child : GetChildren()) {
        if (child != &text && child->IsShown() && child->GetPosition().x > text.GetPosition().x)
            right -= child->GetSize().GetWidth() + 2 * border;
    }
    return right - text.GetPosition().x;
}

wxStaticText* InfoBar::Text() const
{
    for (wxWindow* child : GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            return text;
    }
    return nullptr;
}

wxBitmapButton* InfoBar::CloseButton() const
{
    for (wxWindow* child : GetChildren()) {
        if (auto* button = dynamic_cast<wxBitmapButton*>(child))
            return button;
    }
    return nullptr;
}

wxWindow* InfoBar::ControlBefore() const
{
    const wxWindowList& siblings = GetParent()->GetChildren();
    wxWindow* before = nullptr;
    for (wxWindow* sibling : siblings) {
        if (sibling == this)
            return before;
        if (sibling->IsShown() && sibling->IsEnabled() && sibling->AcceptsFocusFromKeyboard())
            before = sibling;
    }
    return nullptr;
}
