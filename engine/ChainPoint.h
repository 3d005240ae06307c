#pragma once

// The point that the restore of a backup gives, worked out from its chain
// before anything is written: the files of the newest backup of the chain,
// each with the archive entry that holds its last whole version and, where
// later steps patched it or changed its mode and time, those patches
// (engine/PatchedFile.h); and its folders. The restore then writes each
// file once, into the folder the user chose, and touches nothing else
// there (engine/ChainRestores.cpp).
//
// The chain is read in place: the directory of each archive, the change
// records of each step after the full backup, the patch records of the steps that patch a file, read from their
// archives and checked against the file's length at that step. Every
// problem is logged for the job by name: an entry or name refused, a record
// that cannot be read or applied. What it concerns is left out of the point
// (and counted by the restore); the rest is still restored.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "core/ExtractZip.h"
#include "engine/ChainState.h"
#include "engine/PatchedFile.h"
#include "engine/PathList.h"
#include "platform/FileStamps.h"

class Job;

class ChainPoint {
public:
    // Where a file of the point comes from.
    struct FileSource {
        int archive = -1;  // the chain's archive whose entry holds it, or its earlier version
        size_t entry = 0;
        size_t patched = 0;    // 1 + its index among the patched files (Patched), 0 for none
        bool damaged = false;  // its data cannot be had (named already)
        // Whether the file can be written.
        bool Available() const { return !damaged; }
    };

    // `chain` holds the full backup, then every later step, oldest first;
    // `destination` is the folder the point is for, named in messages. A
    // chain whose archive or step manifest cannot be read fails
    // (WorkerFailure) before anything is written.
    ChainPoint(const std::vector<wxString>& chain, const wxString& destination, const Job& job);
    ~ChainPoint();
    ChainPoint(const ChainPoint&) = delete;
    ChainPoint& operator=(const ChainPoint&) = delete;

    size_t ArchiveCount() const { return archives.size(); }
    const ZipArchive& Archive(size_t index) const { return *archives[index]; }
    const std::vector<const ZipArchive*>& Archives() const { return archiveViews; }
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
    // The mode and time the restored backup records of its source folder
    // (engine/SourceFolderRecord.h); empty when it records none.
    const std::optional<platform::FileStamp>& SourceFolderStamp() const { return sourceFolder; }

    // The "File" records of the newest backup, in their order: what the
    // point holds, by each file's name (its bytes), with the checksum text
    // recorded. Held compactly: a backup may list millions of files.
    struct FileRecords {
        PathList names;
        std::vector<std::string> checksums;
    };
    const FileRecords& Records() const { return records; }
    // The patches of a file; null for one that no step patched.
    const PatchedFile* Patched(const FileSource& file) const
    {
        return file.patched == 0 ? nullptr : &patchedFiles[file.patched - 1];
    }

    // Whether anything of the chain was refused or could not be read or
    // applied (each named in the log).
    bool HadProblems() const { return problems > 0; }
    // The archives whose data could not be read whole somewhere.
    const std::set<size_t>& UnreadArchives() const { return unread; }

    // The key of a recorded relative path; false for one that would land
    // outside the restored folder.
    static bool KeyOf(const wxString& relative, std::string& key);
    // The same for a path given by its bytes, its folders apart by
    // `separator`.
    static bool KeyOfBytes(std::string_view relative, char separator, std::string& key);
    static wxString PathOfKey(const std::string& key);

private:
    class Step;

    // The key of an entry's name; false, logged, for one that would land
    // outside the restored folder (which is never unpacked).
    bool EntryKey(const ZipArchive& archive, size_t index, std::string& key);
    // Names each entry of the archive whose name would land outside the
    // restored folder.
    void RefuseOutsideNames(const ZipArchive& archive);
    void TakeFullBackup();
    void ApplyStep(size_t index);
    // The key of a change record's relative path; false, logged, for one
    // that would land outside the restored folder.
    bool RecordKey(const wxString& relative, std::string& key);
    void RefusedRecord(const wxString& relative);
    struct ReadPatch;
    // Applies the step's patches (destination, patch information) in
    // order, reading their records from the step's archive on several
    // threads a batch at a time.
    void PatchFiles(const Step& step, const std::vector<std::pair<wxString, wxString>>& patches);
    // Reads the patch record (destination, patch information) of the
    // step's archive; touches nothing else, so that records are read on
    // several threads at once.
    void ReadPatchRecord(const Step& step, const std::pair<wxString, wxString>& record, ReadPatch& read) const;
    // Adds the patch read from the record `info` to the file it patches,
    // or logs why it cannot be.
    void AddPatch(const Step& step, const wxString& info, const ReadPatch& read);
    // Marks the file at `key` damaged for the reason given; logged.
    void NotRebuilt(FileSource& file, const std::string& key, const wxString& why);
    // Gives the folder at `key` the mode and time of the step's folder
    // entry `source`.
    void StampFolder(const Step& step, const std::string& key, const wxString& source);
    void Problem(const wxString& line);

    const Job& job;
    wxString destination;
    std::vector<wxString> paths;
    std::vector<std::unique_ptr<ZipArchive>> archives;
    std::vector<const ZipArchive*> archiveViews;
    ChainState<FileSource, platform::FileStamp> state;
    std::deque<PatchedFile> patchedFiles;
    FileRecords records;
    std::optional<platform::FileStamp> sourceFolder;
    int problems = 0;
    std::set<size_t> unread;
};
