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
#include "core/DataFileLimits.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "engine/TempFolderScope.h"
#include "platform/FileEntries.h"
#include "platform/Folders.h"
#include "core/RecordedNames.h"

namespace {

const wxString kManifestName = ".quorvelinfo";

bool IsManifestEntry(const wxString& root, const StoredZipName& entry, wxString& target)
{
    return !entry.isFolder && ZipNameTarget(root, entry.name, target) && LastPathComponent(target) == kManifestName;
}

// The elements of a manifest's header: what the lookups read.
bool IsManifestHeaderElement(const char* name)
{
    for (const char* header : {"JobSource", "JobType", "DateTime", "AssociatedParentBackup"}) {
        if (std::strcmp(name, header) == 0)
            return true;
    }
    return false;
}

// The header of the archive's manifest, extracted into the scope's fresh
// work folder.
bool LoadManifest(const wxString& archive, TempFolderScope& scope, wxXmlDocument& document)
{
    const wxString folder = scope.GetPath();
    return !folder.empty() && BackupEngine::LoadManifestHeader(archive, folder, document);
}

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
// listed (its permissions, an I/O error) is noted in `unlistable`, when
// given, with the system's reason. A folder that is not there holds none.
void CollectArchives(const wxString& folder, std::vector<wxString>& archives, UnreadableBackupList* unlistable)
{
    platform::FolderListing listing = platform::ListFolder(folder);
    if (!listing.opened && listing.error != ENOENT && unlistable)
        unlistable->push_back({folder, wxString::FromUTF8(std::strerror(listing.error))});
    std::sort(listing.names.begin(), listing.names.end());
    std::vector<wxString> subfolders;
    for (const wxString& name : listing.names) {
        const wxString path = folder + name;
        switch (platform::ClassifyEntry(path).kind) {
        case platform::EntryKind::File:
            if (name.EndsWith(".zip"))
                archives.push_back(path);
            break;
        case platform::EntryKind::Folder:
            subfolders.push_back(path + kPathSeparator);
            break;
        case platform::EntryKind::Skipped:
        case platform::EntryKind::Unexamined:
            break;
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
    TempFolderScope scope;
    wxXmlDocument manifest;
    if (!LoadManifest(archive, scope, manifest))
        return false;

    const wxString jobSource = job.GetSource();
    wxString source;
    wxString recordedType;
    for (const wxXmlNode* child = manifest.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (IsElement(child, "JobSource")) {
            source = NameOfRecord(child->GetAttribute("Source", wxString()));
            if (source != jobSource)
                return false;
        } else if (IsElement(child, "JobType")) {
            recordedType = child->GetAttribute("Type", wxString());
        } else if (IsElement(child, "DateTime")) {
            if (const wxXmlNode* creationDate = CreationDateElement(child)) {
                ParseCreationDate(creationDate, created);
                return source == jobSource && (anyType || recordedType == type);
            }
        }
    }
    return false;
}

}  // namespace

bool BackupEngine::ExtractBackupInfo(const wxString& archive, const wxString& destination, wxString& infoPath)
{
    wxLogNull silence;
    const wxString root = WithTrailingBackslash(destination);
    if (root.empty() || !platform::MakeFolders(root, 0777))
        return false;

    // The archive's own manifest is the one at its root. A manifest deeper
    // inside belongs to a restored backup that was itself backed up; it is
    // used only when the archive has none at its root.
    const wxString rootManifest = root + kManifestName;
    ZipArchive zip(archive);
    size_t chosen = zip.Count();
    wxString chosenTarget;
    for (size_t i = 0; i < zip.Count(); ++i) {
        boost::this_thread::interruption_point();
        wxString target;
        if (!IsManifestEntry(root, zip.Name(i), target))
            continue;
        if (target == rootManifest || chosen == zip.Count()) {
            chosen = i;
            chosenTarget = target;
        }
        if (target == rootManifest)
            break;
    }
    if (chosen == zip.Count() || zip.Extract(chosen, root) != ZipEntryOutcome::Written)
        return false;
    infoPath = chosenTarget;
    return true;
}

// A manifest far larger than any the program writes is not read, as if it
// were damaged.
bool BackupEngine::LoadManifestHeader(const wxString& archive, const wxString& work, wxXmlDocument& header)
{
    static const XmlRootChildFilter kHeader = IsManifestHeaderElement;
    wxString infoPath;
    return ExtractBackupInfo(archive, work, infoPath) &&
           LoadXmlDataFile(infoPath, header, DataFileLimits::kManifest, &kHeader) == XmlFileState::Loaded;
}

wxString BackupEngine::FindBackupType(const wxString& archive)
{
    TempFolderScope scope;
    wxXmlDocument manifest;
    if (!LoadManifest(archive, scope, manifest))
        return wxString();
    for (const wxXmlNode* child = manifest.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (!IsElement(child, "JobType"))
            continue;
        const wxString type = child->GetAttribute("Type", wxString());
        if (!type.empty())
            return type;
    }
    return wxString();
}

wxString BackupEngine::FindParentBackup(const wxString& archive)
{
    TempFolderScope scope;
    wxXmlDocument manifest;
    if (!LoadManifest(archive, scope, manifest))
        return wxString();
    for (const wxXmlNode* child = manifest.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        boost::this_thread::interruption_point();
        if (!IsElement(child, "AssociatedParentBackup"))
            continue;
        const wxString parent = NameOfRecord(child->GetAttribute("ParentBackup", wxString()));
        if (!parent.empty())
            return parent;
    }
    return wxString();
}

wxDateTime BackupEngine::FindCreationDate(const wxString& archive)
{
    TempFolderScope scope;
    wxXmlDocument manifest;
    return LoadManifest(archive, scope, manifest) ? CreationDateOf(manifest) : wxDateTime();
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
