/*
 * Reads the path chosen in GTK's file chooser as its exact bytes, and hands the chooser its start
 * folder the same way, through GTK functions looked up at run time. ExactFileDialog keeps its
 * start folder from the constructor and from SetDirectory, and lists it when ShowModal is called.
 * On OK, both dialogs check themselves that a path their style says must exist is there. Where a
 * GTK function is not found or the dialog has no handle, the toolkit's own path and start folder
 * stand.
 */
#include "gui/ExactPathDialogs.h"

#include <wx/msgdlg.h>

#include "core/ui/ChosenPaths.h"
#include "gui/Bitmaps.h"
#include "gui/GtkFunction.h"
#include "platform/ExactFileNames.h"

namespace {

// True, with the user told over `dialog`, when `dialog` may not end with
// the chosen `path` because it names no folder (`folder`) or nothing.
bool RefusesMissing(wxDialog& dialog, const wxString& path, bool folder)
{
    // An empty path passes, as does one that names a thing of the kind `folder` asks for.
    if (path.empty() || IsChosenPathThere(path, folder))
        return false;
    wxMessageDialog message(&dialog, platform::ShownText(MissingChosenPathText(path, folder)), "Quorvel",
                            wxOK | wxICON_ERROR);
    message.SetIcons(LoadMainIcon());
    // This message's modal loop runs inside the dialog's EndModal; the dialog stays open under it.
    message.ShowModal();
    return true;
}

// Makes the chooser of `dialog`, a file or folder dialog of the toolkit,
// list `folder`, given to GTK as its exact bytes.
void ListFolder(wxDialog& dialog, const wxString& folder)
{
#ifdef __WXGTK__
    using SetCurrentFolder = int (*)(void* chooser, const char* folder);
    // Looked up once; null where GTK has no such function.
    static const SetCurrentFolder setCurrentFolder =
        LookUpGtk<SetCurrentFolder>("gtk_file_chooser_set_current_folder");
    if (setCurrentFolder && dialog.GetHandle() && !folder.empty())
        setCurrentFolder(dialog.GetHandle(), platform::BytesOfName(folder).c_str());
#endif
}

}  // namespace

wxString ExactChosenPath(const wxDialog& dialog, const wxString& toolkitPath)
{
#ifdef __WXGTK__
    // The dialog's own widget is GTK's file chooser dialog.
    using GetFilename = char* (*)(void* chooser);
    using FreeText = void (*)(void* text);
    static const GetFilename getFilename = LookUpGtk<GetFilename>("gtk_file_chooser_get_filename");
    static const FreeText freeText = LookUpGtk<FreeText>("g_free");
    if (getFilename && freeText && dialog.GetHandle()) {
        // Null when the chooser holds no path, which gives an empty path rather than
        // `toolkitPath`.
        char* const chosen = getFilename(dialog.GetHandle());
        if (!chosen)
            return wxString();
        const wxString path = platform::NameOfBytes(chosen);
        freeText(chosen);
        return path;
    }
#endif
    return toolkitPath;
}

ExactFileDialog::ExactFileDialog(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                                 const wxString& defaultFile, const wxString& wildcard, long style, const wxPoint& pos,
                                 const wxSize& size, const wxString& name)
    : wxFileDialog(parent, message, defaultDir, defaultFile, wildcard, style, pos, size, name), startFolder(defaultDir)
{
}

void ExactFileDialog::SetDirectory(const wxString& dir)
{
    wxFileDialog::SetDirectory(dir);
    // Kept so that ShowModal can list it by its bytes.
    startFolder = dir;
}

int ExactFileDialog::ShowModal()
{
    // Done before the toolkit's loop starts, so the chooser opens in that folder.
    ListFolder(*this, startFolder);
    return wxFileDialog::ShowModal();
}

wxString ExactFileDialog::GetPath() const
{
    return ExactChosenPath(*this, wxFileDialog::GetPath());
}

void ExactFileDialog::EndModal(int code)
{
    // Returning without the base call keeps the dialog open for another choice or Cancel.
    if (code == wxID_OK && HasFlag(wxFD_FILE_MUST_EXIST) && RefusesMissing(*this, GetPath(), false))
        return;
    wxFileDialog::EndModal(code);
}

long ExactFileDialog::GetWindowStyleFlag() const
{
    // HasFlag reads the style without this call, which is why the checks in EndModal still see the
    // flag.
    return wxFileDialog::GetWindowStyleFlag() & ~wxFD_FILE_MUST_EXIST;
}

wxString ExactDirDialog::GetPath() const
{
    return ExactChosenPath(*this, wxDirDialog::GetPath());
}

void ExactDirDialog::EndModal(int code)
{
    if (code == wxID_OK && HasFlag(wxDD_DIR_MUST_EXIST) && RefusesMissing(*this, GetPath(), true))
        return;
    wxDirDialog::EndModal(code);
}
