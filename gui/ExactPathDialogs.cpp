#include "gui/ExactPathDialogs.h"

#include "gui/GtkFunction.h"
#include "platform/ExactFileNames.h"

wxString ExactChosenPath(const wxDialog& dialog, const wxString& toolkitPath)
{
#ifdef __WXGTK__
    // The dialog's own widget is GTK's file chooser dialog.
    using GetFilename = char* (*)(void* chooser);
    using FreeText = void (*)(void* text);
    static const GetFilename getFilename = LookUpGtk<GetFilename>("gtk_file_chooser_get_filename");
    static const FreeText freeText = LookUpGtk<FreeText>("g_free");
    if (getFilename && freeText && dialog.GetHandle()) {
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

wxString ExactFileDialog::GetPath() const
{
    return ExactChosenPath(*this, wxFileDialog::GetPath());
}

wxString ExactDirDialog::GetPath() const
{
    return ExactChosenPath(*this, wxDirDialog::GetPath());
}
