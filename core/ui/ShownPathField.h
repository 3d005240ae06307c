#pragma once

// A text field that shows a file or folder path, without the windows. A path
// is held exactly (platform/ExactFileNames.h), but a text field can only
// show text: it shows the path's readable form (platform::ShownName), and
// that text read back is not the path. So the field keeps the exact path
// beside the text it showed: as long as the field's text is still that
// text, the path is the exact one; text the user typed is taken as typed.

#include <wx/string.h>

class ShownPathField {
public:
    // Holds `path`, given by the program or picked with a folder or file
    // dialog (whose paths are exact); returns the text to put in the field.
    wxString Show(const wxString& path);

    // The path that the field's text `text` stands for.
    wxString PathOf(const wxString& text) const;

    // A save dialog's choice when its name field was this field: the folder
    // of `chosen` is exact, its last name is the name field's text.
    wxString PathWithNameOf(const wxString& chosen) const;
    // Whether saving to that choice replaces something the dialog did not
    // ask about: the name left as shown stands for another name than the
    // dialog saw, and something stands at that one.
    bool ReplacesUnasked(const wxString& chosen) const;

private:
    wxString exact;
    wxString shown;
};
