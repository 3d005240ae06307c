#include "app/InfoBar.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/ui/InfoBarText.h"

InfoBar::InfoBar(wxWindow* parent, wxWindowID id) : wxInfoBarGeneric(parent, id)
{
    Bind(wxEVT_SIZE, &InfoBar::OnSize, this);
}

void InfoBar::ShowMessage(const wxString& msg, int flags)
{
    m_message = msg;
    m_wrappedWidth = -1;
    wxInfoBarGeneric::ShowMessage(InfoBarText::KeepQuotedNamesWhole(msg), flags);
    WrapText();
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
