#pragma once

// The point that the restore of a backup gives, worked out from its chain
// before anything is written: the files of the newest backup of the chain,
// each with the archive entry that holds its last whole version, or with a
// copy in a work folder where a later step patched it; and its folders.
// The restore then writes each file once, into the folder the user chose,
// and touches nothing else there (engine/ChainRestores.cpp).
//
// The chain is read in place: the directory of each archive, the change
// records of each step after the full backup, the patch data of the steps
// that patch a file. Every problem is logged for the job by name: an entry
// or name refused, an entry or patch that cannot be read, a record that
// cannot be applied. What it concerns is left out of the point (and counted
// by the restore); the rest is still restored.

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/ExtractZip.h"
#include "engine/ChainState.h"
#include "engine/PathList.h"
#include "platform/FileStamps.h"

class Job;

class ChainPoint {
public:
    // Where a file of the point comes from.
    struct FileSource {
        int archive = -1;  // the chain's archive whose entry holds it, when there is no copy
        size_t entry = 0;
        unsigned copy = 0;  // a patched copy in the work folder (CopyPath), 0 for none
        bool damaged = false;  // its data cannot be had (named already)
        // Its data read whole, but its patched copy could not be written in
        // the work folder (named with the reason already).
        bool notWritten = false;
        // Whether the file can be written: neither of the above.
        bool Available() const { return !damaged && !notWritten; }
        // The mode and time of a later step that changed no byte of the
        // entry's data, which the file takes once written.
        bool restamped = false;
        platform::FileStamp stamp;
    };

    // `chain` holds the full backup, then every later step, oldest first;
    // `work` is an empty folder (ending with the separator) that holds what
    // is unpacked; `destination` is the folder the point is for, named in
    // messages. A chain whose archive or step manifest cannot be read fails
    // (WorkerFailure) before anything is written.
    ChainPoint(const std::vector<wxString>& chain, const wxString& work, const wxString& destination,
               const Job& job);
    ~ChainPoint();
    ChainPoint(const ChainPoint&) = delete;
    ChainPoint& operator=(const ChainPoint&) = delete;

    size_t ArchiveCount() const { return archives.size(); }
    const ZipArchive& Archive(size_t index) const { return *archives[index]; }
    const wxString& ArchivePath(size_t index) const { return paths[index]; }

    // The point's files and folders, by their paths relative to the
    // restored folder (the file system's bytes, native separators). The
    // files include the full backup's manifest.
    const std::map<std::string, FileSource>& Files() const { return state.files; }
    const std::set<std::string>& Folders() const { return state.folders; }
    // The mode and time the chain records for a folder (the full backup's
    // entry of it, or that of the newest step that added or changed it);
    // null for a folder without a record.
    const platform::FileStamp* FolderStamp(const std::string& folder) const { return state.FindFolderStamp(folder); }

    // The "File" records of the newest backup, in their order: what the
    // point holds, by each file's name (its bytes), with the checksum text
    // recorded. Held compactly: a backup may list millions of files.
    struct FileRecords {
        PathList names;
        std::vector<std::string> checksums;
    };
    const FileRecords& Records() const { return records; }
    // Where a patched copy lies.
    wxString CopyPath(unsigned copy) const;

    // Whether anything of the chain was refused or could not be read or
    // applied (each named in the log).
    bool HadProblems() const { return problems > 0; }
    // The archives whose data could not be read whole somewhere.
    const std::set<size_t>& UnreadArchives() const { return unread; }

    // The key of a recorded relative path; false for one that would land
    // outside the restored folder.
    static bool KeyOf(const wxString& relative, std::string& key);
    static wxString PathOfKey(const std::string& key);

private:
    class Step;

    // The key of an entry's name; false, logged, for one that would land
    // outside the restored folder (which is never unpacked).
    bool EntryKey(const ZipArchive& archive, size_t index, StoredZipName& stored, std::string& key);
    // Names each entry of the archive whose name would land outside the
    // restored folder.
    void RefuseOutsideNames(const ZipArchive& archive);
    void TakeFullBackup();
    void ApplyStep(size_t index);
    // The key of a change record's relative path; false, logged, for one
    // that would land outside the restored folder.
    bool RecordKey(const wxString& relative, std::string& key);
    void RefusedRecord(const wxString& relative);
    struct PatchJob;
    // Applies the step's patches (destination, patch information): the
    // records are checked in order, then the files rebuilt on several
    // threads, each file by one; what went wrong is logged in the records'
    // order.
    void PatchFiles(Step& step, const std::vector<std::pair<wxString, wxString>>& patches);
    // The job for the patch of the file at `key`; false, logged, when there
    // is nothing to rebuild.
    bool PreparePatch(const Step& step, const std::string& key, const wxString& info, PatchJob& job);
    // Unpacks the step's patch data into its folder, on several threads.
    void UnpackPatchData(Step& step);
    // Rebuilds one file (a job of PatchFiles): touches only its file and
    // its job, so that jobs of distinct files run at once.
    void RunPatch(const Step& step, PatchJob& job) const;
    // Gives the folder at `key` the mode and time of the step's folder
    // entry `source`.
    void StampFolder(const Step& step, const std::string& key, const wxString& source);
    // Takes a patch that changes no byte of an entry's data as the new mode
    // and time of its file alone; false for any other patch.
    static bool TakeStampOnly(const ZipArchive& archive, FileSource& file, const wxString& infoPath);
    // Unpacks an entry under `relative` below `folder`; what became of it,
    // logged when it is not Written: with `rebuilt`, a write that failed is
    // logged as that file of the point not rebuilt.
    ZipEntryResult Unpack(size_t archive, size_t entry, const wxString& folder, const wxString& relative,
                          const wxString& rebuilt = wxString());
    // The same, giving the line to log in `problem` (empty for none).
    ZipEntryResult UnpackTold(size_t archive, size_t entry, const wxString& folder, const wxString& relative,
                              const wxString& rebuilt, wxString& problem) const;
    // The line for an entry unpacked below `folder` under `relative` that
    // came out as `result`; empty for one written.
    wxString UnpackProblem(size_t archive, size_t entry, const wxString& folder, const wxString& relative,
                           const wxString& rebuilt, const ZipEntryResult& result) const;
    // Marks a file whose rebuilding failed: not written when writing into
    // the work folder failed, else damaged.
    static void RebuildFailed(FileSource& file, bool writing);
    void Problem(const wxString& line);

    const Job& job;
    wxString work;
    wxString destination;
    std::vector<wxString> paths;
    std::vector<std::unique_ptr<ZipArchive>> archives;
    ChainState<FileSource, platform::FileStamp> state;
    FileRecords records;
    unsigned copies = 0;
    int problems = 0;
    std::set<size_t> unread;
};
