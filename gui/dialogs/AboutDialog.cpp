/*
 * Fills the generated About form with the version line and the notice, sizes it to at least its
 * best size, centres it, and sends initial focus and Escape to OK.
 */
#include "gui/dialogs/AboutDialog.h"

#include "core/AppConstants.h"
#include "gui/DialogKeys.h"

namespace {

const char kLegalNotice[] = "© The Quorvel developers. Provided as is, without warranty.";

}  // namespace

AboutDialog::AboutDialog(wxWindow* parent) : AboutDialogBase(parent, wxID_ANY, "About Quorvel")
{
    m_versionText->SetLabel(VersionLine());
    m_legalText->SetLabel(wxString::FromUTF8(kLegalNotice));
    m_aboutPanel->Layout();
    // GTK's fonts and notebook tabs need more room than 562 by 369.
    const wxSize needed = GetBestSize();
    SetMinSize(needed);
    // IncTo only grows the size: a dimension in which the form is already larger than the best
    // size is kept as it is.
    wxSize size = GetSize();
    size.IncTo(needed);
    SetSize(size);
    Layout();
    Centre(wxBOTH);
    FocusWhenShown(*this, m_okButton);
    CloseOnEscape(*this, m_okButton);
}

wxString AboutDialog::VersionLine()
{
    return AppConstants::FullVersionText + " - " + __DATE__;
}

void AboutDialog::OnOk(wxCommandEvent& /*event*/)
{
    EndModal(wxID_OK);
}
