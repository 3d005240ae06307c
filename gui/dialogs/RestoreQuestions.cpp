#include "gui/dialogs/RestoreQuestions.h"

#include <wx/msgdlg.h>

#include "gui/ExactPathDialogs.h"
#include "platform/ExactFileNames.h"
#include "platform/Folders.h"

wxString RestoreQuestions::ChooseFolder(const wxString& message, bool stayOnTop)
{
    const long style = wxDD_DEFAULT_STYLE | (stayOnTop ? wxSTAY_ON_TOP : 0);
    // In the home folder: without a folder the dialog opens on its list of
    // recent files, where a typed path does not enable its button.
    ExactDirDialog dialog(nullptr, message, platform::WorkingFolder(), style);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

RestorePrompts::Answer RestoreQuestions::Ask(const wxString& message, const wxString& caption)
{
    wxMessageDialog dialog(nullptr, platform::ShownText(message), caption, wxYES_NO | wxCANCEL | wxICON_QUESTION);
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return Answer::Yes;
    case wxID_NO:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}
