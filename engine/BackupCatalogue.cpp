// Each job's catalogue of backups ("Backups.qvpb") and notes on backups
// ("BackupNotes.qvn"), and their loading into the job in memory.
#include "engine/BackupEngine.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "core/DataFileLimits.h"
#include "core/LocalDateReader.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "core/XmlParser.h"
#include "engine/CatalogueLock.h"
#include "engine/UnreadableBackups.h"
#include "jobs/JobManager.h"
#include "platform/AtomicFile.h"
#include "platform/FileEntries.h"
#include "platform/Folders.h"
#include "core/RecordedNames.h"

namespace {

using CatalogueHold = std::lock_guard<std::recursive_mutex>;

const std::string kSmallestNote = "<Note file=\"f\" note=\"n\"/>";

wxString CataloguePath(const Job& job)
{
    return job.GetBackupsListFolder() + "Backups.qvpb";
}

wxString NotesPath(const Job& job)
{
    return job.GetNotesFolder() + "BackupNotes.qvn";
}

bool CreateDocument(const wxString& path, const char* rootName, wxString* why = nullptr);

// False, `why` (when given) saying what failed: `what` and the system's
// reason (errno).
bool Failed(const wxString& what, wxString* why)
{
    if (why)
        *why = what + ": " + wxString::FromUTF8(std::strerror(errno));
    return false;
}

// False, `why` (when given) saying why the file at `path` could not be
// read: the system's reason (errno), or that no regular file stands there.
bool ReadFailed(const wxString& path, wxString* why)
{
    const int error = errno;
    struct stat info {};
    if (::stat(path.fn_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (why)
            *why = "cannot read " + path + ": it is not a regular file";
        return false;
    }
    errno = error;
    return Failed("cannot read " + path, why);
}

// Loads the file, first creating it with an empty `rootName` root when it
// is missing. A file far larger than any the program writes is kept aside
// and started afresh, and so is a damaged catalogue; `keepDamagedAside`
// says whether this file may be (the notes may not: they cannot be rebuilt,
// so a damaged notes file is left for the user). `why`, when given, gets
// the file and the system's reason when it could not be read or written.
bool LoadOrCreate(const wxString& path, uint64_t largestSize, wxXmlDocument& document, const char* rootName,
                  bool keepDamagedAside, wxString* why = nullptr)
{
    switch (LoadXmlDataFile(path, document, largestSize)) {
    case XmlFileState::Loaded:
        return true;
    case XmlFileState::Unreadable:
        return ReadFailed(path, why);
    case XmlFileState::Damaged:
        if (!keepDamagedAside)
            return false;
        [[fallthrough]];
    case XmlFileState::TooLarge:
        if (KeepFileAside(path).empty())
            return Failed("cannot keep " + path + " aside", why);
        break;
    case XmlFileState::Missing:
        break;
    }
    return CreateDocument(path, rootName, why) &&
           (LoadXmlDataFile(path, document, largestSize) == XmlFileState::Loaded || ReadFailed(path, why));
}

// Visits the elements below the root of a data file without building its
// tree; `prepare` learns the file's size first. A file far larger than any
// the program writes is kept aside.
XmlFileState ReadRootChildren(const wxString& path, uint64_t largestSize, const std::function<void(size_t)>& prepare,
                              const XmlElementVisitor& visit)
{
    std::string bytes;
    const XmlFileState state = ReadDataFile(path, bytes, largestSize);
    if (state == XmlFileState::TooLarge)
        KeepFileAside(path);
    if (state != XmlFileState::Loaded)
        return state;
    prepare(bytes.size());
    return ReadXmlRootChildren(bytes.data(), bytes.size(), visit) ? XmlFileState::Loaded : XmlFileState::Damaged;
}

// The job's catalogue and notes folders are made here, by the first write:
// reading a job's files never makes its folders.
bool CreateDocument(const wxString& path, const char* rootName, wxString* why)
{
    const wxString folder = ParentFolder(path);
    if (!wxDirExists(folder) && !platform::MakeFoldersOrSayWhy(folder, 0700, why))
        return false;
    wxXmlDocument document;
    document.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, rootName));
    return SaveXmlFile(document, path, why);
}

// True when `path` names a file below the job's backup folder. Paths read
// from the catalogue are checked before anything opens them.
bool IsInsideBackupFolder(const wxString& path, const wxString& backupFolder)
{
    wxString joined;
    return !backupFolder.empty() && path.StartsWith(backupFolder) &&
           JoinInside(backupFolder, path.Mid(backupFolder.length()), joined);
}

struct CatalogueEntry {
    wxString archive;
    wxString type;
    wxDateTime created;
};

bool CanBeWritten(const CatalogueEntry& entry)
{
    // An archive's path is written in its recorded form, which XML holds.
    return !entry.archive.empty() && !entry.type.empty() && entry.created.IsValid() && IsXmlText(entry.type);
}

// One entry's archive, kind and date as one text.
wxString EntryKey(const wxString& archive, const wxString& type, const wxString& date)
{
    const wxUniChar separator(0);
    return archive + separator + type + separator + date;
}

wxString DateText(const wxDateTime& created)
{
    return created.FormatISOCombined('T');
}

wxXmlNode* LastChild(wxXmlNode* parent)
{
    wxXmlNode* last = parent->GetChildren();
    while (last && last->GetNext())
        last = last->GetNext();
    return last;
}

// The value of an attribute as the element holds it, without a copy.
const wxString& AttributeOf(const wxXmlNode* element, const char* name)
{
    static const wxString none;
    for (const wxXmlAttribute* attribute = element->GetAttributes(); attribute; attribute = attribute->GetNext()) {
        if (attribute->GetName() == name)
            return attribute->GetValue();
    }
    return none;
}

// The keys of `wanted` that the file's root holds already. Only the
// entries of the archives wanted are looked at closer.
std::unordered_set<wxString> KeysPresent(const wxXmlNode* root, const std::vector<const CatalogueEntry*>& wanted)
{
    std::unordered_set<wxString> archives;
    std::unordered_set<wxString> keys;
    for (const CatalogueEntry* entry : wanted) {
        archives.insert(entry->archive);
        keys.insert(EntryKey(entry->archive, entry->type, DateText(entry->created)));
    }
    std::unordered_set<wxString> present;
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        const wxString archive = NameOfRecord(AttributeOf(child, "Path"));
        if (!IsElement(child, "Backup") || !archives.count(archive))
            continue;
        wxString key = EntryKey(archive, AttributeOf(child, "Type"), AttributeOf(child, "Date"));
        if (keys.count(key))
            present.insert(std::move(key));
    }
    return present;
}

// Appends the entries, in order, each unless the file holds the very same
// one already (a load may have catalogued a new archive before its worker
// appended it), reading and saving the file once. False when an entry
// cannot be written or the file could not be saved (`why`, when given, then
// names the file and the system's reason); nothing is written when none of
// the entries can be.
bool AppendEntries(const Job& job, const std::vector<CatalogueEntry>& entries, wxString* why = nullptr)
{
    std::vector<const CatalogueEntry*> writable;
    for (const CatalogueEntry& entry : entries) {
        if (CanBeWritten(entry))
            writable.push_back(&entry);
    }
    if (writable.empty())
        return entries.empty();
    wxLogNull silence;
    CatalogueHold hold(CatalogueLock());
    const wxString path = CataloguePath(job);
    wxXmlDocument document;
    if (!LoadOrCreate(path, DataFileLimits::kBackupCatalogue, document, "Backups", true, why))
        return false;

    wxXmlNode* root = document.GetRoot();
    std::unordered_set<wxString> present = KeysPresent(root, writable);
    wxXmlNode* last = LastChild(root);
    const wxXmlNode* const lastBefore = last;
    for (const CatalogueEntry* entry : writable) {
        const wxString date = DateText(entry->created);
        if (!present.insert(EntryKey(entry->archive, entry->type, date)).second)
            continue;
        auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, "Backup");
        element->AddAttribute("Path", RecordedName(entry->archive));
        element->AddAttribute("Type", entry->type);
        element->AddAttribute("Date", date);
        root->InsertChildAfter(element, last);
        last = element;
    }
    const bool saved = last == lastBefore || SaveXmlFile(document, path, why);
    return saved && writable.size() == entries.size();
}

// Fills the job's catalogue with the file's valid entries whose archives
// exist, and collects the paths of every valid entry below the backup
// folder, present or not. `archives` are the archives the folder holds (its
// listing, so that a catalogue of many entries costs no look-up of each).
// An archive named as a backup that the user may not read is left out of
// the catalogue and noted in `unreadable`. A damaged file is kept aside;
// the folder scan then rebuilds the catalogue.
void ReadListedBackups(Job& job, const wxString& backupFolder, const std::vector<wxString>& archives,
                       std::set<wxString>& listed, UnreadableBackupList& unreadable)
{
    std::unordered_set<std::string> present;
    for (const wxString& archive : archives)
        present.insert(archive.utf8_string());
    // The listing holds the files named ".zip"; any other is looked up.
    const auto exists = [&present](const wxString& archive) {
        if (archive.EndsWith(".zip"))
            return present.count(archive.utf8_string()) > 0;
        return platform::ClassifyEntry(archive).kind == platform::EntryKind::File;
    };
    const wxString path = CataloguePath(job);
    // Not written again until the job's next backup.
    platform::RemoveNewFilesLeftBeside(path);
    BackupCatalogue found;
    std::set<wxString> foundPaths;
    UnreadableBackupList refused;
    std::set<wxString> refusedPaths;
    LocalDateReader dates;
    const XmlFileState state = ReadRootChildren(
        path, DataFileLimits::kBackupCatalogue, [](size_t) {}, [&](const char* name, const char* const* attributes) {
            if (std::strcmp(name, "Backup") != 0)
                return;
            wxString archive = NameOfRecord(XmlAttribute(attributes, "Path"));
            const wxString type = XmlAttribute(attributes, "Type");
            wxDateTime created;
            if (archive.empty() || type.empty() || !dates.Parse(XmlAttribute(attributes, "Date"), created))
                return;
            if (!IsInsideBackupFolder(archive, backupFolder))
                return;
            if (exists(archive) && !refusedPaths.count(archive)) {
                wxString why;
                if (!foundPaths.count(archive) && IsBackupArchiveName(LastPathComponent(archive)))
                    why = WhyReadingArchiveIsRefused(archive);
                if (why.empty()) {
                    found[created] = std::make_pair(archive, type);
                } else {
                    refusedPaths.insert(archive);
                    refused.push_back({archive, why});
                }
            }
            foundPaths.insert(std::move(archive));
        });
    if (state == XmlFileState::Damaged)
        KeepFileAside(path);
    if (state != XmlFileState::Loaded)
        return;
    job.GetBackups() = std::move(found);
    listed = std::move(foundPaths);
    unreadable = std::move(refused);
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
    // Written rarely: what a write cut off left beside the file goes here.
    platform::RemoveNewFilesLeftBeside(NotesPath(job));
    BackupNoteList& notes = job.GetBackupNotes();
    notes.clear();
    BackupNoteList read;
    // Room for as many notes as the file could hold: the toolkit's texts are
    // copied, not moved, when a list grows, and room never written takes no
    // memory.
    const auto reserve = [&read](size_t fileSize) { read.reserve(fileSize / kSmallestNote.size()); };
    const XmlFileState state = ReadRootChildren(
        NotesPath(job), DataFileLimits::kBackupNotes, reserve, [&read](const char* name, const char* const* attributes) {
            if (std::strcmp(name, "Note") != 0)
                return;
            wxString file = NameOfRecord(XmlAttribute(attributes, "file"));
            wxString note = XmlAttribute(attributes, "note");
            if (!file.empty() && !note.empty())
                read.emplace_back(std::move(file), std::move(note));
        });
    if (state == XmlFileState::Loaded)
        notes = std::move(read);
}

void BackupEngine::ReadBackupsList(Job& job)
{
    {
        wxLogNull silence;
        CatalogueHold hold(CatalogueLock());
        job.GetBackups().clear();
        const wxString backupFolder = job.GetBackupFolder();
        UnreadableBackupList unlistable;
        const std::vector<wxString> archives = ListBackupArchives(backupFolder, &unlistable);
        std::set<wxString> listed;
        UnreadableBackupList unreadable;
        ReadListedBackups(job, backupFolder, archives, listed, unreadable);
        unreadable.insert(unreadable.begin(), unlistable.begin(), unlistable.end());

        // Every archive the file lists is skipped here, also one whose entry
        // was replaced in memory by another of the same date: re-examining it
        // would append it again at every load. Of two archives with one
        // creation date the one met later is kept in memory, as
        // Job::AddBackup does everywhere.
        std::vector<CatalogueEntry> found;
        for (const wxString& archive : archives) {
            if (listed.count(archive))
                continue;
            const BackupHeader header = ReadBackupHeader(archive);
            if (header.type.empty() || !header.created.IsValid()) {
                NoteIfHeaderNotRead(archive, unreadable);
                continue;
            }
            job.AddBackup(header.created, archive, header.type);
            found.push_back({archive, header.type, header.created});
        }
        AppendEntries(job, found);
        job.GetUnreadableBackups() = std::move(unreadable);
    }
    // Told once the catalogue is let go: the telling may run the calls
    // waiting for the GUI thread.
    TellUnreadableBackups(job.GetTitle(), job.GetUnreadableBackups());
}

bool BackupEngine::AppendBackupsListEntry(const Job& job, const wxString& archive, const wxString& type)
{
    return AppendEntries(job, {{archive, type, FindCreationDate(archive)}});
}

bool BackupEngine::AppendBackupsListEntry(const Job& job, const wxString& archive, const wxString& type,
                                          const wxDateTime& created, wxString* why)
{
    return AppendEntries(job, {{archive, type, created}}, why);
}

bool BackupEngine::RemoveBackupsListEntries(const Job& job, const wxString& archive, wxString* why)
{
    wxLogNull silence;
    CatalogueHold hold(CatalogueLock());
    const wxString path = CataloguePath(job);
    wxXmlDocument document;
    switch (LoadXmlDataFile(path, document, DataFileLimits::kBackupCatalogue)) {
    case XmlFileState::Loaded:
        break;
    case XmlFileState::Unreadable:
        return ReadFailed(path, why);
    case XmlFileState::Missing:
    case XmlFileState::Damaged:
    case XmlFileState::TooLarge:
        return true;
    }
    wxXmlNode* root = document.GetRoot();
    bool removed = false;
    for (wxXmlNode* child = root->GetChildren(); child;) {
        wxXmlNode* next = child->GetNext();
        if (IsElement(child, "Backup") && NameOfRecord(AttributeOf(child, "Path")) == archive) {
            root->RemoveChild(child);
            delete child;
            removed = true;
        }
        child = next;
    }
    return !removed || SaveXmlFile(document, path, why);
}

bool BackupEngine::SaveBackupNote(const Job& job, const wxString& archive, const wxString& note)
{
    if (!IsXmlText(note))
        return false;
    wxLogNull silence;
    CatalogueHold hold(CatalogueLock());
    const wxString path = NotesPath(job);
    wxXmlDocument document;
    if (!LoadOrCreate(path, DataFileLimits::kBackupNotes, document, "BackupNotes", false))
        return false;

    wxXmlNode* root = document.GetRoot();
    for (wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (IsElement(child, "Note") && NameOfRecord(child->GetAttribute("file", wxString())) == archive) {
            // Taken off and put back, so that "note" stays after "file".
            child->DeleteAttribute("note");
            child->AddAttribute("note", note);
            return SaveXmlFile(document, path);
        }
    }
    auto* entry = new wxXmlNode(wxXML_ELEMENT_NODE, "Note");
    entry->AddAttribute("file", RecordedName(archive));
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
