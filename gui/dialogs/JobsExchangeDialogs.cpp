/*
 * Implements the jobs exchange prompts with modal, parentless dialogs. Both file choosers share
 * ChooseFile, which translates the message and returns an empty path on cancel. PickJobs copies
 * the titles into a wxArrayString for ImportExportDialog and copies the ticked positions out only
 * on OK. ShowInformation shows a message box carrying the program's icons.
 */
#include "gui/dialogs/JobsExchangeDialogs.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "gui/Bitmaps.h"
#include "gui/ExactPathDialogs.h"
#include "gui/dialogs/ImportExportDialog.h"
#include "platform/ExactFileNames.h"

namespace {

wxString ChooseFile(const wxString& message, const wxString& fileName, const wxString& wildcard, long style)
{
    ExactFileDialog dialog(nullptr, wxGetTranslation(message), wxEmptyString, fileName, wildcard, style,
                           wxDefaultPosition, wxDefaultSize, wxFileDialogNameStr);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

}  // namespace

wxString JobsExchangeDialogs::ChooseExportFile(const wxString& fileName)
{
    // Export asks before overwriting an existing file and offers the toolkit's default wildcard.
    return ChooseFile("Save Quorvel jobs file", fileName, wxFileSelectorDefaultWildcardStr,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}

wxString JobsExchangeDialogs::ChooseImportFile()
{
    return ChooseFile("Open Quorvel jobs file", wxEmptyString, "Quorvel jobs files (*.quorveljobs)|*.quorveljobs",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

bool JobsExchangeDialogs::PickJobs(const std::vector<wxString>& titles, bool import, std::vector<int>& chosen)
{
    wxArrayString shown;
    for (const wxString& title : titles)
        shown.Add(title);
    wxArrayInt selections;
    ImportExportDialog dialog(nullptr, shown, &selections, import);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // On cancel, `chosen` is left untouched; here it is replaced rather than appended to.
    chosen.assign(selections.begin(), selections.end());
    return true;
}

void JobsExchangeDialogs::ShowInformation(const wxString& text)
{
    wxMessageDialog box(nullptr, platform::ShownText(text), "Quorvel", wxOK | wxICON_INFORMATION);
    box.SetIcons(LoadMainIcon());
    box.ShowModal();
}
