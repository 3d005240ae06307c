#pragma once

// The dialogs of the jobs exchange commands as the code below the windows
// sees them: the choice of the file to export into or import from, the
// picker of the jobs, and the message that a command completed. The
// program's windows install the real dialogs with
// Installed<JobsExchangePrompts>; tests install answers of their own. With
// none installed every choice counts as cancelled and a message goes
// nowhere. Errors go to the user through UserMessages.
//
// Threads: GUI thread only (the dialogs are modal, without a parent window).

#include <vector>

#include <wx/string.h>

#include "core/ui/Installed.h"

class JobsExchangePrompts {
public:
    // The save dialog "Save Quorvel jobs file" proposing `fileName`, asking
    // before an existing file is replaced. The chosen path, or empty text
    // when cancelled.
    virtual wxString ChooseExportFile(const wxString& fileName) = 0;
    // The open dialog "Open Quorvel jobs file" for an existing
    // ".quorveljobs" file. The chosen path, or empty text when cancelled.
    virtual wxString ChooseImportFile() = 0;
    // The picker listing `titles` in their order, for an import or an
    // export. True when the user confirmed; `chosen` then holds the
    // positions of the ticked titles, ascending (maybe none).
    virtual bool PickJobs(const std::vector<wxString>& titles, bool import, std::vector<int>& chosen) = 0;
    // A message box "Quorvel" with an OK button and the information icon.
    virtual void ShowInformation(const wxString& text) = 0;

    // Through the installed prompts.
    static wxString ChooseExportFileWithCurrent(const wxString& fileName)
    {
        JobsExchangePrompts* prompts = Installed<JobsExchangePrompts>::Current();
        return prompts ? prompts->ChooseExportFile(fileName) : wxString();
    }
    static wxString ChooseImportFileWithCurrent()
    {
        JobsExchangePrompts* prompts = Installed<JobsExchangePrompts>::Current();
        return prompts ? prompts->ChooseImportFile() : wxString();
    }
    static bool PickJobsWithCurrent(const std::vector<wxString>& titles, bool import, std::vector<int>& chosen)
    {
        JobsExchangePrompts* prompts = Installed<JobsExchangePrompts>::Current();
        return prompts && prompts->PickJobs(titles, import, chosen);
    }
    static void ShowInformationWithCurrent(const wxString& text)
    {
        if (JobsExchangePrompts* prompts = Installed<JobsExchangePrompts>::Current())
            prompts->ShowInformation(text);
    }

protected:
    ~JobsExchangePrompts() = default;
};
