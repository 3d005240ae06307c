#pragma once

// The toolkit's file and folder dialogs on GTK read the path chosen in GTK's
// file chooser as UTF-8 text: a name that is not UTF-8 comes back as an
// empty path. These dialogs give back the chosen path as the program holds
// names (platform/ExactFileNames.h): read from the chooser as its bytes.
// Every file and folder dialog of the program is one of them.
//
// The chooser also takes a path the user typed that names nothing (GTK
// completes a name that is no text to its readable form, which no file
// has). A dialog whose style says that its folder (wxDD_DIR_MUST_EXIST) or
// file (wxFD_FILE_MUST_EXIST) must exist never ends with such a path: it
// names the path in a message and stays open for another choice or Cancel.

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

// The path chosen in `dialog`, a file or folder dialog of the toolkit, as
// its exact bytes; empty when the chooser holds none, and `toolkitPath`
// where the chooser cannot be asked.
wxString ExactChosenPath(const wxDialog& dialog, const wxString& toolkitPath);

// Where the name of the folder an open dialog starts in is not UTF-8, the
// toolkit hands it to GTK's chooser in a form that names no folder, and the
// chooser lists the nearest folder above it whose name is. This dialog
// gives the chooser its folder by its bytes.
class ExactFileDialog : public wxFileDialog {
public:
    ExactFileDialog(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                    const wxString& defaultFile, const wxString& wildcard, long style,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    const wxString& name = wxFileDialogNameStr);
    void SetDirectory(const wxString& dir) override;
    int ShowModal() override;
    wxString GetPath() const override;
    void EndModal(int code) override;
    // The style without wxFD_FILE_MUST_EXIST, as the toolkit reads it when
    // the user accepts a file: this dialog checks that itself, since the
    // toolkit's own check says no more than "Please choose an existing
    // file.". HasFlag still tells the style whole.
    long GetWindowStyleFlag() const override;

private:
    // The folder to list first; none: the toolkit's choice.
    wxString startFolder;
};

class ExactDirDialog : public wxDirDialog {
public:
    using wxDirDialog::wxDirDialog;
    wxString GetPath() const override;
    void EndModal(int code) override;
};
