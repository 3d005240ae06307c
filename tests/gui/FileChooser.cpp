#include "FileChooser.h"

#include <gtest/gtest.h>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include "gui/GtkFunction.h"
#include "platform/ExactFileNames.h"
#include "support/EventLoop.h"

namespace quorvel::test {

namespace {

constexpr int kGtkResponseAccept = -3;

// The text GTK gave, freed; empty for none.
std::string Taken(char* text)
{
    static const auto freeText = LookUpGtk<void (*)(void*)>("g_free");
    if (!text)
        return std::string();
    std::string taken(text);
    freeText(text);
    return taken;
}

std::string WithoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ChooserText(const wxDialog& dialog, const char* function)
{
    const auto get = LookUpGtk<char* (*)(void*)>(function);
    return get ? Taken(get(dialog.GetHandle())) : std::string();
}

}  // namespace

std::string FileChooser::Folder() const
{
    return ChooserText(dialog, "gtk_file_chooser_get_current_folder");
}

std::string FileChooser::Chosen() const
{
    return ChooserText(dialog, "gtk_file_chooser_get_filename");
}

std::string FileChooser::NameField() const
{
    return ChooserText(dialog, "gtk_file_chooser_get_current_name");
}

bool FileChooser::Open(const wxString& folder)
{
    const auto open = LookUpGtk<int (*)(void*, const char*)>("gtk_file_chooser_set_current_folder");
    const std::string bytes = WithoutTrailingSeparator(platform::BytesOfName(folder));
    return open && open(dialog.GetHandle(), bytes.c_str()) &&
           RunEventLoopUntil([&] { return Folder() == bytes; });
}

bool FileChooser::Select(const wxString& path)
{
    const auto select = LookUpGtk<int (*)(void*, const char*)>("gtk_file_chooser_select_filename");
    const std::string bytes = WithoutTrailingSeparator(platform::BytesOfName(path));
    return select && select(dialog.GetHandle(), bytes.c_str()) &&
           RunEventLoopUntil([&] { return Chosen() == bytes; });
}

bool FileChooser::Accept()
{
    const auto buttonFor = LookUpGtk<void* (*)(void*, int)>("gtk_dialog_get_widget_for_response");
    const auto click = LookUpGtk<void (*)(void*)>("gtk_button_clicked");
    void* const button = buttonFor ? buttonFor(dialog.GetHandle(), kGtkResponseAccept) : nullptr;
    if (!button || !click)
        return false;
    click(button);
    // The chooser may look at the file system first, and answer later.
    return RunEventLoopUntil([&] { return !dialog.IsModal(); });
}

ChoosersShownForReal::ChoosersShownForReal(std::function<void(FileChooser&)> whileShown)
    : state(std::make_shared<State>())
{
    allowance = std::make_unique<ModalOnPurpose>([whileShown, state = state](const wxDialog& opening) {
        if (!dynamic_cast<const wxFileDialog*>(&opening) && !dynamic_cast<const wxDirDialog*>(&opening))
            return false;
        if (state->queued == &opening)
            return true;
        ++state->shown;
        state->queued = &opening;
        auto& dialog = const_cast<wxDialog&>(opening);
        dialog.CallAfter([&dialog, whileShown, state] {
            state->queued = nullptr;
            FileChooser chooser(dialog);
            whileShown(chooser);
            if (dialog.IsModal()) {
                ADD_FAILURE() << "the dialog \"" << dialog.GetTitle() << "\" is still open";
                dialog.EndModal(wxID_ABORT);
            }
        });
        return true;
    });
}

ChoosersShownForReal::~ChoosersShownForReal() = default;

}  // namespace quorvel::test
