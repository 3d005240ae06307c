#pragma once

#include "gui/dialogs/StandInDialog.h"

// The chooser of the job list's visible columns; not built yet: it writes
// no setting and answers Cancel.
class ColumnSettingsDialog : public StandInDialog {
public:
    explicit ColumnSettingsDialog(wxWindow* parent) : StandInDialog(parent, "Column Settings") {}
};
