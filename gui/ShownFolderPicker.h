#pragma once

// A folder picker with a text field (an ExactFolderPickerCtrl, whose button
// gives the folder picked exactly) that shows its folder readably and gives
// back the folder exactly: the field shows platform::ShownName of the
// folder given or picked with the picker's button, and as long as its text
// is still that, the folder is the exact one; a text the user typed is
// taken as typed (core/ui/ShownPathField.h).

#include <wx/filepicker.h>

#include "core/ui/ShownPathField.h"

class ShownFolderPicker {
public:
    // Follows the picks of `picker`'s button while the picker lives.
    explicit ShownFolderPicker(wxDirPickerCtrl* picker);
    ~ShownFolderPicker();
    ShownFolderPicker(const ShownFolderPicker&) = delete;
    ShownFolderPicker& operator=(const ShownFolderPicker&) = delete;

    void SetPath(const wxString& path);
    // The folder the field names, which need not exist: the picker itself
    // would keep its last valid folder.
    wxString GetPath() const;

private:
    void OnPicked(wxFileDirPickerEvent& event);
    void Show(const wxString& path);

    wxDirPickerCtrl* picker;
    ShownPathField field;
};
