// Each job's catalogue of backups ("Backups.qvpb") and notes on backups
// ("BackupNotes.qvn"), and their loading into the job in memory.
#include "engine/BackupEngine.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

#include <sys/stat.h>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "core/Paths.h"
#include "core/XmlFile.h"
#include "engine/CatalogueLock.h"
#include "jobs/JobManager.h"
#include "platform/FileEntries.h"
#include "platform/Folders.h"

namespace {

using CatalogueHold = std::lock_guard<std::recursive_mutex>;

wxString CataloguePath(const Job& job)
{
    return job.GetBackupsListFolder() + "Backups.qvpb";
}

wxString NotesPath(const Job& job)
{
    return job.GetNotesFolder() + "BackupNotes.qvn";
}

enum class FileState { Loaded, Missing, Unreadable, Damaged };

// Loads a data file, telling a file that is not there or cannot be read
// (left alone) from one that was read but is no XML document (damaged).
FileState LoadDataFile(const wxString& path, wxXmlDocument& document)
{
    const wxScopedCharBuffer native = path.fn_str();
    struct stat info {};
    if (::stat(native, &info) != 0)
        return errno == ENOENT ? FileState::Missing : FileState::Unreadable;
    if (!S_ISREG(info.st_mode))
        return FileState::Unreadable;
    std::ifstream in(native.data(), std::ios::binary);
    if (!in.is_open())
        return FileState::Unreadable;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return FileState::Unreadable;
    wxLogNull silence;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    return document.Load(stream, "UTF-8") && document.GetRoot() ? FileState::Loaded : FileState::Damaged;
}

// Loads the file, first creating it through `create` when it is missing.
// A damaged catalogue is kept aside under a new name and started afresh;
// `keepDamagedAside` says whether this file may be (the notes may not: they
// cannot be rebuilt, so a damaged notes file is left for the user).
bool LoadOrCreate(const wxString& path, wxXmlDocument& document, bool (*create)(const wxString&),
                  bool keepDamagedAside)
{
    switch (LoadDataFile(path, document)) {
    case FileState::Loaded:
        return true;
    case FileState::Unreadable:
        return false;
    case FileState::Damaged:
        if (!keepDamagedAside || KeepFileAside(path).empty())
            return false;
        break;
    case FileState::Missing:
        break;
    }
    return create(path) && LoadDataFile(path, document) == FileState::Loaded;
}

// True when XML 1.0 can hold the text: a character it cannot hold would
// make the whole file unreadable at its next load.
bool IsXmlText(const wxString& text)
{
    for (const wxUniChar c : text) {
        const wxUint32 code = c.GetValue();
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed)
            return false;
    }
    return true;
}

bool IsElement(const wxXmlNode* node, const char* name)
{
    return node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

// The job's catalogue and notes folders are made here, by the first write:
// reading a job's files never makes its folders.
bool CreateDocument(const wxString& path, const char* rootName)
{
    if (!platform::MakeFolders(ParentFolder(path), 0700))
        return false;
    wxXmlDocument document;
    document.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, rootName));
    return SaveXmlFile(document, path);
}

// True when `path` names a file below the job's backup folder. Paths read
// from the catalogue are checked before anything opens them.
bool IsInsideBackupFolder(const wxString& path, const wxString& backupFolder)
{
    wxString joined;
    return !backupFolder.empty() && path.StartsWith(backupFolder) &&
           JoinInside(backupFolder, path.Mid(backupFolder.length()), joined);
}

bool HasEntry(const wxXmlNode* root, const wxString& archive, const wxString& type, const wxString& date)
{
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (IsElement(child, "Backup") && child->GetAttribute("Path", wxString()) == archive &&
            child->GetAttribute("Type", wxString()) == type && child->GetAttribute("Date", wxString()) == date)
            return true;
    }
    return false;
}

// Appends the entry unless the file holds the very same one already (a
// load may have catalogued a new archive before its worker appended it).
bool AppendEntry(const Job& job, const wxString& archive, const wxString& type, const wxDateTime& created)
{
    if (archive.empty() || type.empty() || !created.IsValid() || !IsXmlText(archive) || !IsXmlText(type))
        return false;
    wxLogNull silence;
    CatalogueHold hold(CatalogueLock());
    const wxString path = CataloguePath(job);
    wxXmlDocument document;
    if (!LoadOrCreate(path, document, &BackupEngine::CreateBackupsListFile, true))
        return false;
    const wxString date = created.FormatISOCombined('T');
    if (HasEntry(document.GetRoot(), archive, type, date))
        return true;
    auto* entry = new wxXmlNode(wxXML_ELEMENT_NODE, "Backup");
    entry->AddAttribute("Path", archive);
    entry->AddAttribute("Type", type);
    entry->AddAttribute("Date", date);
    document.GetRoot()->AddChild(entry);
    return SaveXmlFile(document, path);
}

// Fills the job's catalogue with the file's valid entries whose archives
// exist, and collects the paths of every valid entry below the backup
// folder, present or not. A damaged file is kept aside; the folder scan then
// rebuilds the catalogue.
void ReadListedBackups(Job& job, const wxString& backupFolder, std::set<wxString>& listed)
{
    const wxString path = CataloguePath(job);
    wxXmlDocument document;
    const FileState state = LoadDataFile(path, document);
    if (state == FileState::Damaged)
        KeepFileAside(path);
    if (state != FileState::Loaded)
        return;
    for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (!IsElement(child, "Backup"))
            continue;
        const wxString archive = child->GetAttribute("Path", wxString());
        const wxString type = child->GetAttribute("Type", wxString());
        wxDateTime created;
        const wxString date = child->GetAttribute("Date", wxString());
        if (archive.empty() || type.empty() || !created.ParseISOCombined(date, 'T'))
            continue;
        if (!IsInsideBackupFolder(archive, backupFolder))
            continue;
        listed.insert(archive);
        if (platform::ClassifyEntry(archive).kind == platform::EntryKind::File)
            job.AddBackup(created, archive, type);
    }
}

}  // namespace

void BackupEngine::LoadBackupCatalogue()
{
    JobManager* jobs = JobManager::Instance();
    jobs->ForEachListedJob([](Job& job) {
        ReadBackupNotes(job);
        ReadBackupsList(job);
    });
    jobs->UpdateAllJobStatisticsAsync();
}

void BackupEngine::ReadBackupNotes(Job& job)
{
    wxLogNull silence;
    CatalogueHold hold(CatalogueLock());
    BackupNoteList& notes = job.GetBackupNotes();
    notes.clear();
    wxXmlDocument document;
    if (LoadDataFile(NotesPath(job), document) != FileState::Loaded)
        return;
    for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (!IsElement(child, "Note"))
            continue;
        const wxString file = child->GetAttribute("file", wxString());
        const wxString note = child->GetAttribute("note", wxString());
        if (!file.empty() && !note.empty())
            notes.emplace_back(file, note);
    }
}

void BackupEngine::ReadBackupsList(Job& job)
{
    wxLogNull silence;
    CatalogueHold hold(CatalogueLock());
    job.GetBackups().clear();
    const wxString backupFolder = job.GetBackupFolder();
    std::set<wxString> listed;
    ReadListedBackups(job, backupFolder, listed);

    // Every archive the file lists is skipped here, also one whose entry was
    // replaced in memory by another of the same date: re-examining it would
    // append it again at every load. Of two archives with one creation date
    // the one met later is kept in memory, as Job::AddBackup does everywhere.
    for (const wxString& archive : ListBackupArchives(backupFolder)) {
        if (listed.count(archive))
            continue;
        const wxString type = FindBackupType(archive);
        const wxDateTime created = FindCreationDate(archive);
        if (type.empty() || !created.IsValid())
            continue;
        job.AddBackup(created, archive, type);
        AppendEntry(job, archive, type, created);
    }
}

bool BackupEngine::AppendBackupsListEntry(const Job& job, const wxString& archive, const wxString& type)
{
    return AppendEntry(job, archive, type, FindCreationDate(archive));
}

bool BackupEngine::AppendBackupsListEntry(const Job& job, const wxString& archive, const wxString& type,
                                          const wxDateTime& created)
{
    return AppendEntry(job, archive, type, created);
}

bool BackupEngine::SaveBackupNote(const Job& job, const wxString& archive, const wxString& note)
{
    if (!IsXmlText(archive) || !IsXmlText(note))
        return false;
    wxLogNull silence;
    CatalogueHold hold(CatalogueLock());
    const wxString path = NotesPath(job);
    wxXmlDocument document;
    if (!LoadOrCreate(path, document, &BackupEngine::CreateBackupNotesFile, false))
        return false;

    wxXmlNode* root = document.GetRoot();
    for (wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (IsElement(child, "Note") && child->GetAttribute("file", wxString()) == archive) {
            // Taken off and put back, so that "note" stays after "file".
            child->DeleteAttribute("note");
            child->AddAttribute("note", note);
            return SaveXmlFile(document, path);
        }
    }
    auto* entry = new wxXmlNode(wxXML_ELEMENT_NODE, "Note");
    entry->AddAttribute("file", archive);
    entry->AddAttribute("note", note);
    root->AddChild(entry);
    return SaveXmlFile(document, path);
}

bool BackupEngine::CreateBackupsListFile(const wxString& path)
{
    return CreateDocument(path, "Backups");
}

bool BackupEngine::CreateBackupNotesFile(const wxString& path)
{
    return CreateDocument(path, "BackupNotes");
}
