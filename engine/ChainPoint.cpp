#include "engine/ChainPoint.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "core/AppConstants.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "core/ZipNames.h"
#include "engine/BackupEngine.h"
#include "engine/ChangeRecords.h"
#include "engine/ManifestFiles.h"
#include "engine/ParallelDeflate.h"
#include "engine/ParallelExtract.h"
#include "engine/ParallelTasks.h"
#include "engine/PatchApplier.h"
#include "engine/PatchInfo.h"
#include "engine/WorkerFailure.h"
#include "platform/ExactFileNames.h"
#include "platform/FileStamps.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

namespace {

const wxString kPatchDataFolder = ".patchdata";

wxString CopyName(unsigned copy)
{
    return wxString::Format("copy%u", copy);
}

[[noreturn]] void FailUnread(const wxString& archive)
{
    throw WorkerFailure(wxString::Format("The backup \"%s\" could not be read whole.", archive));
}

}  // namespace

// A step of the chain after the full backup: its archive's entries by name
// and the folder its manifest and patch data are unpacked into.
class ChainPoint::Step {
public:
    Step(size_t index, const ZipArchive& archive, const wxString& folder) : index(index), folder(folder)
    {
        for (size_t i = 0; i < archive.Count(); ++i)
            entries.emplace(archive.RawName(i), i);
    }

    // The entry of a recorded relative path (a folder's entry with
    // `asFolder`); false when the archive has none.
    bool Find(const wxString& relative, size_t& entry, bool asFolder = false) const
    {
        const auto found = entries.find(ZipEntryName(NativePath(relative)) + (asFolder ? "/" : ""));
        if (found == entries.end())
            return false;
        entry = found->second;
        return true;
    }

    const size_t index;
    const wxString folder;
    // Some of the patch data could not be written in the work folder.
    bool patchDataNotWritten = false;

private:
    std::unordered_map<std::string, size_t> entries;
};

ChainPoint::ChainPoint(const std::vector<wxString>& chain, const wxString& work, const wxString& destination,
                       const Job& job)
    : job(job), work(WithTrailingBackslash(work)), destination(destination), paths(chain)
{
    for (const wxString& path : chain) {
        archives.push_back(std::make_unique<ZipArchive>(path));
        if (!archives.back()->IsOk())
            FailUnread(path);
    }
    if (archives.empty())
        return;
    TakeFullBackup();
    for (size_t index = 1; index < archives.size(); ++index)
        ApplyStep(index);
}

ChainPoint::~ChainPoint() = default;

bool ChainPoint::KeyOf(const wxString& relative, std::string& key)
{
    const wxString root(kPathSeparator);
    wxString joined;
    if (!JoinInside(root, relative, joined))
        return false;
    key = platform::BytesOfName(WithoutTrailingSeparator(joined).Mid(1));
    return !key.empty();
}

wxString ChainPoint::PathOfKey(const std::string& key)
{
    return platform::NameOfBytes(key);
}

void ChainPoint::Problem(const wxString& line)
{
    TheLogger().Log(line, &job);
    ++problems;
}

bool ChainPoint::EntryKey(const ZipArchive& archive, size_t index, StoredZipName& stored, std::string& key)
{
    stored = archive.Name(index);
    if (!stored.name.empty() && KeyOf(NativeZipName(stored.name), key))
        return true;
    Problem(ZipEntryProblem(stored, {ZipEntryOutcome::Outside}, destination));
    return false;
}

void ChainPoint::RefuseOutsideNames(const ZipArchive& archive)
{
    StoredZipName stored;
    std::string key;
    for (size_t i = 0; i < archive.Count(); ++i)
        EntryKey(archive, i, stored, key);
}

void ChainPoint::TakeFullBackup()
{
    const ZipArchive& full = *archives[0];
    StoredZipName stored;
    std::string key;
    for (size_t i = 0; i < full.Count(); ++i) {
        boost::this_thread::interruption_point();
        if (!EntryKey(full, i, stored, key))
            continue;
        // The full backup's manifest is taken too: the restored folder holds
        // it, as after the full backup's own restore.
        FileSource source;
        source.archive = 0;
        source.entry = i;
        const bool taken = stored.isFolder ? state.AddFolder(key) : state.AddFile(key, source);
        if (!taken)
            Problem(wxString::Format("Archive entry \"%s\" of \"%s\" was not restored: a file or folder of the "
                                     "backup stands in its way.",
                                     stored.shown, paths[0]));
        else if (stored.isFolder)
            state.StampFolder(key, full.Stamp(i));
    }
}

void ChainPoint::ApplyStep(size_t index)
{
    const ZipArchive& archive = *archives[index];
    Step step(index, archive, work + wxString::Format("step%zu", index) + kPathSeparator);
    RefuseOutsideNames(archive);
    size_t manifestEntry = 0;
    wxXmlDocument manifest;
    // The change records are loaded as a document; the files' records, of
    // the newest step only, are read as the file is parsed, compactly.
    static const XmlRootChildFilter kChangesOnly = [](const char* name) { return std::strcmp(name, "File") != 0; };
    const wxString manifestPath = step.folder + AppConstants::InfoFileName;
    const bool newest = index + 1 == archives.size();
    const auto takeRecord = [this](std::string name, std::string checksum) {
        records.names.Add(name);
        records.checksums.push_back(std::move(checksum));
    };
    if (!step.Find(AppConstants::InfoFileName, manifestEntry))
        FailUnread(paths[index]);
    const ZipEntryResult unpacked = Unpack(index, manifestEntry, step.folder, AppConstants::InfoFileName);
    // Not written into the work folder: the archive is not to blame, and
    // the line logged names the reason.
    if (unpacked == ZipEntryOutcome::NotWritten)
        throw WorkerFailure(wxString());
    if (unpacked != ZipEntryOutcome::Written ||
        LoadXmlDataFile(manifestPath, manifest, std::numeric_limits<uint64_t>::max(), &kChangesOnly) !=
            XmlFileState::Loaded ||
        (newest && !ReadManifestFiles(manifestPath, takeRecord)))
        FailUnread(paths[index]);
    const ChangeRecords changes = BackupEngine::ReadChangeRecords(manifest);
    manifest = wxXmlDocument();

    const auto keyOf = [this](const wxString& relative, std::string& key) { return RecordKey(relative, key); };
    const auto notApplied = [&](const char* change, const wxString& relative) {
        Problem(wxString::Format("The backup \"%s\" %s \"%s\", which the backups before it do not allow.",
                                 paths[index], change, relative));
    };
    std::string key;
    for (const wxString& file : changes.fileDeletions) {
        boost::this_thread::interruption_point();
        if (keyOf(file, key) && !state.DeleteFile(key))
            notApplied("deletes the file", file);
    }
    for (const wxString& folder : changes.folderDeletions) {
        boost::this_thread::interruption_point();
        if (keyOf(folder, key) && !state.DeleteFolder(key))
            notApplied("deletes the folder", folder);
    }
    for (const wxString& folder : changes.folderAdditions) {
        boost::this_thread::interruption_point();
        if (keyOf(folder, key) && !state.AddFolder(key))
            notApplied("adds the folder", folder);
    }
    for (const auto& [source, destination] : changes.fileAdditions) {
        boost::this_thread::interruption_point();
        if (!keyOf(destination, key))
            continue;
        FileSource added;
        added.archive = static_cast<int>(index);
        if (!step.Find(source, added.entry)) {
            Problem(wxString::Format("The backup \"%s\" lacks \"%s\", the data of \"%s\".", paths[index], source,
                                     destination));
            added.damaged = true;
        }
        if (!state.AddFile(key, added))
            notApplied("adds the file", destination);
    }
    PatchFiles(step, changes.patches);
    for (const auto& [folder, source] : changes.folderStamps) {
        boost::this_thread::interruption_point();
        if (keyOf(folder, key))
            StampFolder(step, key, source);
    }
    platform::RemoveTreeWithoutFollowingLinks(step.folder);
}

bool ChainPoint::RecordKey(const wxString& relative, std::string& key)
{
    if (KeyOf(relative, key))
        return true;
    RefusedRecord(relative);
    return false;
}

void ChainPoint::RefusedRecord(const wxString& relative)
{
    Problem(wxString::Format("Refused change record \"%s\": it names a place outside the restored folder.", relative));
}

void ChainPoint::StampFolder(const Step& step, const std::string& key, const wxString& source)
{
    size_t entry = 0;
    if (!step.Find(source, entry, true)) {
        Problem(wxString::Format("The backup \"%s\" lacks \"%s\", the mode and time of the folder \"%s\".",
                                 paths[step.index], source, PathOfKey(key)));
        return;
    }
    if (!state.StampFolder(key, archives[step.index]->Stamp(entry)))
        Problem(wxString::Format("The backup \"%s\" changes the folder \"%s\", which the backups before it do not "
                                 "hold.",
                                 paths[step.index], PathOfKey(key)));
}

// One file's patch of a step, and what became of it.
struct ChainPoint::PatchJob {
    FileSource* file = nullptr;
    std::string key;
    wxString infoPath;
    unsigned copy = 0;  // the copy to make when the file has none yet
    // What the rebuild found wrong, to log, and whether reading an archive
    // failed.
    std::vector<wxString> problems;
    bool readFailed = false;
};

void ChainPoint::PatchFiles(Step& step, const std::vector<std::pair<wxString, wxString>>& patches)
{
    std::vector<PatchJob> jobs;
    std::set<std::string> keys;
    bool distinct = true;
    for (const auto& [destination, info] : patches) {
        boost::this_thread::interruption_point();
        std::string key;
        PatchJob job;
        if (!RecordKey(destination, key) || !PreparePatch(step, key, info, job))
            continue;
        distinct = keys.insert(key).second && distinct;
        jobs.push_back(std::move(job));
    }
    if (jobs.empty())
        return;
    UnpackPatchData(step);
    // A file patched twice by one step (no backup records that) takes its
    // patches one after the other.
    RunTasks(jobs.size(), distinct ? DeflateThreadCount() : 1, [&](size_t i) { RunPatch(step, jobs[i]); });
    for (const PatchJob& job : jobs) {
        for (const wxString& line : job.problems)
            Problem(line);
        if (job.readFailed)
            unread.insert(static_cast<size_t>(job.file->archive));
    }
}

bool ChainPoint::PreparePatch(const Step& step, const std::string& key, const wxString& info, PatchJob& job)
{
    FileSource* file = state.FindFile(key);
    if (!file) {
        Problem(wxString::Format("The backup \"%s\" changes \"%s\", which the backups before it do not hold.",
                                 paths[step.index], PathOfKey(key)));
        return false;
    }
    if (!file->Available())
        return false;
    if (!JoinRecordedPath(step.folder, info, job.infoPath)) {
        RefusedRecord(info);
        file->damaged = true;
        return false;
    }
    job.file = file;
    job.key = key;
    if (file->copy == 0)
        job.copy = ++copies;
    return true;
}

void ChainPoint::UnpackPatchData(Step& step)
{
    // A patch whose data could not be unpacked fails when it is applied,
    // by name.
    const ZipArchive& archive = *archives[step.index];
    const std::string prefix = ZipEntryName(NativePath(kPatchDataFolder)) + '/';
    ZipEntryTargets targets;
    targets.wanted.assign(archive.Count(), false);
    for (size_t i = 0; i < archive.Count(); ++i)
        targets.wanted[i] = archive.RawName(i).compare(0, prefix.size(), prefix) == 0;
    wxLogNull quiet;
    if (!platform::MakeFolders(step.folder, 0700)) {
        Problem(WriteProblem(work, step.folder, true, errno));
        step.patchDataNotWritten = true;
        return;
    }
    ParallelExtract unpacked(archive, step.folder, DeflateThreadCount(), &targets);
    for (size_t i = 0; i < archive.Count(); ++i) {
        if (!targets.wanted[i])
            continue;
        boost::this_thread::interruption_point();
        const ZipEntryResult result = unpacked.Take(i);
        if (result == ZipEntryOutcome::Written)
            continue;
        if (result == ZipEntryOutcome::NotWritten)
            step.patchDataNotWritten = true;
        if (result == ZipEntryOutcome::Damaged)
            unread.insert(step.index);
        Problem(UnpackProblem(step.index, i, step.folder, NativeZipName(archive.Name(i).name), wxString(), result));
    }
}

void ChainPoint::RunPatch(const Step& step, PatchJob& job) const
{
    FileSource& file = *job.file;
    // A change of mode or time alone needs no copy of the data.
    if (file.copy == 0 && TakeStampOnly(*archives[static_cast<size_t>(file.archive)], file, job.infoPath))
        return;
    const wxString shown = PathOfKey(job.key);
    if (file.copy == 0) {
        file.restamped = false;
        wxString problem;
        const ZipEntryResult unpacked =
            UnpackTold(static_cast<size_t>(file.archive), file.entry, work, CopyName(job.copy), shown, problem);
        if (unpacked != ZipEntryOutcome::Written) {
            job.problems.push_back(problem);
            job.readFailed = unpacked == ZipEntryOutcome::Damaged;
            RebuildFailed(file, unpacked == ZipEntryOutcome::NotWritten);
            return;
        }
        file.copy = job.copy;
    }
    const wxString copyPath = CopyPath(file.copy);
    // The earlier version's mode may forbid the rebuilding; the new
    // version's mode and time, which its patch record carries, come last.
    platform::AllowOwnerReadWrite(copyPath);
    wxString why;
    PatchApplier applier(copyPath, job.infoPath, step.folder);
    if (!applier.Apply(&why)) {
        job.problems.push_back(wxString::Format("File could not be rebuilt: \"%s\" (%s).", shown, why));
        RebuildFailed(file, applier.WriteError() != 0 || step.patchDataNotWritten);
        return;
    }
    platform::CopyStamp(job.infoPath, copyPath);
}

void ChainPoint::RebuildFailed(FileSource& file, bool writing)
{
    (writing ? file.notWritten : file.damaged) = true;
}

wxString ChainPoint::CopyPath(unsigned copy) const
{
    return work + CopyName(copy);
}

bool ChainPoint::TakeStampOnly(const ZipArchive& archive, FileSource& file, const wxString& infoPath)
{
    PatchInfo info;
    platform::FileStamp stamp;
    // As the patch's applier takes it: a constant patch keeps the length.
    if (!info.Load(infoPath) || !info.ChangesNoByte() || info.finalSize.value_or(archive.Size(file.entry)) !=
                                                             archive.Size(file.entry) ||
        !platform::StampOf(infoPath, stamp))
        return false;
    file.restamped = true;
    file.stamp = stamp;
    return true;
}

ZipEntryResult ChainPoint::Unpack(size_t archive, size_t entry, const wxString& folder, const wxString& relative,
                                  const wxString& rebuilt)
{
    wxString problem;
    const ZipEntryResult result = UnpackTold(archive, entry, folder, relative, rebuilt, problem);
    if (result == ZipEntryOutcome::Damaged)
        unread.insert(archive);
    if (!problem.empty())
        Problem(problem);
    return result;
}

ZipEntryResult ChainPoint::UnpackTold(size_t archive, size_t entry, const wxString& folder, const wxString& relative,
                                      const wxString& rebuilt, wxString& problem) const
{
    wxLogNull quiet;
    if (!platform::MakeFolders(folder, 0700)) {
        const int error = errno;
        problem = WriteProblem(work, folder, true, error);
        return {ZipEntryOutcome::NotWritten, error};
    }
    const ZipEntryResult result = archives[archive]->ExtractAs(entry, folder, relative);
    problem = UnpackProblem(archive, entry, folder, relative, rebuilt, result);
    return result;
}

wxString ChainPoint::UnpackProblem(size_t archive, size_t entry, const wxString& folder, const wxString& relative,
                                   const wxString& rebuilt, const ZipEntryResult& result) const
{
    if (result == ZipEntryOutcome::Written)
        return wxString();
    if (result != ZipEntryOutcome::NotWritten)
        return ZipEntryProblem(archives[archive]->Name(entry), result, folder);
    if (rebuilt.empty())
        return WriteProblem(folder, folder + relative, false, result.error);
    return wxString::Format("File could not be rebuilt: \"%s\" (its earlier version could not be written in the work "
                            "folder \"%s\": %s).",
                            rebuilt, folder, wxString::FromUTF8(std::strerror(result.error)));
}
