// What the engine reads from a backup archive: its manifest ".quorvelinfo"
// (kind, parent, creation date), the job's most recent archive, and the
// whole archive unpacked into a folder.
#include "engine/BackupEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>
#include <wx/zipstrm.h>

#include "core/ExtractZip.h"
#include "core/FileUtil.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "engine/ManifestHeader.h"
#include "engine/UnreadableBackups.h"
#include "platform/FileEntries.h"
#include "platform/Folders.h"
#include "core/RecordedNames.h"

namespace {

// The first child named "JobCreationDate" of a "DateTime" element, or nullptr.
const wxXmlNode* CreationDateElement(const wxXmlNode* dateTime)
{
    for (const wxXmlNode* child = dateTime->GetChildren(); child; child = child->GetNext()) {
        if (IsElement(child, "JobCreationDate"))
            return child;
    }
    return nullptr;
}

// Parses an ISO 8601 "Date" into `when`; a text that does not parse leaves
// `when` as it was.
void ParseCreationDate(const wxXmlNode* creationDate, wxDateTime& when)
{
    wxDateTime parsed;
    if (parsed.ParseISOCombined(creationDate->GetAttribute("Date", wxString()), 'T'))
        when = parsed;
}

// The manifest's creation date; invalid when it records none.
wxDateTime CreationDateOf(const wxXmlDocument& manifest)
{
    wxDateTime created;
    for (const wxXmlNode* child = manifest.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (!IsElement(child, "DateTime"))
            continue;
        if (const wxXmlNode* creationDate = CreationDateElement(child))
            ParseCreationDate(creationDate, created);
    }
    return created;
}

// Collects the archives below `folder`; a folder that is there but cannot be
// listed (its permissions, an I/O error), and a backup's name there that
// is no regular file, are noted in `unlistable`, when given, with the
// system's reason. A folder that is not there holds none.
void CollectArchives(const wxString& folder, std::vector<wxString>& archives, UnreadableBackupList* unlistable)
{
    platform::FolderListing listing = platform::ListFolder(folder);
    if (!listing.opened && listing.error != ENOENT && unlistable)
        unlistable->push_back({folder, wxString::FromUTF8(std::strerror(listing.error))});
    std::sort(listing.names.begin(), listing.names.end());
    std::vector<wxString> subfolders;
    for (const wxString& name : listing.names) {
        const wxString path = folder + name;
        const platform::EntryKind kind = platform::ClassifyEntry(path).kind;
        if (kind == platform::EntryKind::File) {
            if (name.EndsWith(".zip"))
                archives.push_back(path);
        } else if (IsBackupArchiveName(name)) {
            // A backup's name that leads to no file (a link to nothing or
            // to a disk not mounted, a folder, a pipe, a device) is a backup
            // that cannot be read, told with its reason: never passed over
            // for an older one, nor a folder walked for backups. One gone
            // since the folder was listed (deleted meanwhile) is no backup.
            if (unlistable && !IsNotThere(path))
                NoteIfUnreadable(path, *unlistable);
        } else if (kind == platform::EntryKind::Folder) {
            subfolders.push_back(path + kPathSeparator);
        }
    }
    for (const wxString& subfolder : subfolders)
        CollectArchives(subfolder, archives, unlistable);
}

struct Candidate {
    wxString path;
    wxDateTime created;
};

// Reads one archive's manifest for FindMostRecentBackup: true, with the
// archive's creation time, when it belongs to the job's source and is of the
// kind asked for.
bool IsCandidate(const wxString& archive, const Job& job, const wxString& type, bool anyType,
                 wxDateTime& created)
{
    created = wxDateTime::Now();
    created.SetMillisecond(0);
    wxXmlDocument manifest;
    if (!BackupEngine::LoadManifestHeader(archive, manifest))
        return false;

    // The header's elements in whatever order they come, the first of each
    // kind counting.
    const wxXmlNode* source = nullptr;
    const wxXmlNode* recordedType = nullptr;
    const wxXmlNode* creationDate = nullptr;
    for (const wxXmlNode* child = manifest.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (!source && IsElement(child, "JobSource"))
            source = child;
        else if (!recordedType && IsElement(child, "JobType"))
            recordedType = child;
        else if (!creationDate && IsElement(child, "DateTime"))
            creationDate = CreationDateElement(child);
    }
    if (!source || !creationDate || NameOfRecord(source->GetAttribute("Source", wxString())) != job.GetSource())
        return false;
    ParseCreationDate(creationDate, created);
    return anyType || (recordedType ? recordedType->GetAttribute("Type", wxString()) : wxString()) == type;
}

}  // namespace

bool BackupEngine::ExtractBackupInfo(const wxString& archive, const wxString& destination, wxString& infoPath)
{
    wxLogNull silence;
    const wxString root = WithTrailingBackslash(destination);
    if (root.empty() || !platform::MakeFolders(root, 0777))
        return false;
    ZipArchive zip(archive);
    wxString target;
    const size_t chosen = ManifestIndex(zip, root, target);
    if (chosen == zip.Count() || zip.Extract(chosen, root) != ZipEntryOutcome::Written)
        return false;
    infoPath = target;
    return true;
}

// Read in memory, where nothing is written, and only as far as the header:
// a question over all of a job's backups reads many.
bool BackupEngine::LoadManifestHeader(const wxString& archive, wxXmlDocument& header)
{
    wxLogNull silence;
    return ReadManifestHeader(archive, header).read;
}

BackupHeader BackupEngine::ReadBackupHeader(const wxString& archive)
{
    wxXmlDocument manifest;
    return LoadManifestHeader(archive, manifest) ? HeaderOfManifest(manifest) : BackupHeader();
}

BackupHeader BackupEngine::HeaderOfManifest(const wxXmlDocument& manifest)
{
    BackupHeader header;
    // The first kind and the first parent recorded count.
    for (const wxXmlNode* child = manifest.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        boost::this_thread::interruption_point();
        if (header.type.empty() && IsElement(child, "JobType"))
            header.type = child->GetAttribute("Type", wxString());
        else if (header.parent.empty() && IsElement(child, "AssociatedParentBackup"))
            header.parent = NameOfRecord(child->GetAttribute("ParentBackup", wxString()));
    }
    header.created = CreationDateOf(manifest);
    return header;
}

wxString BackupEngine::FindBackupType(const wxString& archive)
{
    return ReadBackupHeader(archive).type;
}

wxString BackupEngine::FindParentBackup(const wxString& archive)
{
    return ReadBackupHeader(archive).parent;
}

wxDateTime BackupEngine::FindCreationDate(const wxString& archive)
{
    return ReadBackupHeader(archive).created;
}

wxDateTime BackupEngine::ManifestCreationDate(const wxXmlDocument& manifest)
{
    return manifest.GetRoot() ? CreationDateOf(manifest) : wxDateTime();
}

std::vector<wxString> BackupEngine::ListBackupArchives(const wxString& folder, UnreadableBackupList* unlistable)
{
    std::vector<wxString> archives;
    if (!folder.empty())
        CollectArchives(WithTrailingBackslash(folder), archives, unlistable);
    return archives;
}

wxString BackupEngine::FindMostRecentBackup(const Job& job, const wxString& type, bool anyType)
{
    std::vector<Candidate> candidates;
    for (const wxString& archive : ListBackupArchives(job.GetBackupFolder())) {
        wxDateTime created;
        if (IsCandidate(archive, job, type, anyType, created))
            candidates.push_back({archive, created});
    }
    // The latest creation time wins; among equals, the first path in plain
    // character order.
    const auto best = std::min_element(candidates.begin(), candidates.end(),
                                       [](const Candidate& a, const Candidate& b) {
                                           if (a.created != b.created)
                                               return a.created.IsLaterThan(b.created);
                                           return a.path.compare(b.path) < 0;
                                       });
    return best == candidates.end() ? wxString() : best->path;
}

bool BackupEngine::ExtractBackupZip(const wxString& archive, const wxString& destination, const Job& job,
                                    ZipExtraction* result)
{
    ZipArchive zip(archive);
    return ExtractBackupZip(zip, destination, job, result, platform::RestoredRoot());
}

bool BackupEngine::ExtractBackupZip(ZipArchive& zip, const wxString& destination, const Job& job,
                                    ZipExtraction* result, const platform::RestoredRoot& restoredRoot)
{
    Logger* logger = Manager::Instance()->GetLogger();
    const wxString root = WithTrailingBackslash(destination);
    if (root.empty() || (!zip.IsOk() && zip.Count() == 0)) {
        if (result)
            *result = ZipExtraction();
        return false;
    }
    logger->SetProgressRange(static_cast<int>(zip.Count()), &job);
    const ZipExtraction extraction = ExtractZipArchive(
        zip, root,
        [&](size_t index, const StoredZipName& entry, const ZipEntryResult& what) {
            const wxString problem = ZipEntryProblem(entry, what, root);
            if (!problem.empty())
                logger->Log(problem, &job);
            logger->SetTaskText(wxString::Format("Analyzed: \"%s\".", NativeZipName(entry.shown)), &job);
            const int analyzed = static_cast<int>(index) + 1;
            logger->SetStatusText(wxString::Format("Analyzed: %d", analyzed), &job);
            logger->SetProgressValue(analyzed, &job);
        },
        true, restoredRoot);
    for (const platform::RestoredFolders::NotStamped& folder : extraction.notStamped)
        logger->Log(platform::RestoredFolders::NotStampedLine(root, folder), &job);
    if (result)
        *result = extraction;
    return extraction.Complete();
}
