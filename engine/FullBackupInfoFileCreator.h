#pragma once

// Builds the manifest (".quorvelinfo") of a full backup while it walks the
// source through the job's filters, and collects the files that the archive
// stores: each is handed on as soon as it is found (SetFileFound), so that
// the archive is written while the walk goes on. Each folder the walk
// enters and lists is handed on too (SetFolderFound), before its content, to
// be stored as an entry of its own with its mode and time; the manifest
// does not name folders. An excluded folder, and one that cannot be listed
// or holds an entry that cannot be examined, is not stored; nor is the root
// itself.
//
// The manifest:
//   <BackupInfo>
//     <JobName Title="..."/>
//     <JobSource Source="<the job's source, ending with the separator>"/>
//     <SourceFolder Mode="<octal>" Modified="<seconds>"/>  (engine/SourceFolderRecord.h)
//     <JobType Type="Full"/>
//     <DateTime><JobCreationDate Date="YYYY-MM-DDThh:mm:ss"/></DateTime>
//     <File name="<path relative to the root>" checksum="<8 hex digits>" size="<bytes>"/> ...
//   </BackupInfo>
// one File element per selected file, in the order of the walk; a file that
// cannot be read gets the unreadable checksum (which never matches) and the
// size -1.
//
// The manifest is written in a work folder of the caller's, never in the
// source, and only once the archive's files are stored: RecordStoredFiles
// makes the records say exactly what the archive holds, SetCreated dates it
// with the archive's time stamp, and the archive stores it as its last
// entry, named ".quorvelinfo" (BackupEngine::WriteFullBackupArchive).
//
// One object serves one full backup, on its worker thread; the walk stops
// at an interruption point (boost::this_thread::interruption_point) in
// every folder and file it visits.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

#include "engine/PathList.h"
#include "engine/StoredFile.h"
#include "platform/FileStamps.h"

class Job;

class FullBackupInfoFileCreator : public wxDirTraverser {
public:
    // Logs "Searching directory.", sets the progress range to the job's
    // source file count and begins the record tree (WriteHeader). `root` is
    // the folder whose files are stored (the source, or the same folder on
    // a shadow copy); `workFolder` receives the manifest. The job is not
    // owned and must not change while the object lives.
    // `created` dates the backup (now, when not given): the archive's time
    // stamp, so two backups of one second keep two dates.
    FullBackupInfoFileCreator(const Job* job, const wxString& root, bool isShadowCopy,
                              const wxString& workFolder, const wxDateTime& created = wxDateTime());
    ~FullBackupInfoFileCreator() override;

    // Begins a new record tree with the four header elements, dated with
    // the creation date; a tree begun earlier is dropped.
    void WriteHeader();

    // Walks `root` with this object, logging each entry that the walk
    // leaves out (special files, links to folders, folders that cannot be
    // opened), and last, in one line, what it met of the job's own backups
    // and the program's record of what runs (engine/LeftOutFolders.h),
    // which it does not walk. False when `root` cannot be listed.
    bool Traverse();
    // Before Traverse(): the walk does not read the files; the archive
    // does, and RecordStoredFiles() gives the checksums and sizes of the
    // bytes it read (or marks a file it could not read), so that every file
    // is opened once.
    void LeaveChecksumsToTheArchive() { checksumsFromArchive = true; }
    // Before Traverse(): called for each file listed, once its lines are
    // logged; the file is the last of GetNames().
    void SetFileFound(std::function<void()> found) { fileFound = std::move(found); }
    // Before Traverse(): called for each folder stored (above) with its
    // path relative to the root (its bytes, native separators) and its mode
    // and time.
    using FolderFound = std::function<void(const std::string& name, const platform::FileStamp& stamp)>;
    void SetFolderFound(FolderFound found) { folderFound = std::move(found); }

    wxDirTraverseResult OnFile(const wxString& path) override;
    wxDirTraverseResult OnDir(const wxString& path) override;
    wxDirTraverseResult OnOpenError(const wxString& path) override;

    // Makes each record say what the archive holds of its file (`stored`
    // follows GetNames()): the checksum and size of the bytes stored, or
    // the unreadable checksum and the size -1 for a file not stored.
    // Returns the number of files not stored.
    int RecordStoredFiles(const std::vector<StoredFile>& stored);
    // Dates the manifest anew (the archive's time stamp).
    void SetCreated(const wxDateTime& created);

    // Hands the record tree to the document and writes it, UTF-8 with an
    // indent of 2, to GetInfoFilePath() (replacing a file there in one
    // step). False, with the reason in `why`, when it could not be written.
    bool SaveInfoFile(wxString* why = nullptr);

    // The files to store, in the order of the walk: their paths relative
    // to the root, the file system's bytes, native separators.
    const PathList& GetNames() const { return names; }
    // Where the manifest is written: the work folder + ".quorvelinfo".
    const wxString& GetInfoFilePath() const { return infoFilePath; }
    // The files visited so far, excluded ones included.
    int GetFilesSeen() const { return filesSeen; }
    // The folders the walk met but could not list (their files are not in
    // the backup), and the entries it could not examine.
    int GetFoldersNotRead() const { return foldersNotRead; }
    int GetEntriesNotExamined() const { return entriesNotExamined; }
    // The saved document's header elements, without the "File" records
    // (empty before SaveInfoFile).
    const wxXmlDocument& GetDocument() const { return document; }

private:
    // A folder the walk is in, below the root.
    struct OpenFolder {
        wxString path;
        bool handedOn = false;  // to folderFound, or found not listed
    };
    // Leaves the open folders that do not hold `path` (all for an empty
    // path).
    void LeaveFoldersOutside(const wxString& path);
    // Hands on the folder entered last, once the walk went on without
    // finding it unlisted.
    void HandOnEnteredFolder();

    void AddFileRecord(const wxString& path, const wxString& relative);
    // The records as the document writer would write them under the root.
    void AppendRecords(std::string& bytes) const;

    bool isShadowCopy;
    bool checksumsFromArchive = false;
    int filesSeen = 0;
    int foldersNotRead = 0;
    int entriesNotExamined = 0;
    PathList names;
    std::function<void()> fileFound;
    FolderFound folderFound;
    std::vector<OpenFolder> openFolders;  // the root's subfolder first
    const Job* job;
    wxString root;
    wxString infoFilePath;
    wxDateTime created;
    wxXmlDocument document;
    std::unique_ptr<wxXmlNode> rootNode;
    wxXmlNode* dateNode = nullptr;     // the "JobCreationDate" element
    // The record of each of `names`: a file not stored is written with the
    // unreadable checksum and its `size`.
    std::vector<StoredFile> records;
};
