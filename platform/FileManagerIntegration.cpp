#include "platform/FileManagerIntegration.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/tokenzr.h>

#include "core/Paths.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/ProgramFolder.h"

namespace platform {

namespace {

enum class Format { Shell, DesktopEntry, NemoAction };

struct ActionFile {
    const char* templateName;
    // Below the user's data home.
    const char* folder;
    const char* installedName;
    mode_t mode;
    Format format;
};

// Dolphin reads service menus of the user only when they are executable.
constexpr ActionFile kActionFiles[] = {
    {"nautilus-createbackupjob.sh", "nautilus/scripts", "Create Quorvel Backup Job", 0755, Format::Shell},
    {"nautilus-viewsnapshots.sh", "nautilus/scripts", "View Quorvel Snapshots", 0755, Format::Shell},
    {"dolphin-createbackupjob.desktop", "kio/servicemenus", "quorvel-createbackupjob.desktop", 0755,
     Format::DesktopEntry},
    {"dolphin-viewsnapshots.desktop", "kio/servicemenus", "quorvel-viewsnapshots.desktop", 0755,
     Format::DesktopEntry},
    {"nemo-createbackupjob.nemo_action", "nemo/actions", "quorvel-createbackupjob.nemo_action", 0644,
     Format::NemoAction},
    {"nemo-viewsnapshots.nemo_action", "nemo/actions", "quorvel-viewsnapshots.nemo_action", 0644,
     Format::NemoAction},
};

constexpr const char* kClientPlaceholder = "@QUORVEL_REQUEST@";
constexpr const char* kFileEntry = "file\t";
constexpr const char* kFolderEntry = "folder\t";

// What an installation wrote: its files, and the folders it made (parents
// before children).
struct Manifest {
    std::vector<wxString> files;
    std::vector<wxString> folders;
};

wxString ManifestPath()
{
    return AppDataFolder() + "FileManagerActions.txt";
}

bool Exists(const wxString& path)
{
    struct stat info {};
    return ::lstat(path.utf8_str(), &info) == 0;
}

Manifest ReadManifest()
{
    Manifest manifest;
    const wxString path = ManifestPath();
    if (!Exists(path))
        return manifest;
    wxFFile file(path, "rb");
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8))
        return manifest;
    for (const wxString& line : wxStringTokenize(text, "\n", wxTOKEN_STRTOK)) {
        if (line.StartsWith(kFileEntry))
            manifest.files.push_back(line.Mid(std::strlen(kFileEntry)));
        else if (line.StartsWith(kFolderEntry))
            manifest.folders.push_back(line.Mid(std::strlen(kFolderEntry)));
    }
    return manifest;
}

bool WriteManifest(const Manifest& manifest, wxString& error)
{
    wxString text;
    for (const wxString& folder : manifest.folders)
        text << kFolderEntry << folder << "\n";
    for (const wxString& file : manifest.files)
        text << kFileEntry << file << "\n";
    wxString why;
    if (WriteFileAtomically(ManifestPath(), text.utf8_string(), &why))
        return true;
    error = "The list of the installed file manager actions could not be written: " + why;
    return false;
}

bool Listed(const std::vector<wxString>& list, const wxString& path)
{
    return std::find(list.begin(), list.end(), path) != list.end();
}

bool HoldsControlCharacter(const wxString& text)
{
    return std::any_of(text.begin(), text.end(), [](wxUniChar c) { return c.GetValue() < 0x20 || c.GetValue() == 0x7f; });
}

// A value of a desktop entry or Nemo action file, whose reader takes a
// backslash as the start of an escape.
wxString KeyFileValue(wxString text)
{
    text.Replace("\\", "\\\\");
    return text;
}

bool QuotedClient(const wxString& client, Format format, wxString& quoted, wxString& error)
{
    if (client.empty() || client[0] != '/' || HoldsControlCharacter(client)) {
        error = "The request program's path cannot be used in a file manager action: " + client;
        return false;
    }
    switch (format) {
    case Format::Shell:
        quoted = ShellQuoted(client);
        return true;
    case Format::DesktopEntry:
        quoted = DesktopEntryExecQuoted(client);
        return true;
    case Format::NemoAction:
        // Nemo's command line has no escape for its own % codes.
        if (client.Contains("%")) {
            error = "The request program's path cannot be used in a Nemo action: " + client;
            return false;
        }
        quoted = KeyFileValue(ShellQuoted(client));
        return true;
    }
    return false;
}

bool ReadTemplate(const wxString& path, wxString& text, wxString& error)
{
    wxFFile file(path, "rb");
    if (file.IsOpened() && file.ReadAll(&text, wxConvUTF8) && text.Contains(kClientPlaceholder))
        return true;
    error = "The file manager action's template could not be read: " + path;
    return false;
}

// The folders below the data home that `folder` needs and that are missing.
std::vector<wxString> MissingFolders(const wxString& dataHome, const wxString& relative)
{
    std::vector<wxString> missing;
    wxString path = dataHome;
    for (const wxString& part : wxStringTokenize(relative, "/", wxTOKEN_STRTOK)) {
        path += part;
        if (!Exists(path))
            missing.push_back(path);
        path += "/";
    }
    return missing;
}

}  // namespace

wxString ShellQuoted(const wxString& argument)
{
    wxString inner = argument;
    inner.Replace("'", "'\\''");
    return "'" + inner + "'";
}

wxString DesktopEntryExecQuoted(const wxString& argument)
{
    wxString quoted = "\"";
    for (const wxUniChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += "\"";
    return KeyFileValue(quoted);
}

FileManagerActionsSource InstalledFileManagerActionsSource()
{
    const wxString programFolder = ProgramFolder();
    FileManagerActionsSource source;
    source.client = programFolder.empty() ? wxString() : programFolder + "quorvel-request";
    for (const wxString& candidate : {programFolder + "filemanager", programFolder + "../share/quorvel/filemanager"}) {
        if (!programFolder.empty() && wxDirExists(candidate)) {
            source.templateFolder = candidate;
            break;
        }
    }
    return source;
}

bool InstallFileManagerActions(wxString& error)
{
    return InstallFileManagerActions(InstalledFileManagerActionsSource(), error);
}

bool InstallFileManagerActions(const FileManagerActionsSource& source, wxString& error)
{
    if (!wxFileExists(source.client)) {
        error = "The request program that the file manager actions run is missing: " + source.client;
        return false;
    }
    const wxString dataHome = UserDataHome();
    Manifest manifest = ReadManifest();

    // Everything is prepared and checked before the first file is written.
    struct Planned {
        wxString path;
        std::string content;
        mode_t mode;
    };
    std::vector<Planned> planned;
    std::vector<wxString> newFolders;
    for (const ActionFile& action : kActionFiles) {
        wxString text;
        wxString quoted;
        if (!ReadTemplate(source.templateFolder + "/" + action.templateName, text, error) ||
            !QuotedClient(source.client, action.format, quoted, error))
            return false;
        text.Replace(kClientPlaceholder, quoted);
        const wxString path = dataHome + action.folder + "/" + action.installedName;
        if (Exists(path) && !Listed(manifest.files, path)) {
            error = "A file that Quorvel did not install is in the way of a file manager action: " + path;
            return false;
        }
        planned.push_back({path, text.utf8_string(), action.mode});
        for (const wxString& folder : MissingFolders(dataHome, action.folder)) {
            if (!Listed(newFolders, folder))
                newFolders.push_back(folder);
        }
    }

    // The list is written first, so that whatever is written can be removed.
    for (const wxString& folder : newFolders) {
        if (!Listed(manifest.folders, folder))
            manifest.folders.push_back(folder);
    }
    for (const Planned& each : planned) {
        if (!Listed(manifest.files, each.path))
            manifest.files.push_back(each.path);
    }
    if (!WriteManifest(manifest, error))
        return false;

    for (const wxString& folder : newFolders) {
        if (::mkdir(folder.utf8_str(), 0755) != 0 && errno != EEXIST) {
            error = wxString::Format("The folder %s could not be made: %s", folder, std::strerror(errno));
            return false;
        }
    }
    for (const Planned& each : planned) {
        wxString why;
        if (!WriteFileAtomically(each.path, each.content, &why) || ::chmod(each.path.utf8_str(), each.mode) != 0) {
            error = "A file manager action could not be written: " + (why.empty() ? each.path : why);
            return false;
        }
    }
    return true;
}

bool RemoveFileManagerActions(wxString& error)
{
    const Manifest manifest = ReadManifest();
    std::vector<wxString> left;
    for (const wxString& file : manifest.files) {
        if (::unlink(file.utf8_str()) != 0 && errno != ENOENT)
            left.push_back(file);
    }
    // Folders the installation made go when nothing else came into them.
    for (auto folder = manifest.folders.rbegin(); folder != manifest.folders.rend(); ++folder)
        ::rmdir(folder->utf8_str());
    if (!left.empty()) {
        error = "These file manager actions could not be removed:";
        for (const wxString& file : left)
            error << "\n" << file;
        Manifest rest;
        rest.files = left;
        for (const wxString& folder : manifest.folders) {
            if (Exists(folder))
                rest.folders.push_back(folder);
        }
        wxString ignored;
        WriteManifest(rest, ignored);
        return false;
    }
    if (::unlink(ManifestPath().utf8_str()) != 0 && errno != ENOENT) {
        error = wxString::Format("The list of the installed file manager actions could not be removed: %s",
                                 std::strerror(errno));
        return false;
    }
    return true;
}

bool FileManagerActionsInstalled()
{
    const Manifest manifest = ReadManifest();
    return !manifest.files.empty() &&
           std::all_of(manifest.files.begin(), manifest.files.end(), [](const wxString& file) { return Exists(file); });
}

}  // namespace platform
