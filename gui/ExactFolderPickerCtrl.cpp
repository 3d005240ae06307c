#include "gui/ExactFolderPickerCtrl.h"

#include <utility>

#include <wx/intl.h>

#include "core/ui/ChosenPaths.h"
#include "gui/ExactPathDialogs.h"

namespace {

// The picker's button: with the picker's text field, the toolkit's generic
// button, which opens a folder dialog and takes its folder.
class ExactFolderButton : public wxDirPickerWidget {
public:
    ExactFolderButton(wxWindow* parent, const wxString& path, const wxString& message, long style)
        : wxDirPickerWidget(parent, wxID_ANY, wxGetTranslation(wxDirPickerWidgetLabel), path, message,
                            wxDefaultPosition, wxDefaultSize, style)
    {
    }

    // The toolkit's GTK button asks for a folder that exists whatever the
    // picker's style.
    long GetDialogStyle() const override { return wxGenericDirButton::GetDialogStyle(); }

    wxDialog* CreateDialog() override
    {
        const wxString start = startFolder ? startFolder() : DialogStartFolder({m_path, m_initialDir});
        return new ExactDirDialog(GetDialogParent(), m_message, start, GetDialogStyle());
    }

    // See ExactFolderPickerCtrl::SetStartFolder; none: the default.
    std::function<wxString()> startFolder;

protected:
    void UpdatePathFromDialog(wxDialog* dialog) override { m_path = wxStaticCast(dialog, wxDirDialog)->GetPath(); }
};

}  // namespace

ExactFolderPickerCtrl::ExactFolderPickerCtrl(wxWindow* parent, const wxString& message, long style)
{
    // Without its text field the picker is GTK's own chooser button, which
    // opens no dialog of the toolkit.
    Create(parent, wxID_ANY, wxString(), message, wxDefaultPosition, wxDefaultSize, style | wxDIRP_USE_TEXTCTRL);
}

wxFileDirPickerWidgetBase* ExactFolderPickerCtrl::CreatePicker(wxWindow* parent, const wxString& path,
                                                               const wxString& message, const wxString&)
{
    return new ExactFolderButton(parent, path, message, GetPickerStyle(GetWindowStyle()));
}

void ExactFolderPickerCtrl::SetStartFolder(std::function<wxString()> startFolder)
{
    static_cast<ExactFolderButton*>(GetPickerCtrl())->startFolder = std::move(startFolder);
}
