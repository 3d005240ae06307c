// Reading the change records of a manifest and applying them to a folder
// that holds the state of the backup's parent.

#include "engine/ChangeRecords.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "core/FileUtil.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/BlockFile.h"
#include "engine/PatchApplier.h"
#include "engine/TempFolderScope.h"
#include "platform/FileStamps.h"
#include "platform/Folders.h"
#include "platform/SparseWriter.h"
#include "core/RecordedNames.h"

namespace {

// Uses lstat, so a link is judged as itself and never by what it points at.
bool IsLink(const wxString& path)
{
    struct stat info {};
    return ::lstat(path.fn_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// True for any entry, a dangling link included, since lstat does not follow links.
bool Exists(const wxString& path)
{
    struct stat info {};
    return ::lstat(path.fn_str(), &info) == 0;
}

// A link to a folder is not a folder here, as lstat reports the link.
bool IsFolder(const wxString& path)
{
    struct stat info {};
    return ::lstat(path.fn_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Copies `source` to a new file at `target`, replacing a file (or a link)
// standing there, with the mode and time of `source`; runs of zero blocks
// are left as holes, and a partial copy is removed. 0, or the system's
// reason why the copy could not be made.
int CopyReplacing(const wxString& source, const wxString& target)
{
    BlockFile from(source, BlockFile::Mode::Read);
    if (!from.IsOpen())
        return errno != 0 ? errno : EIO;
    if (!CreateParentFolders(target))
        return errno != 0 ? errno : EIO;
    // A file or link at the target is removed first, so the new file is never written through a
    // link. A folder there is left in place, so the create below fails for it.
    if (Exists(target) && !IsFolder(target))
        ::unlink(target.fn_str());
    BlockFile to(target, BlockFile::Mode::CreateNew);
    if (!to.IsOpen())
        return errno != 0 ? errno : EIO;
    // Zero runs are written as holes, and the descriptor stays owned by `to`.
    platform::SparseWriter writer(to.Descriptor());
    int error = 0;
    // `failed` always returns false. So `step || failed()` is false exactly when the step fails:
    // it keeps errno of that moment, and the && chain stops there. For example, a failing Finish
    // leaves Close uncalled.
    const auto failed = [&error] {
        error = errno != 0 ? errno : EIO;
        return false;
    };
    const bool complete =
        from.ReadWhole([&](const char* data, size_t size) { return writer.Write(data, size) || failed(); }) &&
        (writer.Finish() || failed()) && (to.Close() || failed());
    // A partial copy is removed, so no half-written file is left at the target.
    if (!complete) {
        ::unlink(target.fn_str());
        return error != 0 ? error : EIO;
    }
    // The stamp is copied only after a complete copy. The return value of CopyStamp is not
    // checked.
    platform::CopyStamp(source, target);
    return 0;
}

// What ApplyChangeRecords reports for one step.
class Application {
public:
    // The two folders are kept in joined form: `work` is where sources and patch data are read,
    // and `target` is what is changed.
    Application(const wxString& workFolder, const wxString& targetFolder, Job& job, bool report)
        : work(WithTrailingBackslash(workFolder)), target(WithTrailingBackslash(targetFolder)), job(job),
          report(report)
    {
    }

    // Joins onto the target folder. On refusal it logs, clears `ok` and returns false, so the
    // caller skips that record.
    bool Target(const wxString& relative, wxString& joined)
    {
        if (JoinRecordedPath(target, relative, joined))
            return true;
        Refused(relative);
        return false;
    }
    // Same as Target, but joined onto the work folder that holds the unpacked step.
    bool Source(const wxString& relative, wxString& joined)
    {
        if (JoinRecordedPath(work, relative, joined))
            return true;
        Refused(relative);
        return false;
    }
    void Refused(const wxString& relative)
    {
        Manager::Instance()->GetLogger()->Log(
            wxString::Format("Refused change record \"%s\": it names a place outside the restored folder.", relative),
            &job);
        ok = false;
    }
    // Logs and clears `ok`. The remaining records are still applied.
    void Failed(const wxString& line)
    {
        Manager::Instance()->GetLogger()->Log(line, &job);
        ok = false;
    }
    // Progress text is shown only when `report` is set. Failures are logged either way.
    void Task(const wxString& line)
    {
        if (report)
            Manager::Instance()->GetLogger()->SetTaskText(line, &job);
    }

    wxString work;
    wxString target;
    Job& job;
    bool report;
    // Set false by the first refusal or failure and never set back. It is the result of
    // ApplyChangeRecords.
    bool ok = true;
};

}  // namespace

// JoinInside alone keeps the path textually below `base`. The loop here also refuses a link on the
// way, which could lead outside.
bool JoinRecordedPath(const wxString& folder, const wxString& relative, wxString& joined)
{
    const wxString base = WithTrailingBackslash(folder);
    if (!JoinInside(base, relative, joined))
        return false;
    // Every folder on the way, below `base`, must be a real folder.
    const wxString rest = WithoutTrailingSeparator(joined.Mid(base.length()));
    // For rest "a/b/c" it checks base+"a", then base+"a/b". The last component is never checked
    // here.
    for (size_t at = rest.find(kPathSeparator); at != wxString::npos; at = rest.find(kPathSeparator, at + 1)) {
        const wxString step = base + rest.Left(at);
        if (IsLink(step)) {
            joined.clear();
            return false;
        }
        // Once a step does not exist, nothing below it can be a link, so checking stops.
        if (!Exists(step))
            break;
    }
    return true;
}

void AddChangeRecord(ChangeRecords& records, const char* name,
                     const std::function<wxString(const char* attribute)>& attribute)
{
    // Only path attributes go through NameOfRecord. The checksum is kept as written.
    const auto path = [&attribute](const char* key) { return NameOfRecord(attribute(key)); };
    // An unknown element name adds nothing. A missing attribute yields empty text.
    if (std::strcmp(name, "File") == 0)
        records.files.push_back({path("name"), attribute("checksum")});
    else if (std::strcmp(name, "FolderForAddition") == 0)
        records.folderAdditions.push_back(path("folder"));
    else if (std::strcmp(name, "FileForAddition") == 0)
        records.fileAdditions.emplace_back(path("source"), path("destination"));
    else if (std::strcmp(name, "FileForDeletion") == 0)
        records.fileDeletions.push_back(path("file"));
    else if (std::strcmp(name, "FolderForDeletion") == 0)
        records.folderDeletions.push_back(path("folder"));
    else if (std::strcmp(name, "FileToBePatched") == 0)
        records.patches.emplace_back(path("destination"), path("patchdata"));
    else if (std::strcmp(name, "FolderToBeStamped") == 0)
        records.folderStamps.emplace_back(path("folder"), path("source"));
}

// A document without a root gives empty records.
ChangeRecords BackupEngine::ReadChangeRecords(const wxXmlDocument& manifest)
{
    ChangeRecords records;
    if (!manifest.GetRoot())
        return records;
    for (const wxXmlNode* child = manifest.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        // Lets a boost thread interrupt cancel the reading between elements.
        boost::this_thread::interruption_point();
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        AddChangeRecord(records, child->GetName().utf8_str(),
                        [child](const char* key) { return child->GetAttribute(key, wxString()); });
    }
    return records;
}

// Only the deletion, addition and patch lists are applied here. `files` and `folderStamps` are not
// used.
bool BackupEngine::ApplyChangeRecords(const ChangeRecords& records, const wxString& workFolder,
                                      const wxString& targetFolder, Job& job, bool report)
{
    // Silences wx log messages for the whole application.
    wxLogNull quiet;
    Application run(workFolder, targetFolder, job, report);
    // Deletions first, so that a path that changed from file to folder, or
    // the reverse, ends in its new state.
    for (const wxString& file : records.fileDeletions) {
        boost::this_thread::interruption_point();
        wxString path;
        // A refused path, or one that no longer exists, is skipped. A missing file is not a
        // failure.
        if (!run.Target(file, path) || !Exists(path))
            continue;
        // A folder named by a file deletion is reported as failed and left in place.
        if (IsFolder(path) || ::unlink(path.fn_str()) != 0)
            run.Failed(wxString::Format("File could not be deleted: \"%s\".", path));
        else
            run.Task(wxString::Format("File Deleted: \"%s\".", path));
    }
    for (const wxString& folder : records.folderDeletions) {
        boost::this_thread::interruption_point();
        wxString path;
        if (!run.Target(folder, path) || !Exists(path))
            continue;
        platform::RemoveTreeWithoutFollowingLinks(path);
        // Success is judged by whether the path still exists afterwards, not by the return value
        // of the removal.
        if (Exists(path))
            run.Failed(wxString::Format("Folder could not be deleted: \"%s\".", path));
        else
            run.Task(wxString::Format("Folder Deleted: \"%s\".", path));
    }
    for (const wxString& folder : records.folderAdditions) {
        boost::this_thread::interruption_point();
        wxString path;
        if (!run.Target(folder, path))
            continue;
        // A folder that already exists counts as added.
        if (IsFolder(path) || platform::MakeFolders(path, 0777))
            run.Task(wxString::Format("Folder Added: \"%s\".", path));
        else
            run.Failed(wxString::Format("Folder could not be made: \"%s\".", path));
    }
    for (const auto& addition : records.fileAdditions) {
        boost::this_thread::interruption_point();
        wxString source;
        wxString path;
        // The source is joined on the work folder and the destination on the target folder. Either
        // refusal skips the addition.
        if (!run.Source(addition.first, source) || !run.Target(addition.second, path))
            continue;
        if (const int error = CopyReplacing(source, path))
            run.Failed(wxString::Format("File could not be added: \"%s\" (%s).", path,
                                        wxString::FromUTF8(std::strerror(error))));
        else
            run.Task(wxString::Format("File Added: \"%s\".", path));
    }
    for (const auto& patch : records.patches) {
        boost::this_thread::interruption_point();
        wxString path;
        wxString info;
        // `info` is the patch data inside the work folder. Its own mode and time become the file's
        // on success.
        if (!run.Target(patch.first, path) || !run.Source(patch.second, info))
            continue;
        run.Task(wxString::Format("File modified: \"%s\".", path));
        // The earlier version's mode may forbid the rebuilding; the new
        // version's mode and time, which its patch record carries, come last.
        platform::FileStamp earlier;
        const bool stamped = platform::StampOf(path, earlier);
        // If `earlier` could not be read, a failed rebuild leaves the file with this widened mode.
        platform::AllowOwnerReadWrite(path);
        wxString why;
        if (PatchApplier(path, info, run.work).Apply(&why)) {
            platform::CopyStamp(info, path);
        } else {
            if (stamped)
                platform::ApplyStamp(path, earlier);
            run.Failed(wxString::Format("File could not be rebuilt: \"%s\" (%s).", path, why));
        }
    }
    return run.ok;
}
