#pragma once

#include "gui/dialogs/StandInDialog.h"

// The About box; not built yet: it answers Cancel.
class AboutDialog : public StandInDialog {
public:
    explicit AboutDialog(wxWindow* parent) : StandInDialog(parent, "About Quorvel") {}
};
