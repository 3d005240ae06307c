#include "app/InfoBar.h"

#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/ui/ColourContrast.h"
#include "core/ui/InfoBarText.h"

namespace {

// The width of the focus ring, in pixels: a 1-pixel line of any colour is
// easily missed.
constexpr int kFocusRingWidth = 2;

ColourContrast::Rgb RgbOf(const wxColour& colour)
{
    return {colour.Red(), colour.Green(), colour.Blue()};
}

}  // namespace

InfoBar::InfoBar(wxWindow* parent, wxWindowID id)
{
    Create(parent, id);
    Bind(wxEVT_SIZE, &InfoBar::OnSize, this);
    Bind(wxEVT_PAINT, &InfoBar::OnPaint, this);
    if (wxBitmapButton* button = CloseButton()) {
        button->Bind(wxEVT_BUTTON, &InfoBar::OnCloseButton, this);
        button->Bind(wxEVT_SET_FOCUS, &InfoBar::OnCloseButtonFocus, this);
        button->Bind(wxEVT_KILL_FOCUS, &InfoBar::OnCloseButtonFocus, this);
    }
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

void InfoBar::OnCloseButtonFocus(wxFocusEvent& event)
{
    event.Skip();
    // Drawn, or wiped, once the focus has moved.
    Refresh();
}

void InfoBar::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    DrawFocusRing(dc);
}

void InfoBar::DrawFocusRing(wxDC& dc) const
{
    const wxBitmapButton* button = CloseButton();
    if (!button || !button->IsShown() || FindFocus() != button)
        return;
    // The strip's text colour when it stands out from the strip, otherwise
    // black or white; drawn just outside the button, in the strip's border
    // around it, as four bands that leave the button as it is.
    const ColourContrast::Rgb ring =
        ColourContrast::MarkColourOn(RgbOf(GetBackgroundColour()), RgbOf(GetForegroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(ring.red, ring.green, ring.blue)));
    const wxRect inside = button->GetRect();
    const wxRect outside = wxRect(inside).Inflate(kFocusRingWidth);
    dc.DrawRectangle(outside.x, outside.y, outside.width, kFocusRingWidth);
    dc.DrawRectangle(outside.x, inside.GetBottom() + 1, outside.width, kFocusRingWidth);
    dc.DrawRectangle(outside.x, inside.y, kFocusRingWidth, inside.height);
    dc.DrawRectangle(inside.GetRight() + 1, inside.y, kFocusRingWidth, inside.height);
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
