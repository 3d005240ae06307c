#pragma once

#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

// The form of the About box: a notebook with the pages "About" (the logo,
// name, slogan, notice, version and links) and "Credits" (the libraries and
// pictures the program uses, with their licences), and the button "Ok".
// AboutDialog fills in the version, the notice and the home page.
class AboutDialogBase : public wxDialog {
public:
    AboutDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(562, 369),
                    long style = wxDEFAULT_DIALOG_STYLE);
    ~AboutDialogBase() override;

protected:
    wxNotebook* m_notebook;
    wxPanel* m_aboutPanel;
    wxStaticBitmap* m_logoBitmap;
    wxStaticText* m_nameText;
    wxStaticText* m_sloganText;
    wxStaticText* m_legalText;
    wxStaticText* m_versionText;
    // Null where this build has no address for the link.
    wxStaticText* m_webLabel = nullptr;
    wxHyperlinkCtrl* m_homePageLink = nullptr;
    wxStaticText* m_likeLabel = nullptr;
    wxHyperlinkCtrl* m_socialLink = nullptr;
    wxPanel* m_creditsPanel;
    // One link per credited work that has a web address.
    std::vector<wxHyperlinkCtrl*> m_creditLinks;
    wxButton* m_okButton;

    virtual void OnOk(wxCommandEvent& event) { event.Skip(); }

private:
    void BuildAboutPage();
    void BuildCreditsPage();
};
