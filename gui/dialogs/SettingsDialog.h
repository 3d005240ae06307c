#pragma once

// The settings dialog: the program-wide settings on the pages General,
// Interface and Logging. "Save" stores every control into the settings
// (keeping the session's autostart entry and the file manager's actions in
// line with their boxes) and ends with wxID_OK; a folder that is not a full
// path, or one chosen here that the program cannot use, is told on its page
// instead, and nothing is stored. "Cancel" and the close box store nothing
// and end with wxID_CANCEL; "Reset" only puts the defaults into the
// controls. The dialog never writes the settings file: its opener applies
// the view settings and saves.

#include "core/ui/SettingsModel.h"
#include "gui/ShownFolderPicker.h"
#include "gui/forms/SettingsDialogBase.h"

class SettingsDialog : public SettingsDialogBase {
public:
    // Pages: 0 General, 1 Interface, 2 Logging.
    explicit SettingsDialog(wxWindow* parent);

    // Shows a page without page-change events; other numbers do nothing.
    void SelectPage(int page);

    // What a Save asks of the system: the effects installed for it (tests
    // install their own), else the program's.
    static SettingsEffects Effects();

protected:
    void OnSave(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;
    void OnReset(wxCommandEvent& event) override;

private:
    void LoadGeneralSettings(const SettingsValues& values);
    void LoadInterfaceSettings(const SettingsValues& values);
    void LoadLoggingSettings(const SettingsValues& values);
    void StoreGeneralSettings(SettingsValues& values) const;
    void StoreInterfaceSettings(SettingsValues& values) const;
    void StoreLoggingSettings(SettingsValues& values) const;
    void ShowValues(const SettingsValues& values);
    SettingsValues ShownValues() const;
    // Shows the first value that Save refuses, on its page, with its
    // message; false when every value can be stored.
    bool TellRefusedValue();

    ShownFolderPicker m_tempFolder;
    ShownFolderPicker m_logsFolder;
    // The values as the dialog opened with them.
    const SettingsValues m_loaded;
};
