// Change detection and the manifest of differential and incremental
// backups (the patches are in ComparisonEnginePatches.cpp).

#include "engine/ComparisonEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <boost/thread/thread.hpp>
#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "core/AppConstants.h"
#include "core/FileUtil.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "engine/BackupEngine.h"
#include "engine/BlockFile.h"
#include "engine/Checksums.h"
#include "engine/ManifestBytes.h"
#include "engine/ParallelChecksums.h"
#include "engine/ParallelDeflate.h"
#include "engine/PatchInfo.h"
#include "engine/SourceFolderRecord.h"
#include "engine/Traversers.h"
#include "jobs/Job.h"
#include "platform/Folders.h"
#include "core/RecordedNames.h"
#include "platform/ExactFileNames.h"
#include "engine/NotStoredLines.h"

namespace {

// The filtered walk over the source, its files by their paths below the
// root, noting the folders it cannot open.
class SourceWalk : public BasicDirTraverser {
public:
    // The base traverser appends each file it accepts to `accepted`. OnFile then moves it into
    // `files` as the bytes of its path below root. Both `files` and `root` are held by reference
    // and must outlive the walk.
    SourceWalk(PathList& files, const Job* job, const wxString& root)
        : BasicDirTraverser(&accepted, job, root), files(files), root(root)
    {
    }
    wxDirTraverseResult OnFile(const wxString& path) override
    {
        const wxDirTraverseResult result = BasicDirTraverser::OnFile(path);
        // Clearing `accepted` after each call keeps a file from being added twice.
        for (const wxString& file : accepted)
            files.Add(platform::BytesOfName(RelativePath(root, file)));
        accepted.clear();
        return result;
    }
    wxDirTraverseResult OnDir(const wxString& path) override
    {
        lastFolder = path;
        return BasicDirTraverser::OnDir(path);
    }
    // A folder that was entered and could not be listed, or an entry that
    // could not be examined.
    wxDirTraverseResult OnOpenError(const wxString& path) override
    {
        (path == lastFolder ? unreadable : unexamined).push_back(path);
        // Ignoring the entry lets the walk go on with its siblings; the caller decides from the
        // two lists what keeps its earlier version.
        return wxDIR_IGNORE;
    }
    std::vector<wxString> unreadable;
    std::vector<wxString> unexamined;

private:
    wxString lastFolder;
    wxArrayString accepted;  // the file just accepted, if it was
    PathList& files;
    const wxString& root;
};

// A list of names, searchable without a copy of any.
class NameIndex {
public:
    // Sorts positions instead of copying names, so `names` must outlive the index and stay
    // unchanged. Example: the names c, a, b give the order 1, 2, 0.
    explicit NameIndex(const PathList& names) : names(names), sorted(names.size())
    {
        for (size_t i = 0; i < sorted.size(); ++i)
            sorted[i] = i;
        std::sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    }
    // The index of `name` in the list; false when it is not there.
    bool Find(std::string_view name, size_t& index) const
    {
        // Binary search over the sorted positions; when a name appears more than once, it returns
        // one of them.
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), name,
                                            [&](size_t i, std::string_view wanted) { return names[i] < wanted; });
        if (found == sorted.end() || names[*found] != name)
            return false;
        index = *found;
        return true;
    }

private:
    const PathList& names;
    std::vector<size_t> sorted;
};

// A DOS date holds the years 1980 to 2107 of local time; an archive keeps a
// time outside them as the nearest one they hold. A day's margin covers
// every time zone.
constexpr int64_t kFirstDosTime = 315532800 + 86400;  // 1980-01-02 UTC
constexpr int64_t kEndOfDosTimes = 4354819200 - 86400;  // 2107-12-31 UTC

// True when a restore of the reference would give the file other permission
// bits than it has now, and recording the file anew would change that: the
// change records keep the mode of their work file, which its owner may read
// (`recordable`). A reference that records no mode gives none to compare.
bool ModeChanged(const ReferenceStamp& reference, const platform::FileStamp& now,
                 const platform::FileStamp& recordable)
{
    // Only bits in kRestoredModeBits count. Example: a reference of 0644 and a file of 0600
    // differ. If the work file would still record 0644, recording the file anew changes nothing,
    // so no change is found.
    const auto differs = [&](uint32_t mode) {
        return ((reference.stamp.mode ^ mode) & platform::kRestoredModeBits) != 0;
    };
    return reference.stamp.mode != 0 && differs(now.mode) && differs(recordable.mode);
}

// True when the file's modification time is another than the reference's,
// to the second, or for a DOS time beyond its two seconds; a time that a DOS
// time cannot hold is never found changed against one.
bool TimeChanged(const ReferenceStamp& reference, const platform::FileStamp& now)
{
    // A reference not kept as a two-second DOS time is compared to the exact second.
    if (!reference.twoSecondTime)
        return reference.stamp.modified != now.modified;
    // Halving pairs 1000 with 1001 but not with 1002. So a reference of 1001 matches a file at
    // 1000 and differs from one at 1002.
    return now.modified >= kFirstDosTime && now.modified < kEndOfDosTimes &&
           reference.stamp.modified / 2 != now.modified / 2;
}

// A path held as its bytes, as text.
wxString TextOf(std::string_view bytes)
{
    return platform::NameOfBytes(bytes);
}

// Writes the bytes into a new file.
bool SaveManifestFile(const std::string& bytes, const wxString& path, wxString* why)
{
    BlockFile file(path, BlockFile::Mode::CreateNew);
    // The close is checked too, because a failed close can lose written data. The reason uses
    // errno from the failing step, or EIO when none was set.
    if (file.IsOpen() && file.WriteAt(0, bytes.data(), bytes.size()) && file.Close())
        return true;
    *why = wxString::Format("\"%s\" could not be written: %s", path,
                            wxString::FromUTF8(std::strerror(errno != 0 ? errno : EIO)));
    return false;
}

}  // namespace

// Delegates to the other constructor with the reference read from a folder; job must not be null,
// because both constructors dereference it.
ComparisonEngine::ComparisonEngine(const wxString& referenceFolder, const wxString& sourceRoot, int backupType,
                                   Job* job)
    : ComparisonEngine(ReferenceTree::OfFolder(referenceFolder, *job), sourceRoot, backupType, job)
{
}

ComparisonEngine::ComparisonEngine(std::unique_ptr<ReferenceTree> reference, const wxString& sourceRoot,
                                   int backupType, Job* job)
    : reference(std::move(reference)), sourceRoot(WithTrailingBackslash(sourceRoot)), backupType(backupType),
      blockSize(kPatchBlockSize), job(job)
{
    // Each comparison buffer holds one block, the largest single read of SameFileBytes and
    // CopyAddedFile.
    bufferA.resize(blockSize);
    bufferB.resize(blockSize);
    leftOut = LeftOutFolders(*job, this->sourceRoot);
    // The files are walked here once, so Run works on a fixed list even if the source changes
    // afterwards.
    SourceWalk sourceWalk(sourceFiles, job, this->sourceRoot);
    // A false sourceListed means the walk failed as a whole, and Run refuses to go on.
    sourceListed =
        TraverseBackupSource(this->sourceRoot, sourceWalk, leftOut, [this](const wxString& line) { Log(line); });
    for (const wxString& folder : sourceWalk.unreadable)
        unreadableFolders.push_back(RelativePath(this->sourceRoot, WithTrailingBackslash(folder)));
    // What an entry that cannot be examined held keeps its earlier version,
    // be it a file or a folder.
    for (const wxString& entry : sourceWalk.unexamined)
        unexaminedEntries.push_back(RelativePath(this->sourceRoot, WithTrailingBackslash(entry)));
}

ComparisonEngine::~ComparisonEngine() = default;

void ComparisonEngine::Log(const wxString& line) const
{
    TheLogger().Log(line, job);
}

wxString ComparisonEngine::SinceText() const
{
    // Type 1 is the one whose archive name gets _d in GenerateBackupInfo; its changes are counted
    // from the last full backup.
    return backupType == 1 ? "since the last full backup" : "since the last backup";
}

void ComparisonEngine::SetTempFolder(const wxString& folder)
{
    // Run writes into these folders, so they must be set before it. The results of MakeFolders are
    // not checked here; later writes report their own failures.
    workFolder = WithTrailingBackslash(folder);
    patchDataFolder = workFolder + ".patchdata" + kPathSeparator;
    newFilesFolder = workFolder + ".newfiles" + kPathSeparator;
    wxLogNull quiet;
    platform::MakeFolders(newFilesFolder, 0700);
    platform::MakeFolders(patchDataFolder, 0700);
}

bool ComparisonEngine::Run()
{
    // A source that cannot be listed would read as one whose files were
    // all deleted.
    if (!sourceListed) {
        failure = wxString::Format("the folder \"%s\" cannot be read.", sourceRoot);
        return false;
    }
    // The order matters. GenerateBackupInfo fills the source checksums and plans the archive name
    // that later steps use. Both change detections read the reference, which is freed right after
    // them.
    GenerateBackupInfo();
    DetectFileChanges();
    // A change that could not be saved stops the run before folders are compared.
    if (!failure.empty())
        return false;
    DetectFolderChanges();
    // What remains to do needs the reference no more.
    reference.reset();
    // The manifest is written into the work folder before SaveChanges makes the archive.
    if (!PopulateIncrementalBackupInfoFile() || !SaveChanges())
        return false;
    const wxArrayString lines = NotStoredLines(unreadableFiles, static_cast<int>(unreadableFolders.size()),
                                               static_cast<int>(unexaminedEntries.size()));
    for (const wxString& line : lines)
        Log(line);
    // The not-stored lines are also kept, joined by spaces, for the caller.
    notStored = wxJoin(lines, ' ', '\0');
    return true;
}

wxString ComparisonEngine::GetFileCrc32(const wxString& path)
{
    return FileCrc32(path);
}

wxString ComparisonEngine::GetFileSha1(const wxString& path)
{
    return FileSha1(path);
}

// sourceFiles holds the bytes of each path below the source root.
wxString ComparisonEngine::SourceRelative(size_t sourceIndex) const
{
    return TextOf(sourceFiles[sourceIndex]);
}

wxString ComparisonEngine::SourcePath(size_t sourceIndex) const
{
    return sourceRoot + SourceRelative(sourceIndex);
}

void ComparisonEngine::GenerateBackupInfo()
{
    Log("Generating backup information.");
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "BackupInfo");
    manifest.SetRoot(root);
    // Adds one element with one attribute below the root; the elements appear in the manifest in
    // the order of these calls.
    const auto header = [&](const char* name, const char* attribute, const wxString& value) {
        auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
        element->AddAttribute(attribute, value);
        root->AddChild(element);
        return element;
    };
    header("JobName", "Title", job->GetTitle());
    header("JobSource", "Source", RecordedName(job->GetSource()));
    AddSourceFolderRecord(root, sourceRoot);
    header("JobType", "Type", BackupEngine::GetBackupTypeShortName(backupType));
    auto* dateTime = new wxXmlNode(wxXML_ELEMENT_NODE, "DateTime");
    root->AddChild(dateTime);
    auto* creationDate = new wxXmlNode(wxXML_ELEMENT_NODE, "JobCreationDate");
    // The archive is named now, and the backup dated by the name's time
    // stamp, so that two backups of one second keep two dates.
    wxDateTime stamp;
    plannedArchive = BackupEngine::NewArchivePath(job->GetBackupFolder(), backupType == 1 ? "_d" : "_i",
                                                  job->GetTitle(), wxDateTime::Now(), &stamp);
    // The date is taken from the stamp of the planned name, not from a second call to Now().
    creationDate->AddAttribute("Date", stamp.FormatISOCombined('T'));
    dateTime->AddChild(creationDate);
    header("AssociatedParentBackup", "ParentBackup", RecordedName(parentBackup));

    const int n = static_cast<int>(sourceFiles.size());
    TheLogger().SetProgressRange(n, job);
    // Read a little ahead on several threads; the comparison takes the
    // checksums from here, so each source file is read once.
    std::vector<std::string> paths;
    paths.reserve(sourceFiles.size());
    for (size_t i = 0; i < sourceFiles.size(); ++i)
        paths.emplace_back(SourcePath(i).fn_str());
    // The paths are handed over whole. Take(i) below is called in index order and yields whether
    // file i could be read, and its CRC.
    ParallelChecksums checksums(std::move(paths), DeflateThreadCount());
    sourceChecksums.assign(sourceFiles.size(), Checksum());
    for (int i = 0; i < n; ++i) {
        // Lets the job's thread be interrupted between files.
        boost::this_thread::interruption_point();
        TheLogger().SetTaskText(wxString::Format("Generating checksum for: \"%s\".", SourceRelative(i)), job);
        Checksum& checksum = sourceChecksums[i];
        checksum.readable = checksums.Take(i, checksum.crc);
        TheLogger().SetStatusText(wxString::Format("Checksums generated so far: %d.", i + 1), job);
        TheLogger().SetProgressValue(i + 1, job);
    }
    // Each file's record starts from the bytes first read.
    recordedChecksums = sourceChecksums;
}

void ComparisonEngine::DetectFileChanges()
{
    const PathList& referenceFiles = reference->FileNames();
    const NameIndex referenceIndex(referenceFiles);
    std::vector<bool> matched(referenceFiles.size(), false);
    // The reference's own manifest at its root is none of the source's files.
    size_t manifestIndex = 0;
    if (referenceIndex.Find(platform::BytesOfName(AppConstants::InfoFileName), manifestIndex))
        matched[manifestIndex] = true;

    const int n = static_cast<int>(sourceFiles.size());
    TheLogger().SetProgressRange(n, job);
    for (int i = 0; i < n; ++i) {
        boost::this_thread::interruption_point();
        const wxString relative = SourceRelative(i);
        TheLogger().SetTaskText(wxString::Format("Checking for changes: \"%s\".", relative), job);
        // A source file named like the manifest is neither compared nor recorded as added; it
        // still gets a File record in AppendRecords.
        if (relative == AppConstants::InfoFileName)
            continue;
        size_t found = 0;
        // A name found in the reference is compared; any other name is new, and its file is
        // copied.
        if (referenceIndex.Find(sourceFiles[i], found)) {
            matched[found] = true;
            PatchIfModifiedInReference(found, static_cast<size_t>(i));
        } else {
            RecordAddedFile(static_cast<size_t>(i));
        }
        // A change that could not be saved ends the comparison, and Run reports the failure.
        if (!failure.empty())
            return;
        TheLogger().SetProgressValue(i + 1, job);
        TheLogger().SetStatusText(wxString::Format("Completed: %d , Remaining: %d", i + 1, n - 1 - i), job);
    }

    // What lies in a source folder that could not be opened keeps its
    // earlier version.
    for (size_t index = 0; index < referenceFiles.size(); ++index) {
        if (!matched[index] && InUnreadableFolder(reference->Relative(index)))
            matched[index] = true;
    }
    // m counts the reference files still unmatched, which are the ones recorded as deleted.
    const int m = static_cast<int>(std::count(matched.begin(), matched.end(), false));
    TheLogger().SetProgressRange(m, job);
    int j = 0;
    for (size_t index = 0; index < referenceFiles.size(); ++index) {
        if (matched[index])
            continue;
        boost::this_thread::interruption_point();
        RecordDeletedFile(referenceFiles[index]);
        ++j;
        TheLogger().SetProgressValue(j, job);
        TheLogger().SetStatusText(wxString::Format("Completed: %d , Remaining: %d", j, m - j), job);
    }
}

void ComparisonEngine::PatchIfModified(size_t referenceIndex, const wxString& referenceFile, size_t sourceIndex)
{
    const wxString sourceFile = SourcePath(sourceIndex);
    bool modified = false;
    // The reference's checksum, once known: a file found unchanged is
    // rebuilt from the reference.
    wxString referenceChecksum;
    const bool sizesDiffer = FileSize(referenceFile) != FileSize(sourceFile);
    // A size difference decides at once; the checksum or byte comparison then does not run.
    switch (job->GetComparisonMode()) {
    case ComparisonSha1Hash:
        modified = sizesDiffer || !ChecksumsMatch(GetFileSha1(referenceFile), GetFileSha1(sourceFile));
        break;
    case ComparisonCrc32Checksum:
        referenceChecksum = GetFileCrc32(referenceFile);
        // The source's CRC is the one read in GenerateBackupInfo, so the source is not read again.
        modified = sizesDiffer || !ChecksumsMatch(referenceChecksum, ChecksumText(sourceChecksums[sourceIndex]));
        break;
    case ComparisonByteByByte:
    default: {
        // Also a mode of no known value: what the editor stores when no way
        // is chosen.
        uint32_t crc = 0;
        // SameFileBytes folds the reference's bytes into crc while comparing. When the files
        // match, that is the CRC of the whole file, and a second read is saved.
        modified = sizesDiffer || !SameFileBytes(referenceFile, sourceFile, &crc);
        referenceChecksum = Crc32ToHex(crc);
        break;
    }
    }
    if (modified)
        return Patch(referenceFile, sourceIndex);
    // An unchanged file is recorded with the reference's CRC. In SHA-1 mode none has been computed
    // yet, so the reference is read for it now.
    SetChecksum(sourceIndex, referenceChecksum.empty() ? GetFileCrc32(referenceFile) : referenceChecksum);
    platform::FileStamp now;
    // When the source's stamp cannot be read, only its content is recorded as unchanged.
    if (platform::StampOf(sourceFile, now))
        RecordStampChange(referenceIndex, sourceIndex, now);
}

void ComparisonEngine::PatchIfModifiedInReference(size_t referenceFile, size_t sourceIndex)
{
    const wxString sourceFile = SourcePath(sourceIndex);
    uint64_t size = 0;
    uint32_t crc = 0;
    // A reference that records no size and CRC for the file is compared through its copy on disk
    // instead.
    if (!reference->Recorded(referenceFile, size, crc))
        return PatchIfModified(referenceFile, reference->DiskPath(referenceFile), sourceIndex);

    // The size by the file's status: a file that cannot be opened has its
    // checksum marked unreadable and so differs anyway.
    struct stat status {};
    // A failed stat also counts as a size difference; the same status gives the stamp recorded
    // below.
    const bool sizesDiffer =
        ::stat(sourceFile.fn_str(), &status) != 0 || static_cast<uint64_t>(status.st_size) != size;
    bool modified = false;
    switch (job->GetComparisonMode()) {
    case ComparisonSha1Hash:
        modified = sizesDiffer || !ChecksumsMatch(Sha1Of(referenceFile), GetFileSha1(sourceFile));
        break;
    case ComparisonCrc32Checksum:
        // The recorded CRC stands for the reference's bytes, so neither file is read here.
        modified = sizesDiffer || !ChecksumsMatch(ChecksumText(Checksum{crc, true}),
                                                  ChecksumText(sourceChecksums[sourceIndex]));
        break;
    case ComparisonByteByByte:
    default:  // also a mode of no known value
        // Streams the reference against the source without unpacking it to disk.
        modified = sizesDiffer || !SameBytes(referenceFile, sourceFile, size);
        break;
    }
    if (!modified) {
        // An unchanged file is recorded with the reference's recorded CRC.
        SetChecksum(sourceIndex, crc);
        return RecordStampChange(referenceFile, sourceIndex, platform::StampOfStatus(status));
    }
    // Only a modified file is unpacked, into the scratch folder: its patch
    // compares it block by block.
    int unpackError = 0;
    // Materialise and Release pair up; the copy is released once the patch has been made from it.
    const wxString copy = reference->Materialise(referenceFile, &unpackError);
    if (copy.empty()) {
        // Its earlier version could not be unpacked beside the reference.
        if (unpackError != 0)
            NoteWriteError(reference->ScratchFolder(), unpackError);
        // Counted as a write failure, which stops the run, rather than as an unreadable source.
        return NotStored(sourceIndex, Outcome::NotWritten);
    }
    Patch(copy, sourceIndex);
    reference->Release(referenceFile, copy);
}

bool ComparisonEngine::SameBytes(size_t referenceFile, const wxString& sourceFile, uint64_t size)
{
    BlockFile source(sourceFile, BlockFile::Mode::Read);
    // A source length other than the recorded size can never match.
    if (!source.IsOpen() || source.Length() != size)
        return false;
    uint64_t done = 0;
    const bool read = reference->Read(referenceFile, [&](const char* data, size_t k) {
        boost::this_thread::interruption_point();
        // A reference that yields more bytes than the recorded size fails here. Because done never
        // exceeds size, size - done cannot wrap around.
        if (k > size - done)
            return false;
        // The buffer only grows, to the largest chunk the reference has given.
        compareBuffer.resize(std::max(compareBuffer.size(), k));
        if (!source.ReadAt(done, compareBuffer.data(), k) || !std::equal(data, data + k, compareBuffer.data()))
            return false;
        done += k;
        return true;
    });
    // A read that ended early leaves done below size, so a shorter reference does not match.
    return read && done == size;
}

wxString ComparisonEngine::Sha1Of(size_t referenceFile)
{
    SHA1 sha;
    // Every chunk is hashed; only the interruption point can stop the read early.
    const bool read = reference->Read(referenceFile, [&](const char* data, size_t k) {
        boost::this_thread::interruption_point();
        sha.Input(reinterpret_cast<const uint8_t*>(data), static_cast<unsigned>(k));
        return true;
    });
    uint32_t digest[5];
    if (!read || !sha.Result(digest))
        return kSha1ErrorText;
    wxString text;
    // Gives the same 40 lower-case digits as FileSha1Hex, so the two can be compared as text.
    for (const uint32_t word : digest)
        text += wxString::Format("%08x", word);
    return text;
}

bool ComparisonEngine::CompareFilesByteByByte(const wxString& a, const wxString& b)
{
    return SameFileBytes(a, b, nullptr);
}

bool ComparisonEngine::SameFileBytes(const wxString& a, const wxString& b, uint32_t* crc)
{
    BlockFile first(a, BlockFile::Mode::Read);
    BlockFile second(b, BlockFile::Mode::Read);
    if (!first.IsOpen() || !second.IsOpen() || first.Length() != second.Length())
        return false;
    const uint64_t size = first.Length();
    // Reads both files one block at a time at the same offset; two empty files are equal without
    // any read.
    for (uint64_t done = 0; done < size;) {
        const size_t k = static_cast<size_t>(std::min<uint64_t>(blockSize, size - done));
        if (!first.ReadAt(done, bufferA.data(), k) || !second.ReadAt(done, bufferB.data(), k) ||
            !std::equal(bufferA.begin(), bufferA.begin() + k, bufferB.begin()))
            return false;
        // The CRC covers only blocks that matched. After a mismatch the caller gets false and does
        // not use the CRC.
        if (crc)
            Crc32Update(*crc, reinterpret_cast<const uint8_t*>(bufferA.data()), static_cast<uint32_t>(k));
        done += k;
    }
    return true;
}

void ComparisonEngine::RecordStampChange(size_t referenceIndex, size_t sourceIndex, const platform::FileStamp& now)
{
    ReferenceStamp before;
    // A reference that records no stamp gives nothing to compare, so no change is recorded.
    if (!reference->Stamp(referenceIndex, before))
        return;
    // The stamp the work file would carry. ModeChanged checks it as the recordable mode, and the
    // patch info stores it.
    const platform::FileStamp stamp = ForWorkFile(now);
    const bool modeChanged = ModeChanged(before, now, stamp);
    const bool timeChanged = TimeChanged(before, now);
    if (!modeChanged && !timeChanged)
        return;
    ++patchNumber;
    PatchInfo info;
    info.AddPatchType(PatchKind::Constant);
    const wxString patchInfoFile = SavePatchInfo(info, &stamp);
    // An empty name means the patch info could not be saved, which counts as a write failure.
    if (patchInfoFile.empty())
        return NotStored(sourceIndex, Outcome::NotWritten);
    // Names what changed, for the log; when both flags are false the function has already
    // returned.
    const char* what = !timeChanged   ? "permissions"
                       : !modeChanged ? "modification time"
                                      : "permissions and modification time";
    AddPatchedFile(SourceRelative(sourceIndex), patchInfoFile, wxString(what) + " changed");
}

void ComparisonEngine::MarkFileToBePatched(const wxString& sourceFile, const wxString& patchInfoFile)
{
    AddPatchedFile(RelativePath(sourceRoot, sourceFile), patchInfoFile, "modified");
}

void ComparisonEngine::AddPatchedFile(const wxString& relative, const wxString& patchInfoFile,
                                      const wxString& change)
{
    // Both paths are kept as bytes: the file below the source root and the patch info below the
    // work folder.
    patchedFiles.emplace_back(platform::BytesOfName(relative),
                              platform::BytesOfName(RelativePath(workFolder, patchInfoFile)));
    Log(wxString::Format("File %s %s: \"%s\"", change, SinceText(), relative));
}

void ComparisonEngine::KeepEntryStamp(const wxString& workFile, const platform::FileStamp& stamp)
{
    // Keyed by the path below the work folder; a second stamp for the same file replaces the
    // first.
    entryStamps[platform::BytesOfName(RelativePath(workFolder, workFile))] = stamp;
}

ComparisonEngine::Outcome ComparisonEngine::CopyAddedFile(const wxString& sourceFile, const wxString& copy,
                                                          uint32_t& crc)
{
    BlockFile source(sourceFile, BlockFile::Mode::Read);
    if (!source.IsOpen())
        return Outcome::Unreadable;
    platform::FileStamp stamp;
    // The stamp is read from the open source before copying. A source whose stamp cannot be read
    // is still copied, without a stamp.
    const bool stamped = WorkFileStamp(source, stamp);
    // Each write step goes through Wrote, so the errno and folder of the first failure are kept
    // for the message.
    if (!Wrote(CreateParentFolders(copy)))
        return Outcome::NotWritten;
    BlockFile target(copy, BlockFile::Mode::CreateNew);
    if (!Wrote(target.IsOpen()))
        return Outcome::NotWritten;
    const uint64_t size = source.Length();
    for (uint64_t done = 0; done < size;) {
        boost::this_thread::interruption_point();
        const size_t k = static_cast<size_t>(std::min<uint64_t>(blockSize, size - done));
        // A file that grew while it was copied is taken as it was when
        // opened; one that shrank fails its read.
        if (!source.ReadAt(done, bufferA.data(), k))
            return Outcome::Unreadable;
        if (!Wrote(target.WriteAt(done, bufferA.data(), k)))
            return Outcome::NotWritten;
        // The CRC is of the bytes actually copied, so it matches the stored copy.
        Crc32Update(crc, reinterpret_cast<const uint8_t*>(bufferA.data()), static_cast<uint32_t>(k));
        done += k;
    }
    // The stamp is applied through the open descriptor before closing. It is kept for the archive
    // only once the copy is complete.
    if (stamped && !Wrote(platform::ApplyStampToDescriptor(target.Descriptor(), stamp)))
        return Outcome::NotWritten;
    if (!Wrote(target.Close()))
        return Outcome::NotWritten;
    if (stamped)
        KeepEntryStamp(copy, stamp);
    return Outcome::Stored;
}

void ComparisonEngine::RecordAddedFile(size_t sourceIndex)
{
    const wxString relative = SourceRelative(sourceIndex);
    const wxString sourceFile = sourceRoot + relative;
    const wxString copy = newFilesFolder + relative;
    uint32_t crc = 0;
    const Outcome outcome = CopyAddedFile(sourceFile, copy, crc);
    if (outcome != Outcome::Stored) {
        wxLogNull quiet;
        // A partial copy is removed; wxLogNull keeps a failed removal quiet.
        wxRemoveFile(copy);
        return NotStored(sourceIndex, outcome);
    }
    // The recorded checksum is that of the copy, which can differ from the first read if the file
    // changed in between.
    SetChecksum(sourceIndex, crc);
    addedFiles.push_back(sourceIndex);
    Log(wxString::Format("File added %s: \"%s\"", SinceText(), relative));
}

wxString ComparisonEngine::ChecksumText(const Checksum& checksum)
{
    // A file that could not be read is written with the unreadable mark instead of digits.
    return checksum.readable ? wxString(Crc32ToHex(checksum.crc)) : kUnreadableChecksum;
}

void ComparisonEngine::SetChecksum(size_t sourceIndex, uint32_t crc)
{
    recordedChecksums[sourceIndex] = Checksum{crc, true};
}

void ComparisonEngine::SetChecksum(size_t sourceIndex, const wxString& checksum)
{
    // Anything but 8 hexadecimal digits is the unreadable mark.
    const std::string text = checksum.utf8_string();
    Checksum recorded;
    // Only lower-case digits are accepted: 0000abcd reads as 0xabcd, while 0000ABCD or a 7-digit
    // string gets the unreadable mark.
    recorded.readable = text.size() == 8 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (recorded.readable)
        recorded.crc = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
    recordedChecksums[sourceIndex] = recorded;
}

void ComparisonEngine::NotStored(size_t sourceIndex, Outcome outcome)
{
    const wxString relative = SourceRelative(sourceIndex);
    // An unreadable source is counted and logged but does not stop the run; its record loses its
    // checksum and the run goes on.
    if (outcome == Outcome::Unreadable) {
        recordedChecksums[sourceIndex] = Checksum();
        ++unreadableFiles;
        Log(wxString::Format("File could not be read: \"%s\".", relative));
    } else if (failure.empty()) {
        failure = wxString::Format("the changes of \"%s\" could not be saved", relative);
        if (!writeFolder.empty())
            failure += wxString::Format(" in the folder \"%s\"", writeFolder);
        if (writeError != 0)
            failure += wxString::Format(" (%s)", wxString::FromUTF8(std::strerror(writeError)));
        failure += ".";
    }
}

bool ComparisonEngine::Wrote(bool written)
{
    if (!written)
        NoteWriteError(workFolder, errno);
    return written;
}

void ComparisonEngine::NoteWriteError(const wxString& folder, int error)
{
    // Only the first error is kept, so the message names the step that failed first.
    if (writeError != 0 || !writeFolder.empty())
        return;
    writeFolder = folder;
    writeError = error;
}

void ComparisonEngine::RecordDeletedFile(std::string_view relative)
{
    deletedFiles.emplace_back(relative);
    Log(wxString::Format("File deleted %s: \"%s\"", SinceText(), TextOf(relative)));
}

void ComparisonEngine::RecordAddedFolder(const wxString& sourceFolder, const platform::FileStamp& stamp)
{
    const wxString relative = RelativePath(sourceRoot, sourceFolder);
    addedFolders.push_back(platform::BytesOfName(relative));
    // An added folder gets a stamp entry only when the walk saw all of it.
    if (ReadWhole(relative))
        stampedFolders.emplace_back(addedFolders.back(), stamp);
    Log(wxString::Format("Folder added %s: \"%s\"", SinceText(), relative));
}

void ComparisonEngine::RecordFolderStampChange(size_t referenceFolder, const wxString& sourceFolder,
                                               const platform::FileStamp& now)
{
    if (!ReadWhole(RelativePath(sourceRoot, sourceFolder)))
        return;
    ReferenceStamp before;
    // A folder with no recorded stamp counts as changed in both, so its stamp is recorded anew.
    const bool recorded = reference->FolderStamp(referenceFolder, before);
    // The mode rides on the folder's own entry: no work file limits it.
    const bool modeChanged = !recorded || ModeChanged(before, now, now);
    const bool timeChanged = !recorded || TimeChanged(before, now);
    if (!modeChanged && !timeChanged)
        return;
    const wxString relative = RelativePath(sourceRoot, sourceFolder);
    stampedFolders.emplace_back(platform::BytesOfName(relative), now);
    const char* what = !timeChanged   ? "permissions"
                       : !modeChanged ? "modification time"
                                      : "permissions and modification time";
    Log(wxString::Format("Folder %s changed %s: \"%s\"", what, SinceText(), relative));
}

void ComparisonEngine::RecordDeletedFolder(std::string_view relative)
{
    deletedFolders.emplace_back(relative);
    Log(wxString::Format("Folder deleted %s: \"%s\"", SinceText(), TextOf(relative)));
}

bool ComparisonEngine::ReadWhole(const wxString& folder) const
{
    // Like its content, the mode and time of a folder the walk could not
    // read whole keep their earlier versions.
    const wxString asFolder = WithTrailingBackslash(folder);
    const auto inside = [&](const wxString& entry) {
        wxString name;
        return entry.StartsWith(asFolder, &name) && !WithoutTrailingSeparator(name).Contains(kPathSeparator);
    };
    // A folder in or below an unreadable place, or with an unexamined entry of its own, is not
    // read whole.
    return !InUnreadableFolder(asFolder) &&
           std::none_of(unexaminedEntries.begin(), unexaminedEntries.end(), inside);
}

bool ComparisonEngine::InUnreadableFolder(const wxString& relative) const
{
    const wxString asFolder = WithTrailingBackslash(relative);
    const auto holds = [&](const wxString& place) { return asFolder.StartsWith(place); };
    return std::any_of(unreadableFolders.begin(), unreadableFolders.end(), holds) ||
           std::any_of(unexaminedEntries.begin(), unexaminedEntries.end(), holds);
}

void ComparisonEngine::DetectFolderChanges()
{
    const PathList& referenceFolders = reference->Folders();
    wxArrayString sourceFolders;
    // A second walk, of folders only, that leaves out the same folders as the file walk.
    BasicFolderTraverser sourceWalk(&sourceFolders, *job, true, sourceRoot);
    TraverseFolder(sourceRoot, sourceWalk, SkippedEntryHandler(), leftOut);

    const NameIndex referenceIndex(referenceFolders);
    std::vector<bool> matched(referenceFolders.size(), false);
    for (const wxString& folder : sourceFolders) {
        boost::this_thread::interruption_point();
        // A folder that vanished since the walk is none of the backup's.
        platform::FileStamp now;
        if (!platform::StampOf(folder, now))
            continue;
        size_t found = 0;
        if (referenceIndex.Find(platform::BytesOfName(RelativePath(sourceRoot, folder)), found)) {
            matched[found] = true;
            RecordFolderStampChange(found, folder, now);
        } else {
            RecordAddedFolder(folder, now);
        }
    }
    for (size_t j = 0; j < referenceFolders.size(); ++j) {
        // A folder under an unreadable place keeps its earlier version instead of being recorded
        // as deleted.
        if (matched[j] || InUnreadableFolder(WithTrailingBackslash(TextOf(referenceFolders[j]))))
            continue;
        boost::this_thread::interruption_point();
        RecordDeletedFolder(referenceFolders[j]);
    }
}

void ComparisonEngine::AppendRecords(std::string& bytes) const
{
    // Paths are written in their recorded form (core/RecordedNames.h).
    const auto attribute = [&bytes](const char* name, std::string_view value) {
        bytes += ' ';
        bytes += name;
        bytes += "=\"";
        AppendEscapedAttribute(bytes, value);
        bytes += '"';
    };
    const auto pathAttribute = [&](const char* name, std::string_view path) {
        attribute(name, RecordedNameOfBytes(path));
    };
    const auto element = [&](const char* name, const char* attributeName, std::string_view path) {
        bytes += "  <";
        bytes += name;
        pathAttribute(attributeName, path);
    };
    // Written in place of digits for a file whose checksum is unknown.
    const std::string unreadable = kUnreadableChecksum.utf8_string();
    // Every source file gets a record, changed or not, carrying the checksum as last recorded.
    for (size_t i = 0; i < sourceFiles.size(); ++i) {
        const Checksum& checksum = recordedChecksums[i];
        element("File", "name", sourceFiles[i]);
        attribute("checksum", checksum.readable ? Crc32ToHex(checksum.crc) : unreadable);
        bytes += "/>\n";
    }
    for (const auto& patched : patchedFiles) {
        element("FileToBePatched", "destination", patched.first);
        pathAttribute("patchdata", patched.second);
        bytes += "/>\n";
    }
    const std::string newFiles = platform::BytesOfName(RelativePath(workFolder, newFilesFolder));
    for (const size_t added : addedFiles) {
        boost::this_thread::interruption_point();
        // The copy's path inside the work folder: the new files' folder followed by the file's
        // path below the source.
        element("FileForAddition", "source", newFiles + std::string(sourceFiles[added]));
        pathAttribute("destination", sourceFiles[added]);
        bytes += "/>\n";
    }
    const auto appendAll = [&](const std::vector<std::string>& list, const char* name, const char* attributeName) {
        for (const std::string& entry : list) {
            boost::this_thread::interruption_point();
            element(name, attributeName, entry);
            bytes += "/>\n";
        }
    };
    appendAll(deletedFiles, "FileForDeletion", "file");
    appendAll(addedFolders, "FolderForAddition", "folder");
    appendAll(deletedFolders, "FolderForDeletion", "folder");
    for (const auto& stamped : stampedFolders) {
        boost::this_thread::interruption_point();
        element("FolderToBeStamped", "folder", stamped.first);
        // Each stamped folder's entry sits at the same path below the new files' folder, which is
        // how SaveChanges builds them.
        pathAttribute("source", newFiles + stamped.first);
        bytes += "/>\n";
    }
}

bool ComparisonEngine::PopulateIncrementalBackupInfoFile()
{
    std::string bytes;
    wxString why;
    // A file's record holds its name and about 40 bytes more.
    const size_t recordBytes = sourceFiles.Bytes() + sourceFiles.size() * 40;
    if (!ManifestBytes(manifest, recordBytes, [this](std::string& records) { AppendRecords(records); }, bytes,
                       &why) ||
        !SaveManifestFile(bytes, workFolder + AppConstants::InfoFileName, &why)) {
        // why carries the reason from ManifestBytes or from SaveManifestFile.
        failure = "the backup information could not be written. " + why + ".";
        return false;
    }
    return true;
}

bool ComparisonEngine::SaveChanges()
{
    Log(backupType == 1 ? "Saving changes made since the last full backup..."
                        : "Saving changes made since the last backup...");
    // The archive was named in GenerateBackupInfo, so its name and the manifest's date agree.
    const wxString archive = plannedArchive;
    wxString why;
    // Each folder added or changed carries its mode and time on an entry
    // of its own below the new files' folder.
    const std::string newFiles = platform::BytesOfName(RelativePath(workFolder, newFilesFolder));
    std::vector<BackupEngine::FolderEntryToStore> folders;
    folders.reserve(stampedFolders.size());
    for (const auto& [relative, stamp] : stampedFolders)
        folders.push_back({newFiles + relative, stamp});
    if (!BackupEngine::WriteChangesZip(workFolder, archive, *job, &why, folders, entryStamps)) {
        failure = why + ".";
        return false;
    }
    // Set only once the archive has been written.
    archivePath = archive;
    job->SetBackupFile(archive);
    const wxString kind = BackupEngine::GetBackupTypeShortName(backupType);
    const wxDateTime created = BackupEngine::ManifestCreationDate(manifest);
    // failure is passed in for the callee to fill, and its result becomes the run's result.
    return BackupEngine::CatalogueNewBackup(*job, archive, kind, created, failure);
}
