#pragma once

#include <wx/arrstr.h>
#include <wx/dynarray.h>

#include "gui/forms/ImportExportDialogBase.h"

// The picker of the jobs to import from a jobs exchange file or to export
// into one: the titles in their order, none ticked. OK hands the positions
// of the ticked titles (ascending, maybe none) to the opener's array and
// ends with wxID_OK; Cancel, Escape and the close box end with wxID_CANCEL
// and leave the array as it was. Made without a parent window whatever
// `parent` is; `selections` must outlive the dialog.
class ImportExportDialog : public ImportExportDialogBase {
public:
    ImportExportDialog(wxWindow* parent, const wxArrayString& jobTitles, wxArrayInt* selections, bool import);
    ~ImportExportDialog() override;

protected:
    void OnCancel(wxCommandEvent& event) override;
    void OnOK(wxCommandEvent& event) override;

private:
    wxArrayString m_jobTitles;
    wxArrayInt* m_selections;
};
