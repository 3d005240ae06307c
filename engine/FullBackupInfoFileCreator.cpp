/*
 * Builds a full backup's manifest while wxDir walks the source, calling OnDir, OnFile and
 * OnOpenError on this object. The openFolders stack holds the folders around the current entry.
 * Leaving a folder hands the folder entered last to folderFound, unless OnOpenError marked it
 * first. OnFile appends each selected file to names and, unless checksums are left to the archive,
 * reads its checksum and size into records. After the archive is written, RecordStoredFiles
 * replaces the records with what it stored and SetCreated re-dates the header. SaveInfoFile then
 * serializes the header tree plus one File line per name.
 */
#include "engine/FullBackupInfoFileCreator.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include <boost/thread/thread.hpp>
#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "core/AppConstants.h"
#include "core/FileUtil.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "engine/BackupEngine.h"
#include "engine/Checksums.h"
#include "engine/ManifestBytes.h"
#include "engine/SourceFolderRecord.h"
#include "engine/OpenedFile.h"
#include "engine/StoredFile.h"
#include "engine/Traversers.h"
#include "jobs/Job.h"
#include "platform/AtomicFile.h"
#include "platform/NativePath.h"
#include "core/RecordedNames.h"
#include "platform/ExactFileNames.h"

namespace {

// A message shown as the task text and added as a log line.
void ReportLine(const wxString& message, const Job* job)
{
    TheLogger().SetTaskText(message, job);
    TheLogger().Log(message, job);
}

int ClampedToInt(int64_t value)
{
    // Keeps the progress range within an int: a count of 3000000000 becomes 2147483647, and a
    // negative count becomes 0.
    return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

wxXmlNode* NewElement(wxXmlNode* parent, const wxString& name)
{
    // With a null parent the new element belongs to no tree, so the caller must own it;
    // WriteHeader keeps such a root in rootNode.
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (parent)
        parent->AddChild(element);
    return element;
}

void SetAttributeValue(wxXmlNode* element, const wxString& name, const wxString& value)
{
    // Overwrites an existing attribute rather than adding a second one of the same name, so
    // SetCreated can re-date the Date that WriteHeader added.
    for (wxXmlAttribute* attribute = element->GetAttributes(); attribute; attribute = attribute->GetNext()) {
        if (attribute->GetName() == name) {
            attribute->SetValue(value);
            return;
        }
    }
    element->AddAttribute(name, value);
}

}  // namespace

FullBackupInfoFileCreator::FullBackupInfoFileCreator(const Job* job, const wxString& root, bool isShadowCopy,
                                                     const wxString& workFolder, const wxDateTime& createdAt)
    : isShadowCopy(isShadowCopy), job(job), root(WithTrailingBackslash(root)),
      created(createdAt.IsValid() ? createdAt : wxDateTime::Now())
{
    TheLogger().Log("Searching directory.", job);
    TheLogger().SetProgressRange(ClampedToInt(job->GetSourceFileCount()), job);
    // The manifest path is built from the work folder, never from root, so the walk only reads the
    // source.
    infoFilePath = WithTrailingBackslash(workFolder) + AppConstants::InfoFileName;
    WriteHeader();
}

FullBackupInfoFileCreator::~FullBackupInfoFileCreator() = default;

void FullBackupInfoFileCreator::WriteHeader()
{
    // reset deletes any earlier tree, and dateNode is then pointed into the new one, so it never
    // refers to a freed node.
    rootNode.reset(NewElement(nullptr, "BackupInfo"));
    NewElement(rootNode.get(), "JobName")->AddAttribute("Title", job->GetTitle());
    NewElement(rootNode.get(), "JobSource")->AddAttribute("Source", RecordedName(job->GetSource()));
    AddSourceFolderRecord(rootNode.get(), root);
    NewElement(rootNode.get(), "JobType")->AddAttribute("Type", BackupEngine::GetBackupTypeShortName(BackupTypeFull));
    dateNode = NewElement(NewElement(rootNode.get(), "DateTime"), "JobCreationDate");
    dateNode->AddAttribute("Date", created.FormatISOCombined('T'));
    records.clear();
}

void FullBackupInfoFileCreator::SetCreated(const wxDateTime& createdAt)
{
    created = createdAt;
    SetAttributeValue(dateNode, "Date", created.FormatISOCombined('T'));
}

int FullBackupInfoFileCreator::RecordStoredFiles(const std::vector<StoredFile>& stored)
{
    int notStored = 0;
    // Rebuilds records with one entry per name, index for index. With 3 names and 2 stored entries
    // whose second has stored false, entries 1 and 2 count as not stored, and the result is 2.
    records.assign(names.size(), StoredFile());
    for (size_t i = 0; i < records.size(); ++i) {
        if (i < stored.size() && stored[i].stored)
            records[i] = stored[i];
        else
            ++notStored;
    }
    return notStored;
}

bool FullBackupInfoFileCreator::Traverse()
{
    openFolders.clear();
    const bool listed = TraverseBackupSource(root, *this, LeftOutFolders(*job, root),
                                             [this](const wxString& line) { TheLogger().Log(line, job); });
    // An empty path closes every open folder after handing on the one entered last, so a final
    // folder that holds no files is still passed to folderFound.
    LeaveFoldersOutside(wxString());
    return listed;
}

void FullBackupInfoFileCreator::LeaveFoldersOutside(const wxString& path)
{
    HandOnEnteredFolder();
    // The separator is appended before the prefix test, so an open "C:\a\b" is left when the path
    // is "C:\a\bc".
    while (!openFolders.empty() && (path.empty() || !path.StartsWith(openFolders.back().path + kPathSeparator)))
        openFolders.pop_back();
}

void FullBackupInfoFileCreator::HandOnEnteredFolder()
{
    // A folder that cannot be listed is met right after it is entered.
    if (openFolders.empty() || openFolders.back().handedOn)
        return;
    OpenFolder& entered = openFolders.back();
    entered.handedOn = true;
    platform::FileStamp stamp;
    // A folder whose stamp cannot be read is marked handed on but never reaches folderFound, so
    // the archive does not store it.
    if (folderFound && platform::StampOf(entered.path, stamp))
        folderFound(platform::BytesOfName(RelativePath(root, entered.path)), stamp);
}

wxDirTraverseResult FullBackupInfoFileCreator::OnOpenError(const wxString& path)
{
    // A folder entered and not listed, or an entry that could not even be
    // examined.
    if (!openFolders.empty() && openFolders.back().path == path && !openFolders.back().handedOn) {
        openFolders.back().handedOn = true;
        ++foldersNotRead;
    } else {
        // Met while the folder entered last is listed: it is not read
        // whole, and is not stored.
        if (!openFolders.empty())
            openFolders.back().handedOn = true;
        ++entriesNotExamined;
    }
    return wxDIR_IGNORE;
}

wxDirTraverseResult FullBackupInfoFileCreator::OnDir(const wxString& path)
{
    boost::this_thread::interruption_point();
    // Closes the folders that do not contain this one before pushing it, so the stack holds only
    // its ancestors.
    LeaveFoldersOutside(path);
    if (!IsFolderExcluded(*job, root, path)) {
        openFolders.push_back({path});
        return wxDIR_CONTINUE;
    }
    const wxString relative = RelativePath(root, WithTrailingBackslash(path));
    ReportLine(wxString::Format("Folder excluded: \"%s\" .", relative), job);
    // An excluded folder is never pushed, so it is never handed on, and wxDIR_IGNORE skips its
    // contents.
    return wxDIR_IGNORE;
}

wxDirTraverseResult FullBackupInfoFileCreator::OnFile(const wxString& path)
{
    boost::this_thread::interruption_point();
    LeaveFoldersOutside(path);
    // A manifest that a restore left in the source seen through a shadow
    // copy is none of the user's files.
    if (isShadowCopy && LastPathComponent(path) == AppConstants::InfoFileName)
        return wxDIR_CONTINUE;
    // Suppresses wx error messages for the rest of this call while the file is examined.
    wxLogNull silence;

    ++filesSeen;
    TheLogger().SetProgressValue(filesSeen, job);
    const wxString relative = RelativePath(root, path);
    if (IsFileExcluded(*job, root, path)) {
        ReportLine("File excluded: \"" + relative + "\" .", job);
        return wxDIR_CONTINUE;
    }
    // The archive's own manifest takes this name.
    if (relative == AppConstants::InfoFileName)
        return wxDIR_CONTINUE;

    // The name is added before fileFound is called, which is what makes the new file the last of
    // GetNames() inside the callback.
    names.Add(platform::BytesOfName(relative));
    ReportLine("Found: \"" + relative + "\".", job);
    TheLogger().SetTaskText("Checking: \"" + relative + "\".", job);
    AddFileRecord(path, relative);
    TheLogger().SetStatusText(wxString::Format("Files found so far: %d.", filesSeen), job);
    if (fileFound)
        fileFound();
    return wxDIR_CONTINUE;
}

void FullBackupInfoFileCreator::AddFileRecord(const wxString& path, const wxString& relative)
{
    // Left to the archive: the records are made when the files are stored.
    if (checksumsFromArchive)
        return;
    // The length and the checksum of the one opening: a file that changes
    // meanwhile is described as one version of it.
    OpenedFile file(NativePath(path));
    StoredFile record;
    // The checksum and the length both come from this one opening, so the record describes a
    // single version of the file.
    const wxString checksum = FileCrc32(file);
    if (checksum == kUnreadableChecksum) {
        TheLogger().Log("File could not be read: \"" + relative + "\".", job);
    } else {
        record.stored = true;
        // The checksum is a hex string, so it is parsed in base 16.
        record.crc = static_cast<uint32_t>(std::stoul(checksum.utf8_string(), nullptr, 16));
        record.size = static_cast<int64_t>(file.Length() - file.Left());
    }
    records.push_back(record);
}

void FullBackupInfoFileCreator::AppendRecords(std::string& bytes) const
{
    const std::string unreadable = kUnreadableChecksum.utf8_string();
    for (size_t i = 0; i < names.size(); ++i) {
        // A name with no record gets a default StoredFile, which is written with the unreadable
        // checksum.
        const StoredFile record = i < records.size() ? records[i] : StoredFile();
        bytes += "  <File name=\"";
        AppendEscapedAttribute(bytes, RecordedNameOfBytes(names[i]));
        bytes += "\" checksum=\"";
        bytes += record.stored ? Crc32ToHex(record.crc) : unreadable;
        bytes += "\" size=\"";
        bytes += std::to_string(record.size);
        bytes += "\"/>\n";
    }
}

bool FullBackupInfoFileCreator::SaveInfoFile(wxString* why)
{
    if (rootNode)
        document.SetRoot(rootNode.release());
    std::string bytes;
    if (!ManifestBytes(document, names.size() * 96, [this](std::string& records) { AppendRecords(records); }, bytes,
                       why))
        return false;
    // The bytes replace any file at infoFilePath in one step; any failure reason is left in why.
    return platform::WriteFileAtomically(infoFilePath, bytes, why);
}
