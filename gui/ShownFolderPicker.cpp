#include "gui/ShownFolderPicker.h"

#include <wx/textctrl.h>

ShownFolderPicker::ShownFolderPicker(wxDirPickerCtrl* picker) : picker(picker)
{
    picker->GetPickerCtrl()->Bind(wxEVT_DIRPICKER_CHANGED, &ShownFolderPicker::OnPicked, this);
}

ShownFolderPicker::~ShownFolderPicker()
{
    picker->GetPickerCtrl()->Unbind(wxEVT_DIRPICKER_CHANGED, &ShownFolderPicker::OnPicked, this);
}

// Not passed on: the picker would put the folder into its field as it is,
// which the field cannot show.
void ShownFolderPicker::OnPicked(wxFileDirPickerEvent& event)
{
    Show(event.GetPath());
}

void ShownFolderPicker::SetPath(const wxString& path)
{
    // To the button alone: the picker's own SetPath would hand the path to
    // the field as it is.
    if (auto* button = dynamic_cast<wxFileDirPickerWidgetBase*>(picker->GetPickerCtrl()))
        button->SetPath(path);
    else
        picker->SetPath(path);
    Show(path);
}

wxString ShownFolderPicker::GetPath() const
{
    // The field's text itself: GetTextCtrlValue drops a trailing separator.
    return picker->HasTextCtrl() ? field.PathOf(picker->GetTextCtrl()->GetValue()) : picker->GetPath();
}

void ShownFolderPicker::Show(const wxString& path)
{
    const wxString shown = field.Show(path);
    if (picker->HasTextCtrl())
        picker->GetTextCtrl()->ChangeValue(shown);
}
