#pragma once

// A folder picker with a text field whose button's folder dialog gives back
// the folder chosen exactly, whatever the bytes of its name: the toolkit's
// own button reads the dialog's folder as UTF-8 text, and a name that is
// not UTF-8 comes back empty (gui/ExactPathDialogs.h). ShownFolderPicker
// shows its folder in the field. The dialog's folder must exist only where
// the picker's style says so (wxDIRP_DIR_MUST_EXIST).

#include <functional>

#include <wx/filepicker.h>

class ExactFolderPickerCtrl : public wxDirPickerCtrl {
public:
    // `style` as wxDirPickerCtrl takes it; the picker always has its text
    // field.
    ExactFolderPickerCtrl(wxWindow* parent, const wxString& message, long style);

    // The folder its dialog opens in, asked each time the button is
    // pressed. By default the button's folder, else the home folder
    // (DialogStartFolder).
    void SetStartFolder(std::function<wxString()> startFolder);

protected:
    wxFileDirPickerWidgetBase* CreatePicker(wxWindow* parent, const wxString& path, const wxString& message,
                                            const wxString& wildcard) override;
};
