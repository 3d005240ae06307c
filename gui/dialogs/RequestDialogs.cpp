#include "gui/dialogs/RequestDialogs.h"

#include <wx/arrstr.h>
#include <wx/choicdlg.h>
#include <wx/msgdlg.h>

#include "core/Paths.h"
#include "core/ui/ChosenPaths.h"
#include "core/ui/ShownPathField.h"
#include "gui/ExactPathDialogs.h"
#include "platform/ExactFileNames.h"

namespace {

// Asks before a file at `path` is replaced.
bool ConfirmReplacing(const wxString& path)
{
    wxMessageDialog question(
        nullptr,
        platform::ShownText(wxString::Format("A file named \"%s\" already exists. Do you want to replace it?", path)),
        "Quorvel", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    return question.ShowModal() == wxID_YES;
}

}  // namespace

void RequestDialogs::ShowMessage(const wxString& text, const wxString& caption, Icon icon)
{
    const long iconStyle = icon == Icon::Error ? wxICON_ERROR : wxICON_INFORMATION;
    wxMessageDialog dialog(nullptr, platform::ShownText(text), caption, wxOK | wxCENTRE | iconStyle);
    dialog.ShowModal();
}

bool RequestDialogs::AskYesNo(const wxString& text, const wxString& caption)
{
    wxMessageDialog dialog(nullptr, platform::ShownText(text), caption, wxYES_NO | wxICON_INFORMATION);
    return dialog.ShowModal() == wxID_YES;
}

int RequestDialogs::ChooseOne(const wxString& message, const wxString& caption, const std::vector<wxString>& choices)
{
    wxArrayString shown;
    for (const wxString& choice : choices)
        shown.Add(choice);
    wxSingleChoiceDialog dialog(nullptr, message, caption, shown, nullptr, wxCHOICEDLG_STYLE);
    if (dialog.ShowModal() != wxID_OK)
        return -1;
    return dialog.GetSelection();
}

wxString RequestDialogs::ChooseSaveLocation(const wxString& title, const wxString& filePath, const wxString& filter)
{
    // The name proposed is text the user may change: a name that is no text
    // can only be proposed as it is shown, and left so it still means the
    // file's own name. The folder picked is exact.
    ShownPathField proposed;
    // In the file's folder, where it still exists.
    ExactFileDialog dialog(nullptr, platform::ShownText(title), DialogStartFolder({ParentFolder(filePath)}),
                           proposed.Show(LastPathComponent(filePath)), filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    while (dialog.ShowModal() == wxID_OK) {
        // The dialog asked before replacing the file of the name it saw;
        // the file's own name is asked about here.
        const wxString chosen = dialog.GetPath();
        if (!proposed.ReplacesUnasked(chosen) || ConfirmReplacing(proposed.PathWithNameOf(chosen)))
            return proposed.PathWithNameOf(chosen);
    }
    return wxString();
}
