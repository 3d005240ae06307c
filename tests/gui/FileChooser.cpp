#include "FileChooser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/timer.h>

#include "gui/GtkFunction.h"
#include "platform/ExactFileNames.h"
#include "support/EventLoop.h"

namespace quorvel::test {

namespace {

constexpr int kGtkResponseAccept = -3;
constexpr int kGtkResponseDeleteEvent = -4;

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

// The start of GLib's list, as GTK's functions hand it over.
struct List {
    void* data;
    List* next;
};

// Closes, as its window's close button does, each message box that GTK
// shows for `chooser` on its own, and fails the test with its text.
void CloseMessagesOf(const wxDialog& chooser)
{
    static const auto toplevels = LookUpGtk<List* (*)()>("gtk_window_list_toplevels");
    static const auto freeList = LookUpGtk<void (*)(List*)>("g_list_free");
    static const auto parentOf = LookUpGtk<void* (*)(void*)>("gtk_window_get_transient_for");
    static const auto visible = LookUpGtk<int (*)(void*)>("gtk_widget_get_visible");
    static const auto messageType = LookUpGtk<unsigned long (*)()>("gtk_message_dialog_get_type");
    static const auto isA = LookUpGtk<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    static const auto property = LookUpGtk<void (*)(void*, const char*, ...)>("g_object_get");
    static const auto respond = LookUpGtk<void (*)(void*, int)>("gtk_dialog_response");
    List* const windows = toplevels();
    for (List* each = windows; each; each = each->next) {
        void* const window = each->data;
        if (parentOf(window) != chooser.GetHandle() || !visible(window) || !isA(window, messageType()))
            continue;
        char* text = nullptr;
        property(window, "text", &text, nullptr);
        ADD_FAILURE() << "the chooser showed the message \"" << Taken(text) << "\"";
        respond(window, kGtkResponseDeleteEvent);
    }
    freeList(windows);
}

// The widget of GTK type `type` at or below `widget`; null when none is.
void* WidgetOfType(void* widget, unsigned long type)
{
    static const auto isA = LookUpGtk<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    static const auto containerType = LookUpGtk<unsigned long (*)()>("gtk_container_get_type");
    static const auto children = LookUpGtk<List* (*)(void*)>("gtk_container_get_children");
    static const auto freeList = LookUpGtk<void (*)(List*)>("g_list_free");
    if (isA(widget, type))
        return widget;
    if (!isA(widget, containerType()))
        return nullptr;
    List* const below = children(widget);
    void* found = nullptr;
    for (List* each = below; each && !found; each = each->next)
        found = WidgetOfType(each->data, type);
    freeList(below);
    return found;
}

// Asks the chooser with `ask` until `done` holds. The chooser loads a folder
// in the background and may drop a request made while it loads (the folder
// it opened in still loading on a busy machine), so a request not carried
// out after a while is made again, as a user clicks again.
bool AskUntil(const std::function<bool()>& ask, const std::function<bool()>& done)
{
    constexpr std::chrono::seconds kAskAgainAfter(2);
    const auto deadline = std::chrono::steady_clock::now() + EventWaitLimit();
    do {
        if (!ask())
            return false;
        if (RunEventLoopUntil(done, kAskAgainAfter))
            return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Looks for the chooser's own messages while it lives.
class MessageWatch : public wxTimer {
public:
    explicit MessageWatch(const wxDialog& chooser) : chooser(chooser) { Start(100); }
    void Notify() override { CloseMessagesOf(chooser); }

private:
    const wxDialog& chooser;
};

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
    return open && AskUntil([&] { return open(dialog.GetHandle(), bytes.c_str()) != 0; },
                            [&] { return Folder() == bytes; });
}

bool FileChooser::Select(const wxString& path)
{
    const auto select = LookUpGtk<int (*)(void*, const char*)>("gtk_file_chooser_select_filename");
    const std::string bytes = WithoutTrailingSeparator(platform::BytesOfName(path));
    return select && AskUntil([&] { return select(dialog.GetHandle(), bytes.c_str()) != 0; },
                              [&] { return Chosen() == bytes; });
}

bool FileChooser::TypeLocation(const wxString& text)
{
    static const auto chooserType = LookUpGtk<unsigned long (*)()>("gtk_file_chooser_widget_get_type");
    static const auto emit = LookUpGtk<void (*)(void*, const char*, ...)>("g_signal_emit_by_name");
    void* const chooser = chooserType ? WidgetOfType(dialog.GetHandle(), chooserType()) : nullptr;
    if (!chooser || !emit)
        return false;
    // The signal that Ctrl+L and a typed "/" raise, with the text typed.
    emit(chooser, "location-popup", text.utf8_str().data());
    DrainEventLoop();
    return true;
}

bool FileChooser::Accept()
{
    // The chooser may look at the file system first, and answer later.
    return PressAccept() && RunEventLoopUntil([&] { return !dialog.IsModal(); });
}

bool FileChooser::PressAccept()
{
    const auto buttonFor = LookUpGtk<void* (*)(void*, int)>("gtk_dialog_get_widget_for_response");
    const auto click = LookUpGtk<void (*)(void*)>("gtk_button_clicked");
    void* const button = buttonFor ? buttonFor(dialog.GetHandle(), kGtkResponseAccept) : nullptr;
    if (!button || !click)
        return false;
    click(button);
    return true;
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
            const MessageWatch watch(dialog);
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
