#pragma once

// Finds what changed in a job's source since a reference backup and turns
// the changes into a differential or incremental backup archive.
//
// The reference is the state the reference backup's restore would rebuild
// (engine/ReferenceTree.h): a folder holding it, or the backup's chain of
// archives read in place. The engine compares the source with it, file by
// file (an exact, case-sensitive match of the paths relative to both roots)
// and folder by folder:
// - a file only in the source is added: copied whole into ".newfiles";
// - a file only in the reference is deleted;
// - a file in both that differs (by the job's comparison mode, byte by byte
//   for a mode of no known value; a new length always differs) gets a block patch in ".patchdata" (engine/PatchInfo.h),
//   under names of the engine's own (a number per patched file), never
//   derived from the file's name: any name of the source fits, and no two
//   patches meet;
// - a file in both whose bytes are the same but whose permission bits or
//   modification time (to the second) differ from those a restore of the
//   reference gives it gets a patch that changes no byte; its patch record
//   carries the new mode and time, as every patch record does. A reference
//   that records no mode has no mode to differ from, and a time recorded
//   only as a DOS time (two seconds) differs only beyond its two seconds;
// - a file that cannot be read is logged, counted and recorded as not
//   backed up: an added one is left out, a modified one keeps its earlier
//   version, as does what lies in a source folder that cannot be opened;
// - a folder only in the source is added, a folder only in the reference
//   is deleted; a folder added, or one whose permission bits or
//   modification time (to the second) differ from those a restore of the
//   reference gives it, gets a folder entry ".newfiles/<rel>/" in the
//   archive that carries its mode and time, named by a "FolderToBeStamped"
//   record. A reference folder whose chain records no stamp differs; a
//   folder the walk could not read whole keeps its earlier mode and time.
// The job's own backups and the program's record of what runs, inside the
// source, are not walked (engine/LeftOutFolders.h): the backup logs them in
// one line.
// The new manifest ".quorvelinfo" lists every source file with its CRC-32,
// then the change records:
//   <BackupInfo>
//     <JobName Title=".."/> <JobSource Source=".."/>
//     <SourceFolder Mode="<octal>" Modified="<seconds>"/> <JobType Type="Differential"/>
//     <DateTime><JobCreationDate Date="YYYY-MM-DDThh:mm:ss"/></DateTime>
//     <AssociatedParentBackup ParentBackup="<reference archive>"/>
//     <File name="rel" checksum="8 hex digits"/> ...
//     <FileToBePatched destination="rel" patchdata=".patchdata/7.qvpinf"/> ...
//     <FileForAddition source=".newfiles/rel" destination="rel"/> ...
//     <FileForDeletion file="rel"/> ...
//     <FolderForAddition folder="rel"/> ...
//     <FolderForDeletion folder="rel"/> ...
//     <FolderToBeStamped folder="rel" source=".newfiles/rel"/> ...
//   </BackupInfo>
// Each "File" checksum is that of the file a restore of the new backup
// rebuilds, taken from the very read that made its copy or patch (for a
// file found unchanged, the reference's), so that a file rewritten while it
// is backed up never fails that restore. A change that cannot be written
// into the work folder fails the whole backup, naming the file, the folder
// and the system's reason: no manifest claims a change the archive lacks.
// The manifest's records are held compactly in memory (a source may hold
// millions of files) and the manifest is written once, as are the patch
// records. Finally the work folder becomes the archive "_d" or "_i" +
// title + "_" + time stamp + ".zip" in the job's backup folder, which is
// then catalogued.
//
// One engine serves one backup on its worker thread; every file and folder
// handled is an interruption point, and a cancel leaves no archive.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/string.h>
#include <wx/xml/xml.h>

#include "engine/LeftOutFolders.h"
#include "engine/PathList.h"
#include "engine/ReferenceTree.h"
#include "platform/FileStamps.h"

class BlockFile;
class Job;
class PatchInfo;

class ComparisonEngine {
public:
    // `referenceFolder` holds the rebuilt reference, `sourceRoot` is the
    // folder backed up; both end with the separator. `backupType` is 1
    // (differential) or 2 (incremental). Lists both trees.
    ComparisonEngine(const wxString& referenceFolder, const wxString& sourceRoot, int backupType, Job* job);
    // The same against a reference given as a tree. In the CRC-32 mode a
    // file read from an archive is compared with the size and CRC-32 the
    // archive records for it; the other modes read its bytes from the
    // archive. Only a file found modified is unpacked, for its patch.
    ComparisonEngine(std::unique_ptr<ReferenceTree> reference, const wxString& sourceRoot, int backupType,
                     Job* job);
    ~ComparisonEngine();
    ComparisonEngine(const ComparisonEngine&) = delete;
    ComparisonEngine& operator=(const ComparisonEngine&) = delete;

    // The empty work folder (ending with the separator) in which the
    // backup is assembled; makes ".newfiles" and ".patchdata" in it.
    void SetTempFolder(const wxString& folder);

    // Makes the backup: manifest, detection, records, archive, catalogue.
    // False, with the reason in GetFailure(), when a change, the manifest or
    // the archive could not be written; nothing is then left or catalogued.
    bool Run();
    const wxString& GetFailure() const { return failure; }
    // After Run: what the backup could not read and left out (the count
    // lines it logged last, joined); empty when it read everything.
    const wxString& GetNotStored() const { return notStored; }
    // The archive written by Run; empty before and after a failure.
    const wxString& GetArchivePath() const { return archivePath; }

    // The steps of Run, in order.
    void GenerateBackupInfo();
    void DetectFileChanges();
    void DetectFolderChanges();
    bool PopulateIncrementalBackupInfoFile();
    bool SaveChanges();

    // True when both files can be read and hold the same bytes.
    bool CompareFilesByteByByte(const wxString& a, const wxString& b);
    static wxString GetFileCrc32(const wxString& path);
    static wxString GetFileSha1(const wxString& path);

    // What became of a change: stored in the work folder, not stored
    // because its source or reference could not be read whole, or not
    // stored because the work folder could not be written.
    enum class Outcome { Stored, Unreadable, NotWritten };

    // Writes the patch of one modified file and records it. `crc` receives
    // the CRC-32 of the file a restore rebuilds with the patch.
    Outcome GeneratePatch(const wxString& referenceFile, const wxString& sourceFile, uint32_t& crc);

    // The full path of the reference backup's archive, named in the manifest.
    wxString parentBackup;

private:
    enum class Prefix { Equal, Differs, Unreadable };

    // The checksum a manifest records for a file: 8 hexadecimal digits, or
    // the unreadable mark.
    struct Checksum {
        uint32_t crc = 0;
        bool readable = false;
    };
    static wxString ChecksumText(const Checksum& checksum);

    // A source file's path, full or relative to the source root.
    wxString SourcePath(size_t sourceIndex) const;
    wxString SourceRelative(size_t sourceIndex) const;

    // Decides whether the source file (by its index) changed against a
    // reference file (by its index) on disk and, if so, patches it.
    void PatchIfModified(size_t referenceIndex, const wxString& referenceFile, size_t sourceIndex);
    // The same against a file of the reference (by its index).
    void PatchIfModifiedInReference(size_t referenceIndex, size_t sourceIndex);
    // Patches a modified file and settles its record.
    void Patch(const wxString& referenceFile, size_t sourceIndex);
    // For a file whose bytes are unchanged, with the mode and time `now`:
    // records a patch that changes no byte when its mode or time differs
    // from the reference's.
    void RecordStampChange(size_t referenceIndex, size_t sourceIndex, const platform::FileStamp& now);
    bool SameBytes(size_t referenceIndex, const wxString& sourceFile, uint64_t size);
    wxString Sha1Of(size_t referenceIndex);
    // True when both files can be read and hold the same bytes; `crc`, when
    // given, then receives their CRC-32.
    bool SameFileBytes(const wxString& a, const wxString& b, uint32_t* crc);

    // `crc` takes in the source's bytes read.
    Prefix HasEqualPrefix(BlockFile& reference, BlockFile& source, uint64_t n, uint32_t& crc);
    Outcome WriteChangedBlocks(PatchInfo& info, BlockFile& reference, BlockFile& source, uint64_t size,
                               uint32_t& crc);
    Outcome AppendTail(PatchInfo& info, BlockFile& source, uint64_t from, uint64_t to, uint32_t& crc);
    // A new, empty data file beside the patch information: the patch's
    // number followed by `letters` random letters.
    wxString CreateDataFile(int letters);
    // The stamp of an open source file, for the work file that stands for
    // it; false when it cannot be taken.
    static bool WorkFileStamp(const BlockFile& source, platform::FileStamp& stamp);
    // A source file's stamp as the work file that stands for it takes it.
    static platform::FileStamp ForWorkFile(platform::FileStamp stamp);
    // Writes the information file of the patch being written, carrying
    // `stamp` when given; its path, or empty when it could not be written.
    wxString SavePatchInfo(const PatchInfo& info, const platform::FileStamp* stamp);
    // Notes the mode and time that the archive entry of a work file records.
    void KeepEntryStamp(const wxString& workFile, const platform::FileStamp& stamp);

    void MarkFileToBePatched(const wxString& sourceFile, const wxString& patchInfoFile);
    // Lists the file at `relative` as patched by `patchInfoFile` and logs
    // its `change`.
    void AddPatchedFile(const wxString& relative, const wxString& patchInfoFile, const wxString& change);
    void RecordAddedFile(size_t sourceIndex);
    void RecordDeletedFile(std::string_view relative);
    void RecordAddedFolder(const wxString& sourceFolder, const platform::FileStamp& stamp);
    // Records the mode and time of a folder found in the reference when
    // they differ from those a restore of the reference gives it.
    void RecordFolderStampChange(size_t referenceFolder, const wxString& sourceFolder,
                                 const platform::FileStamp& now);
    void RecordDeletedFolder(std::string_view relative);
    Outcome CopyAddedFile(const wxString& sourceFile, const wxString& copy, uint32_t& crc);
    // The manifest's checksum of a source file becomes that of the file a
    // restore rebuilds.
    void SetChecksum(size_t sourceIndex, const wxString& checksum);
    void SetChecksum(size_t sourceIndex, uint32_t crc);
    // Settles a change that was not stored: one that could not be read is
    // logged, counted and recorded as not backed up; one that could not be
    // written fails the backup, naming the folder it could not be written
    // into and the system's reason.
    void NotStored(size_t sourceIndex, Outcome outcome);
    // Notes the system's reason of a failed write into the work folder (the
    // first one).
    bool Wrote(bool written);
    // Notes a failed write (the first one): the folder and the system's
    // reason (an errno value; 0 for none known).
    void NoteWriteError(const wxString& folder, int error);
    // False for a folder (relative) that could not be opened, lies in one
    // that could not, or holds an entry that could not be examined.
    bool ReadWhole(const wxString& folder) const;
    // True for a path (relative, a folder's ending with the separator) at
    // or below a source folder that could not be opened, or an entry that
    // could not be examined.
    bool InUnreadableFolder(const wxString& relative) const;

    void Log(const wxString& line) const;
    // "since the last full backup" or "since the last backup".
    wxString SinceText() const;
    // The manifest's records, each on a line of its own, in their order.
    void AppendRecords(std::string& bytes) const;

    std::unique_ptr<ReferenceTree> reference;
    wxString sourceRoot;
    LeftOutFolders leftOut;  // what of the source is never walked
    PathList sourceFiles;                     // relative to sourceRoot, their bytes, in the walk's order
    std::vector<Checksum> sourceChecksums;    // as first read, by source file
    std::vector<Checksum> recordedChecksums;  // the manifest's "File" checksum, by source file
    int unreadableFiles = 0;
    unsigned patchNumber = 0;  // names the files of the patch being written
    int writeError = 0;        // errno of the first failed write
    wxString writeFolder;      // the folder it failed to write into
    bool sourceListed = false;
    std::vector<wxString> unreadableFolders;  // relative, ending with the separator
    std::vector<wxString> unexaminedEntries;  // relative, ending with the separator: a file or a folder
    wxString workFolder;
    wxString patchDataFolder;
    wxString newFilesFolder;
    int backupType;
    // The change records, paths relative (their bytes).
    std::vector<std::pair<std::string, std::string>> patchedFiles;  // destination, patch information
    std::vector<size_t> addedFiles;                                  // by source file, copied below ".newfiles"
    std::vector<std::string> deletedFiles;
    std::vector<std::string> addedFolders;
    std::vector<std::string> deletedFolders;
    // Folders added or changed: relative, their bytes, with the mode and time
    // their entries carry.
    std::vector<std::pair<std::string, platform::FileStamp>> stampedFolders;
    // The mode and time of each work file that stands for a source file (a
    // patch record, an added file's copy), by its path relative to the work
    // folder (its bytes): its entry records them, as the work folder's file
    // system may not hold the time (ext4 holds none before 1901-12-13).
    std::map<std::string, platform::FileStamp> entryStamps;
    std::vector<char> bufferA;
    std::vector<char> bufferB;
    std::vector<char> compareBuffer;  // as long as an archive's read
    uint32_t blockSize;
    Job* job;

    wxXmlDocument manifest;  // its header; the records are written with it
    wxString failure;
    wxString notStored;
    wxString plannedArchive;  // named when the manifest is begun
    wxString archivePath;
};
