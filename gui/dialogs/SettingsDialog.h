#pragma once

#include "gui/dialogs/StandInDialog.h"

// The settings dialog; not built yet: it stores nothing and answers Cancel.
class SettingsDialog : public StandInDialog {
public:
    explicit SettingsDialog(wxWindow* parent) : StandInDialog(parent, "Settings") {}
};
