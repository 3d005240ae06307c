#pragma once

#include <wx/arrstr.h>
#include <wx/dynarray.h>

#include "gui/dialogs/StandInDialog.h"

// The picker of the jobs to import or export; not built yet: it answers
// Cancel and leaves the selections as they are.
class ImportExportDialog : public StandInDialog {
public:
    ImportExportDialog(wxWindow* parent, const wxArrayString& /*titles*/, wxArrayInt* /*selections*/, bool /*import*/)
        : StandInDialog(parent, "Quorvel Job Import/Exporter")
    {
    }
};
