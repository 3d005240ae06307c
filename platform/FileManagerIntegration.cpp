#include "platform/FileManagerIntegration.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/tokenzr.h>

#include "core/Paths.h"
#include "platform/AtomicFile.h"
#include "platform/ExactFileNames.h"
#include "platform/FileEntries.h"
#include "platform/FilledTemplates.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"
#include "platform/ProgramFolder.h"
#include "platform/SessionAutostart.h"

namespace platform {

namespace {

enum class Format { Shell, DesktopEntry, NemoAction };

struct ActionFile {
    const char* fileManager;
    const char* templateName;
    // Below the user's data home.
    const char* folder;
    const char* installedName;
    mode_t mode;
    Format format;
};

// Each file manager's actions together: a problem with one leaves out only
// its file manager. Dolphin reads service menus of the user only when they
// are executable.
constexpr ActionFile kActionFiles[] = {
    {"Nautilus", "nautilus-createbackupjob.sh", "nautilus/scripts", "Create Quorvel Backup Job", 0755, Format::Shell},
    {"Nautilus", "nautilus-viewsnapshots.sh", "nautilus/scripts", "View Quorvel Snapshots", 0755, Format::Shell},
    {"Dolphin", "dolphin-createbackupjob.desktop", "kio/servicemenus", "quorvel-createbackupjob.desktop", 0755,
     Format::DesktopEntry},
    {"Dolphin", "dolphin-viewsnapshots.desktop", "kio/servicemenus", "quorvel-viewsnapshots.desktop", 0755,
     Format::DesktopEntry},
    {"Nemo", "nemo-createbackupjob.nemo_action", "nemo/actions", "quorvel-createbackupjob.nemo_action", 0644,
     Format::NemoAction},
    {"Nemo", "nemo-viewsnapshots.nemo_action", "nemo/actions", "quorvel-viewsnapshots.nemo_action", 0644,
     Format::NemoAction},
};

constexpr const char* kClientPlaceholder = "@QUORVEL_REQUEST@";
constexpr const char* kEarlierTemplates = "earlier";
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
    return ::lstat(NativePath(path).c_str(), &info) == 0;
}

bool IsRegularFile(const wxString& path)
{
    struct stat info {};
    return ::lstat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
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

bool IsControlCharacter(wxUniChar c)
{
    return c.GetValue() < 0x20 || c.GetValue() == 0x7f;
}

bool HoldsControlCharacter(const wxString& text)
{
    return std::any_of(text.begin(), text.end(), IsControlCharacter);
}

// The text with each control character shown as '?', for a message.
wxString Printable(const wxString& text)
{
    wxString shown;
    for (const wxUniChar c : text)
        shown += IsControlCharacter(c) ? wxUniChar('?') : c;
    return shown;
}

// A value of a desktop entry or Nemo action file, whose reader takes a
// backslash as the start of an escape.
wxString KeyFileValue(wxString text)
{
    text.Replace("\\", "\\\\");
    return text;
}

// Nemo reads "%%" in its command line as a percent sign, every other '%'
// as the start of one of its codes.
wxString NemoExecValue(wxString text)
{
    text.Replace("%", "%%");
    return text;
}

bool QuotedClient(const wxString& client, Format format, wxString& quoted, wxString& error)
{
    if (client.empty() || client[0] != '/') {
        error = "The request program's path is not a full path: " + client;
        return false;
    }
    if (HoldsControlCharacter(client)) {
        error = "The request program's path holds a control character, which no file manager action can run: " +
                Printable(client);
        return false;
    }
    // The actions are UTF-8 text: another path would be written as bytes
    // that name nothing.
    if (!IsUtf8(BytesOfName(client))) {
        error = "The request program's path is not UTF-8 text, which no file manager action can name: " + client;
        return false;
    }
    switch (format) {
    case Format::Shell:
        quoted = ShellQuoted(client);
        return true;
    case Format::DesktopEntry:
        quoted = DesktopExecArgument(client);
        return true;
    case Format::NemoAction:
        quoted = NemoExecValue(KeyFileValue(ShellQuoted(client)));
        return true;
    }
    return false;
}

bool ReadTemplate(const wxString& path, wxString& text)
{
    wxFFile file(path, "rb");
    return file.IsOpened() && file.ReadAll(&text, wxConvUTF8) && text.Contains(kClientPlaceholder);
}

// The client's full path that `quoted` is, as QuotedClient writes it for
// the format; false when it is none.
bool ReadQuotedClient(const wxString& quoted, Format format, wxString& client)
{
    switch (format) {
    case Format::Shell:
        if (!ReadShellQuoted(quoted, client))
            return false;
        break;
    case Format::DesktopEntry:
        if (!ReadDesktopExecArgument(quoted, client))
            return false;
        break;
    case Format::NemoAction:
        if (!ReadShellQuoted(Unescaped(quoted, {{"%%", "%"}, {"\\\\", "\\"}}), client))
            return false;
        break;
    }
    wxString requoted;
    wxString ignored;
    return QuotedClient(client, format, requoted, ignored) && requoted == quoted;
}

bool IsQuotedClient(const wxString& quoted, Format format)
{
    wxString client;
    return ReadQuotedClient(quoted, format, client);
}

// The action's file made from the template at `templatePath` for `client`;
// false, with the reason in `error`, when it cannot be made.
bool MakeAction(const ActionFile& action, const wxString& templatePath, const wxString& client, std::string& content,
                wxString& error)
{
    wxString text;
    wxString quoted;
    if (!ReadTemplate(templatePath, text)) {
        error = "The file manager action's template could not be read: " + templatePath;
        return false;
    }
    if (!QuotedClient(client, action.format, quoted, error))
        return false;
    text.Replace(kClientPlaceholder, quoted);
    content = text.utf8_string();
    return true;
}

// What the action's template in `templateFolder` makes for `client`; empty
// when it cannot be made (a template always holds the client's place).
std::string ActionMadeFrom(const wxString& templateFolder, const ActionFile& action, const wxString& client)
{
    std::string made;
    wxString ignored;
    return MakeAction(action, templateFolder + "/" + action.templateName, client, made, ignored) ? made
                                                                                                : std::string();
}

// The templates of the forms earlier versions wrote for the action: in the
// folder of earlier templates, each named as the action's template, alone
// or followed by a '.' and more.
std::vector<wxString> EarlierTemplates(const FileManagerActionsSource& source, const ActionFile& action)
{
    std::vector<wxString> templates;
    const wxString folder = source.templateFolder + "/" + kEarlierTemplates;
    const wxString name = action.templateName;
    for (const wxString& each : ListFolder(folder).names) {
        if (each == name || each.StartsWith(name + "."))
            templates.push_back(folder + "/" + each);
    }
    return templates;
}

// What the regular file at `path` holds; false when it is none or cannot
// be read.
bool ReadRegularFile(const wxString& path, std::string& content)
{
    if (!IsRegularFile(path))
        return false;
    std::ifstream file(NativePath(path), std::ios::binary);
    std::ostringstream found;
    found << file.rdbuf();
    content = found.str();
    return static_cast<bool>(file);
}

// Whether the file at `path` holds `current`, what this version writes for
// the action (empty when it cannot be made), or what this version's
// template makes for any client (another copy of the program wrote it), or
// what an earlier version wrote for this client.
bool IsOwnAction(const ActionFile& action, const wxString& path, const FileManagerActionsSource& source,
                 const std::string& current)
{
    std::string found;
    if (!ReadRegularFile(path, found))
        return false;
    if (!current.empty() && found == current)
        return true;
    wxString text;
    const auto isQuotedClient = [&action](const wxString& quoted) { return IsQuotedClient(quoted, action.format); };
    if (ReadTemplate(source.templateFolder + "/" + action.templateName, text) &&
        FillsOwnTemplate(found, text, kClientPlaceholder, isQuotedClient))
        return true;
    for (const wxString& earlierTemplate : EarlierTemplates(source, action)) {
        std::string earlier;
        wxString ignored;
        if (MakeAction(action, earlierTemplate, source.client, earlier, ignored) && found == earlier)
            return true;
    }
    return false;
}

// The client that the action at `path` runs, when it is what this
// version's template makes for a client, unchanged since but for the
// client's path.
bool ClientOfOwnAction(const ActionFile& action, const wxString& path, const wxString& templateFolder,
                       wxString& client)
{
    std::string found;
    wxString text;
    if (!ReadRegularFile(path, found) || !ReadTemplate(templateFolder + "/" + action.templateName, text))
        return false;
    const std::optional<wxString> quoted = OwnTemplateFilling(found, text, kClientPlaceholder);
    return quoted && ReadQuotedClient(*quoted, action.format, client);
}

wxString ActionPath(const wxString& dataHome, const ActionFile& action)
{
    return dataHome + action.folder + "/" + action.installedName;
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

// Every folder an installation may make below the data home.
std::vector<wxString> ActionFolders(const wxString& dataHome)
{
    std::vector<wxString> folders;
    for (const ActionFile& action : kActionFiles) {
        wxString path = dataHome;
        for (const wxString& part : wxStringTokenize(action.folder, "/", wxTOKEN_STRTOK)) {
            path += part;
            if (!Listed(folders, path))
                folders.push_back(path);
            path += "/";
        }
    }
    return folders;
}

struct Planned {
    const ActionFile* action;
    wxString path;
    std::string content;
    // The folders it needs that were missing when it was planned.
    std::vector<wxString> newFolders;
};

// One file manager's actions, made and checked; false, with the reason in
// `error`, when that file manager must be left out.
bool PlanFileManager(const wxString& fileManager, const FileManagerActionsSource& source, const wxString& dataHome,
                     const Manifest& manifest, std::vector<Planned>& planned, wxString& error)
{
    std::vector<Planned> mine;
    for (const ActionFile& action : kActionFiles) {
        if (fileManager != action.fileManager)
            continue;
        Planned each{&action, ActionPath(dataHome, action), {}, {}};
        if (!MakeAction(action, source.templateFolder + "/" + action.templateName, source.client, each.content, error))
            return false;
        if (Exists(each.path) &&
            !(Listed(manifest.files, each.path) && IsOwnAction(action, each.path, source, each.content))) {
            error = "A file that Quorvel did not write is in the way of a file manager action: " + each.path;
            return false;
        }
        mine.push_back(each);
    }
    planned.insert(planned.end(), mine.begin(), mine.end());
    return true;
}

std::vector<wxString> FileManagers()
{
    std::vector<wxString> names;
    for (const ActionFile& action : kActionFiles) {
        if (!Listed(names, action.fileManager))
            names.push_back(action.fileManager);
    }
    return names;
}

// Adds a line, when there is one, to the message of what went wrong.
void Tell(wxString& error, const wxString& line)
{
    if (line.empty())
        return;
    if (!error.empty())
        error << "\n";
    error << line;
}

void LeaveOut(const wxString& fileManager, const wxString& why, std::vector<wxString>& leftOut, wxString& error)
{
    leftOut.push_back(fileManager);
    Tell(error, "The actions for " + fileManager + " were left out: " + why);
}

bool WritePlanned(const Planned& each, wxString& why)
{
    for (const wxString& folder : each.newFolders) {
        if (::mkdir(NativePath(folder).c_str(), 0755) != 0 && errno != EEXIST) {
            why = wxString::Format("The folder %s could not be made: %s", folder, std::strerror(errno));
            return false;
        }
    }
    if (WriteFileAtomically(each.path, each.content, &why) && ::chmod(NativePath(each.path).c_str(), each.action->mode) == 0)
        return true;
    if (why.empty())
        why = wxString::Format("%s: %s", each.path, std::strerror(errno));
    why = "A file manager action could not be written: " + why;
    return false;
}

}  // namespace

wxString ShellQuoted(const wxString& argument)
{
    wxString inner = argument;
    inner.Replace("'", "'\\''");
    return "'" + inner + "'";
}

bool ReadShellQuoted(const wxString& quoted, wxString& argument)
{
    if (quoted.length() < 2 || !quoted.StartsWith("'") || !quoted.EndsWith("'"))
        return false;
    argument = Unescaped(quoted.Mid(1, quoted.length() - 2), {{"'\\''", "'"}});
    return ShellQuoted(argument) == quoted;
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

bool InstallFileManagerActions(const FileManagerActionsSource& source, wxString& error)
{
    error.clear();
    if (!wxFileExists(source.client)) {
        error = "The request program that the file manager actions run is missing: " + source.client;
        return false;
    }
    const wxString dataHome = UserDataHome();
    if (HoldsControlCharacter(dataHome)) {
        error = "The file manager actions are not installed under a folder whose path holds a control character: " +
                Printable(dataHome);
        return false;
    }
    Manifest manifest = ReadManifest();

    // Everything is made and checked before the first file is written.
    std::vector<Planned> planned;
    std::vector<wxString> leftOut;
    for (const wxString& fileManager : FileManagers()) {
        wxString why;
        if (!PlanFileManager(fileManager, source, dataHome, manifest, planned, why))
            LeaveOut(fileManager, why, leftOut, error);
    }
    if (planned.empty())
        return false;

    // The list is written first, so that whatever is written can be removed.
    for (Planned& each : planned) {
        each.newFolders = MissingFolders(dataHome, each.action->folder);
        for (const wxString& folder : each.newFolders) {
            if (!Listed(manifest.folders, folder))
                manifest.folders.push_back(folder);
        }
        if (!Listed(manifest.files, each.path))
            manifest.files.push_back(each.path);
    }
    wxString why;
    if (!WriteManifest(manifest, why)) {
        Tell(error, why);
        return false;
    }
    // A file manager whose folder cannot be made is left out.
    bool anyInPlace = false;
    for (const wxString& fileManager : FileManagers()) {
        bool written = false;
        bool failed = false;
        for (const Planned& each : planned) {
            if (fileManager != each.action->fileManager || failed)
                continue;
            failed = !WritePlanned(each, why);
            written = !failed;
        }
        if (failed)
            LeaveOut(fileManager, why, leftOut, error);
        anyInPlace = anyInPlace || written;
    }
    return anyInPlace;
}

bool RemoveFileManagerActions(const FileManagerActionsSource& source, wxString& error)
{
    error.clear();
    Manifest manifest = ReadManifest();
    const wxString dataHome = UserDataHome();
    std::vector<wxString> left;
    std::vector<wxString> changed;
    // Only the places of this version's actions are looked at, whatever else
    // the list may hold.
    for (const ActionFile& action : kActionFiles) {
        const wxString path = ActionPath(dataHome, action);
        if (!Listed(manifest.files, path) || !Exists(path))
            continue;
        if (!IsOwnAction(action, path, source, ActionMadeFrom(source.templateFolder, action, source.client)))
            changed.push_back(path);
        else if (::unlink(NativePath(path).c_str()) != 0 && errno != ENOENT)
            left.push_back(path);
    }
    // Folders the installation made go when nothing else came into them.
    const std::vector<wxString> actionFolders = ActionFolders(dataHome);
    for (auto folder = manifest.folders.rbegin(); folder != manifest.folders.rend(); ++folder) {
        if (Listed(actionFolders, *folder))
            ::rmdir(NativePath(*folder).c_str());
    }

    wxString changedFiles;
    if (!changed.empty()) {
        changedFiles = "These files were changed since Quorvel installed them as file manager actions and are left in "
                       "place:";
        for (const wxString& file : changed)
            changedFiles << "\n" << file;
    }
    if (!left.empty()) {
        error = "These file manager actions could not be removed:";
        for (const wxString& file : left)
            error << "\n" << file;
        Tell(error, changedFiles);
        Manifest rest;
        rest.files = left;
        for (const wxString& folder : manifest.folders) {
            if (Exists(folder) && Listed(actionFolders, folder))
                rest.folders.push_back(folder);
        }
        wxString ignored;
        WriteManifest(rest, ignored);
        return false;
    }
    if (::unlink(NativePath(ManifestPath()).c_str()) != 0 && errno != ENOENT) {
        error = wxString::Format("The list of the installed file manager actions could not be removed: %s",
                                 std::strerror(errno));
        Tell(error, changedFiles);
        return false;
    }
    error = changedFiles;
    return true;
}

bool RenewMovedFileManagerActions(const FileManagerActionsSource& source, wxString& error)
{
    error.clear();
    const Manifest manifest = ReadManifest();
    const wxString dataHome = UserDataHome();
    std::vector<Planned> renewed;
    for (const ActionFile& action : kActionFiles) {
        const wxString path = ActionPath(dataHome, action);
        wxString named;
        if (Listed(manifest.files, path) && ClientOfOwnAction(action, path, source.templateFolder, named) &&
            named != source.client && !IsRunnableProgram(named))
            renewed.push_back(Planned{&action, path, {}, {}});
    }
    if (renewed.empty())
        return true;
    if (!wxFileExists(source.client)) {
        error = "The request program that the file manager actions run is missing: " + source.client;
        return false;
    }
    for (Planned& each : renewed) {
        wxString why;
        if (!MakeAction(*each.action, source.templateFolder + "/" + each.action->templateName, source.client,
                        each.content, why) ||
            !WritePlanned(each, why))
            Tell(error, why);
    }
    return error.empty();
}

bool SetFileManagerActions(bool enable, const FileManagerActionsSource& source, wxString& error)
{
    return enable ? InstallFileManagerActions(source, error) : RemoveFileManagerActions(source, error);
}

bool FileManagerActionsInstalled()
{
    const Manifest manifest = ReadManifest();
    return !manifest.files.empty() &&
           std::all_of(manifest.files.begin(), manifest.files.end(), [](const wxString& file) { return Exists(file); });
}

}  // namespace platform
