// launch-like-nautilus SCRIPT FOLDER SELECTED...
//
// Runs SCRIPT for a selection the way Nautilus 43 runs one of its scripts,
// through GLib: in FOLDER, with the selection listed in the environment
// (NAUTILUS_SCRIPT_SELECTED_FILE_PATHS, NAUTILUS_SCRIPT_SELECTED_URIS,
// NAUTILUS_SCRIPT_CURRENT_URI), and the command line made of the script's
// path and, when every selected item is a local file, the items' names
// relative to FOLDER, each quoted for a shell. GLib reads that line as the
// Exec line of a desktop entry, with its % field codes. A SELECTED that
// holds "://" is an item of another location, given as its URI; any other
// is a name in FOLDER.
//
// Waits for the script and ends with its exit status; 125 when GLib did not
// run it (the reason goes to the error output).

#include <cstdio>
#include <cstring>
#include <string>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kNotRun = 125;

struct Selection {
    std::string paths;
    std::string uris;
    std::string commandLine;
    bool allLocal = true;
};

void Add(Selection& selection, GFile* folder, const char* selected)
{
    if (std::strstr(selected, "://")) {
        selection.uris += std::string(selected) + "\n";
        selection.allLocal = false;
        return;
    }
    GFile* file = g_file_get_child(folder, selected);
    char* path = g_file_get_path(file);
    char* uri = g_file_get_uri(file);
    char* relative = g_file_get_relative_path(folder, file);
    char* quoted = g_shell_quote(relative ? relative : path);
    selection.paths += std::string(path) + "\n";
    selection.uris += std::string(uri) + "\n";
    selection.commandLine += std::string(" ") + quoted;
    g_free(quoted);
    g_free(relative);
    g_free(uri);
    g_free(path);
    g_object_unref(file);
}

void KeepPid(GDesktopAppInfo*, GPid pid, gpointer data)
{
    *static_cast<GPid*>(data) = pid;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch-like-nautilus SCRIPT FOLDER SELECTED...\n");
        return 2;
    }
    GFile* folder = g_file_new_for_path(argv[2]);
    Selection selection;
    for (int i = 3; i < argc; ++i)
        Add(selection, folder, argv[i]);
    char* folderUri = g_file_get_uri(folder);
    g_setenv("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", selection.paths.c_str(), TRUE);
    g_setenv("NAUTILUS_SCRIPT_SELECTED_URIS", selection.uris.c_str(), TRUE);
    g_setenv("NAUTILUS_SCRIPT_CURRENT_URI", folderUri, TRUE);
    g_free(folderUri);
    g_object_unref(folder);
    if (::chdir(argv[2]) != 0) {
        std::perror(argv[2]);
        return kNotRun;
    }

    char* script = g_shell_quote(argv[1]);
    const std::string commandLine = std::string(script) + (selection.allLocal ? selection.commandLine : "");
    g_free(script);
    GError* error = nullptr;
    GAppInfo* info = g_app_info_create_from_commandline(commandLine.c_str(), nullptr, G_APP_INFO_CREATE_NONE, &error);
    GPid pid = 0;
    const gboolean launched =
        info && g_desktop_app_info_launch_uris_as_manager(
                    G_DESKTOP_APP_INFO(info), nullptr, nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                    &KeepPid, &pid, &error);
    if (!launched || pid <= 0) {
        std::fprintf(stderr, "launch-like-nautilus: GLib did not run %s: %s\n", commandLine.c_str(),
                     error ? error->message : "no process");
        return kNotRun;
    }
    g_object_unref(info);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return kNotRun;
    return WEXITSTATUS(status);
}
