#include "engine/ChainPoint.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/resource.h>

#include <boost/thread/thread.hpp>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "core/AppConstants.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "core/ZipEntryReader.h"
#include "core/ZipNames.h"
#include "engine/BackupEngine.h"
#include "engine/ChangeRecords.h"
#include "engine/ManifestFiles.h"
#include "engine/ParallelDeflate.h"
#include "engine/ParallelExtract.h"
#include "engine/ParallelTasks.h"
#include "engine/PatchInfo.h"
#include "engine/UnreadableBackups.h"
#include "engine/WorkerFailure.h"
#include "platform/ExactFileNames.h"
#include "platform/FileStamps.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

namespace {

// A patch record is a few hundred bytes: one far larger is no record of
// the program's.
constexpr uint64_t kLargestPatchRecord = 64 << 20;
// The patch records read at once, on several threads.
constexpr size_t kPatchRecordBatch = 4096;

[[noreturn]] void FailUnread(const wxString& archive)
{
    throw WorkerFailure(NotReadWholeLine(archive));
}

// What is said where an archive of the chain `chain` could not be opened
// for the system's `error`: a chain longer than the files the system lets
// the program hold open at once (every archive of the chain is held open)
// is named with its length and the limit, blaming no archive; any other
// reason names the archive.
wxString ArchiveNotOpenedLine(const ZipArchive& zip, const wxString& archive, const std::vector<wxString>& chain)
{
    const int error = zip.Error();
    if (error != EMFILE && error != ENFILE)
        return ArchiveNotReadLine(zip, archive);
    wxString limit = wxString::FromUTF8(std::strerror(error));
    rlimit openFiles{};
    if (error == EMFILE && ::getrlimit(RLIMIT_NOFILE, &openFiles) == 0 && openFiles.rlim_cur != RLIM_INFINITY)
        limit = wxString::Format("at most %llu open files", static_cast<unsigned long long>(openFiles.rlim_cur));
    return wxString::Format("The chain of the backup \"%s\" holds %zu backups, more than the system lets Quorvel "
                            "hold open at once (%s).",
                            chain.back(), chain.size(), limit);
}

}  // namespace

// A step of the chain after the full backup: its archive's entries by name.
class ChainPoint::Step {
public:
    Step(size_t index, const ZipArchive& archive) : index(index)
    {
        // Of entries of one name the last counts, as an extraction leaves
        // it (the manifest among them: the writers write it last).
        for (size_t i = 0; i < archive.Count(); ++i)
            entries[archive.RawName(i)] = i;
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

    // The entry of a path, by its key (KeyOf), that a patch record gives
    // relative to the step's unpacked archive; false when it has none.
    bool FindKey(const std::string& key, size_t& entry) const
    {
        const auto found = entries.find(ZipEntryName(key));
        if (found == entries.end())
            return false;
        entry = found->second;
        return true;
    }

    const size_t index;

private:
    std::unordered_map<std::string, size_t> entries;
};

ChainPoint::ChainPoint(const std::vector<wxString>& chain, const wxString& destination, const Job& job)
    : job(job), destination(destination), paths(chain)
{
    for (const wxString& path : chain) {
        archives.push_back(std::make_unique<ZipArchive>(path));
        if (!archives.back()->IsOk())
            throw WorkerFailure(ArchiveNotOpenedLine(*archives.back(), path, chain));
    }
    if (archives.empty())
        return;
    for (const auto& archive : archives)
        archiveViews.push_back(archive.get());
    TakeFullBackup();
    for (size_t index = 1; index < archives.size(); ++index)
        ApplyStep(index);
}

ChainPoint::~ChainPoint() = default;

bool ChainPoint::KeyOf(const wxString& relative, std::string& key)
{
    return KeyOfBytes(platform::BytesOfName(relative), static_cast<char>(kPathSeparator), key);
}

bool ChainPoint::KeyOfBytes(std::string_view relative, char separator, std::string& key)
{
    key.clear();
    // A NUL would end the path where the system takes it, after the check.
    if (relative.empty() || relative.front() == separator || relative.find('\0') != std::string_view::npos)
        return false;
    for (size_t begin = 0; begin <= relative.size();) {
        const size_t end = std::min(relative.find(separator, begin), relative.size());
        const std::string_view part = relative.substr(begin, end - begin);
        begin = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        if (!key.empty())
            key += static_cast<char>(kPathSeparator);
        key += part;
    }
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

bool ChainPoint::EntryKey(const ZipArchive& archive, size_t index, std::string& key)
{
    if (KeyOfBytes(archive.RawName(index), '/', key))
        return true;
    Problem(ZipEntryProblem(archive.Name(index), {ZipEntryOutcome::Outside}, destination));
    return false;
}

void ChainPoint::RefuseOutsideNames(const ZipArchive& archive)
{
    std::string key;
    for (size_t i = 0; i < archive.Count(); ++i)
        EntryKey(archive, i, key);
}

void ChainPoint::TakeFullBackup()
{
    const ZipArchive& full = *archives[0];
    std::string key;
    for (size_t i = 0; i < full.Count(); ++i) {
        boost::this_thread::interruption_point();
        if (!EntryKey(full, i, key))
            continue;
        const bool isFolder = full.RawName(i).back() == '/';
        // The full backup's manifest is taken too: the restored folder holds
        // it, as after the full backup's own restore.
        FileSource source;
        source.archive = 0;
        source.entry = i;
        const bool taken = isFolder ? state.AddFolder(key) : state.AddFile(key, source);
        if (!taken)
            Problem(wxString::Format("Archive entry \"%s\" of \"%s\" was not restored: a file or folder of the "
                                     "backup stands in its way.",
                                     full.Name(i).shown, paths[0]));
        else if (isFolder)
            state.StampFolder(key, full.Stamp(i));
    }
}

void ChainPoint::ApplyStep(size_t index)
{
    const ZipArchive& archive = *archives[index];
    const Step step(index, archive);
    RefuseOutsideNames(archive);
    // The manifest is read straight from the archive, in one pass: the
    // change records into memory, the files' records (of the newest step
    // only) compactly.
    const bool newest = index + 1 == archives.size();
    const ManifestFileHandler takeRecord = [this](std::string name, std::string checksum) {
        records.names.Add(name);
        records.checksums.push_back(std::move(checksum));
    };
    size_t manifestEntry = 0;
    if (!step.Find(AppConstants::InfoFileName, manifestEntry))
        FailUnread(paths[index]);
    ChangeRecords changes;
    ZipEntryReader::Buffers buffers = ZipEntryReader::BuffersFor(archive, manifestEntry);
    ZipEntryReader manifest(archive, manifestEntry, buffers);
    const bool read = ReadManifest([&manifest](const char*& data, size_t& size) { return manifest.Next(data, size); },
                                   newest ? &takeRecord : nullptr, &changes, newest ? &sourceFolder : nullptr);
    if (manifest.Finish() != ZipEntryOutcome::Written || !read)
        FailUnread(paths[index]);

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

// A patch record of a step, read from its archive, and the names it
// gives, checked: all that needs no other record, found on several threads
// at once.
struct ChainPoint::ReadPatch {
    std::string key;                 // of the file patched
    bool inside = false;             // whether `key` is one (the record's destination leads inside)
    bool infoInside = false;         // whether the record's patch information lies inside the archive
    bool found = false;              // the archive has an entry of that name
    ZipEntryOutcome read = ZipEntryOutcome::Damaged;
    bool parsed = false;
    wxString why;                    // why it could not be read or parsed
    size_t entry = 0;                // of the patch information
    PatchInfo info;
    wxString dataProblem;            // why its patch data cannot be had; empty when found
    size_t dataEntry = 0;
};

void ChainPoint::PatchFiles(const Step& step, const std::vector<std::pair<wxString, wxString>>& patches)
{
    for (size_t first = 0; first < patches.size(); first += kPatchRecordBatch) {
        const size_t count = std::min(kPatchRecordBatch, patches.size() - first);
        std::vector<ReadPatch> read(count);
        RunTasks(count, DeflateThreadCount(), [&](size_t i) { ReadPatchRecord(step, patches[first + i], read[i]); });
        for (size_t i = 0; i < count; ++i) {
            boost::this_thread::interruption_point();
            if (!read[i].inside)
                RefusedRecord(patches[first + i].first);
            else
                AddPatch(step, patches[first + i].second, read[i]);
        }
    }
}

void ChainPoint::ReadPatchRecord(const Step& step, const std::pair<wxString, wxString>& record, ReadPatch& read) const
{
    const auto& [destination, info] = record;
    read.inside = KeyOf(destination, read.key);
    std::string infoKey;
    read.infoInside = KeyOf(info, infoKey);
    read.found = read.inside && read.infoInside && step.FindKey(infoKey, read.entry);
    if (!read.found)
        return;
    std::string bytes;
    const ZipArchive& archive = *archives[step.index];
    read.read = ReadZipEntry(archive, read.entry, kLargestPatchRecord, bytes);
    if (read.read != ZipEntryOutcome::Written)
        return;
    read.parsed = read.info.Parse(bytes, &read.why);
    std::string dataKey;
    if (!read.info.dataFile || !KeyOf(*read.info.dataFile, dataKey))
        read.dataProblem = "the patch data file is missing or lies outside the backup";
    else if (!step.FindKey(dataKey, read.dataEntry) || archive.RawName(read.dataEntry).back() == '/')
        read.dataProblem = "the patch data file cannot be read";
}

void ChainPoint::NotRebuilt(FileSource& file, const std::string& key, const wxString& why)
{
    Problem(wxString::Format("File could not be rebuilt: \"%s\" (%s).", PathOfKey(key), why));
    file.damaged = true;
}

void ChainPoint::AddPatch(const Step& step, const wxString& info, const ReadPatch& read)
{
    const std::string& key = read.key;
    FileSource* file = state.FindFile(key);
    if (!file) {
        Problem(wxString::Format("The backup \"%s\" changes \"%s\", which the backups before it do not hold.",
                                 paths[step.index], PathOfKey(key)));
        return;
    }
    if (!file->Available())
        return;
    if (!read.infoInside) {
        RefusedRecord(info);
        file->damaged = true;
        return;
    }
    if (!read.found || read.read != ZipEntryOutcome::Written) {
        if (read.found)
            unread.insert(step.index);
        NotRebuilt(*file, key, "the patch information cannot be read");
        return;
    }
    if (!read.parsed) {
        NotRebuilt(*file, key, read.why);
        return;
    }
    PatchedFile* patched = file->patched == 0 ? nullptr : &patchedFiles[file->patched - 1];
    const uint64_t size = patched ? patched->size : archives[static_cast<size_t>(file->archive)]->Size(file->entry);
    const ZipArchive& archive = *archives[step.index];
    PlannedPatch patch;
    patch.archive = step.index;
    patch.dataEntry = read.dataEntry;
    wxString why;
    if (!PlanPatch(read.info, size, patch.plan, &why)) {
        NotRebuilt(*file, key, why);
        return;
    }
    if (patch.plan.needsData && !read.dataProblem.empty()) {
        NotRebuilt(*file, key, read.dataProblem);
        return;
    }
    if (patch.plan.needsData && archive.Size(patch.dataEntry) < patch.plan.dataNeeded) {
        NotRebuilt(*file, key, PatchDataTooShort(read.info));
        return;
    }
    if (!patched) {
        file->patched = patchedFiles.size() + 1;
        patched = &patchedFiles.emplace_back();
    }
    patched->size = patch.plan.finalSize;
    patched->stamp = archive.Stamp(read.entry);
    if (!patch.plan.ChangesNoByte(size))
        patched->patches.push_back(std::move(patch));
}
