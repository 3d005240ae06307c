#pragma once

#include <functional>

#include <wx/string.h>

// Reads and writes the program's own XML data files. Every operation is
// static; the settings file is handled here, the job files join it.
class SettingsFileParser {
public:
    SettingsFileParser() = delete;

    // Settings.cfg in the settings folder: the one place the settings are
    // read from and written to.
    static wxString SettingsFilePath();

    // Writes every registered setting, the current layout name and the saved
    // layouts, replacing the file whole and atomically. False when the file
    // could not be written; the previous file is then left as it was.
    static bool SaveSettings();

    // Reads the settings file into the settings store and the saved layouts,
    // then runs the previous version's settings import. A missing file is a
    // first start: the defaults are loaded. A file that cannot be read or
    // parsed is kept aside as "Settings.cfg.damaged-<time>" (never over an
    // earlier one) and the defaults are loaded. In both cases no import runs.
    static void LoadSettings();

    // Takes over the settings of a previous version of the program. There is
    // none on this platform, so it finds nothing.
    static void ImportSettingsFromPreviousVersion();

    // The step that LoadSettings runs last, ImportSettingsFromPreviousVersion
    // unless replaced; returns the step it replaces.
    using ImportStep = std::function<void()>;
    static ImportStep ReplaceSettingsImport(ImportStep step);
};
