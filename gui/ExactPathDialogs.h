#pragma once

// The toolkit's file and folder dialogs on GTK read the path chosen in GTK's
// file chooser as UTF-8 text: a name that is not UTF-8 comes back as an
// empty path. These dialogs give back the chosen path as the program holds
// names (platform/ExactFileNames.h): read from the chooser as its bytes.
// Every file and folder dialog of the program is one of them.

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

// The path chosen in `dialog`, a file or folder dialog of the toolkit, as
// its exact bytes; empty when the chooser holds none, and `toolkitPath`
// where the chooser cannot be asked.
wxString ExactChosenPath(const wxDialog& dialog, const wxString& toolkitPath);

class ExactFileDialog : public wxFileDialog {
public:
    using wxFileDialog::wxFileDialog;
    wxString GetPath() const override;
};

class ExactDirDialog : public wxDirDialog {
public:
    using wxDirDialog::wxDirDialog;
    wxString GetPath() const override;
};
