#pragma once

// Drives the toolkit's file and folder dialogs for real: GTK's file chooser
// in its own dialog, navigated and answered as a user does with the mouse
// (a name that is no text cannot be typed).

#include <functional>
#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/string.h>

#include "support/UnexpectedDialogs.h"

namespace quorvel::test {

class FileChooser {
public:
    explicit FileChooser(wxDialog& dialog) : dialog(dialog) {}

    wxDialog& Dialog() const { return dialog; }
    // The folder it lists, as bytes without a trailing separator; empty
    // while it lists no folder (its recent files).
    std::string Folder() const;
    // The file or folder chosen, as bytes: the one selected, or the folder
    // listed where a folder is chosen; with the name in the name field of
    // a save dialog.
    std::string Chosen() const;
    // The name field's text of a save dialog.
    std::string NameField() const;

    // Lists `folder`, as a double click on it does; true once it is listed.
    bool Open(const wxString& folder);
    // Selects `path` in the list of its folder, as a click on its row does;
    // true once it is chosen.
    bool Select(const wxString& path);
    // Types `text` into the chooser's location field, as Ctrl+L and typing
    // does: it takes the text as it is, also a path of nothing.
    bool TypeLocation(const wxString& text);
    // Presses the dialog's Open, Select or Save button; true once the
    // dialog has ended.
    bool Accept();
    // Presses that button and returns: the dialog ends, or says why not,
    // once the chooser has looked at the file system.
    bool PressAccept();

private:
    wxDialog& dialog;
};

// While it lives, every file and folder dialog of the toolkit that opens
// is shown for real, and `whileShown` runs with its chooser inside its
// loop. A dialog that `whileShown` left open fails the test and is ended
// with wxID_ABORT. A message the chooser shows itself (a name it cannot
// take, a file it would replace) runs a loop of GTK's own, which no test
// can end: it fails the test and is closed.
class ChoosersShownForReal {
public:
    explicit ChoosersShownForReal(std::function<void(FileChooser&)> whileShown);
    ~ChoosersShownForReal();
    ChoosersShownForReal(const ChoosersShownForReal&) = delete;
    ChoosersShownForReal& operator=(const ChoosersShownForReal&) = delete;

    // How many were shown.
    int Shown() const { return state->shown; }

private:
    struct State {
        int shown = 0;
        // The dialog whose turn is queued: a file dialog announces itself
        // twice as it opens.
        const wxDialog* queued = nullptr;
    };
    std::shared_ptr<State> state;
    std::unique_ptr<ModalOnPurpose> allowance;
};

}  // namespace quorvel::test
