#pragma once

// Builds the manifest (".quorvelinfo") of a full backup while it walks the
// source through the job's filters, and collects the files that the archive
// then stores.
//
// The manifest:
//   <BackupInfo>
//     <JobName Title="..."/>
//     <JobSource Source="<the job's source, ending with the separator>"/>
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
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

class Job;
struct StoredFile;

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
    // leaves out (special files, links to folders, names a manifest cannot
    // hold, folders that cannot be opened). False when `root` cannot be
    // listed.
    bool Traverse();
    // Before Traverse(): the walk only checks that each file opens for
    // reading, and RecordStoredFiles() gives the checksums of the bytes the
    // archive read, so that every file is read once.
    void LeaveChecksumsToTheArchive() { checksumsFromArchive = true; }

    wxDirTraverseResult OnFile(const wxString& path) override;
    wxDirTraverseResult OnDir(const wxString& path) override;

    // Whether the walk could not read the file GetFiles()[index] (its record
    // says so already).
    bool IsRecordedUnreadable(size_t index) const;
    // Makes each record say what the archive holds of its file (`stored`
    // follows GetFiles()): the checksum and size of the bytes stored, or
    // the unreadable checksum and the size -1 for a file not stored.
    // Returns the number of files not stored.
    int RecordStoredFiles(const std::vector<StoredFile>& stored);
    // Dates the manifest anew (the archive's time stamp).
    void SetCreated(const wxDateTime& created);

    // Hands the record tree to the document and writes it, UTF-8 with an
    // indent of 2, to GetInfoFilePath() (replacing a file there in one
    // step). False, with the reason in `why`, when it could not be written.
    bool SaveInfoFile(wxString* why = nullptr);

    // The full paths of the files to store, in the order of the walk.
    const wxArrayString& GetFiles() const { return files; }
    // Where the manifest is written: the work folder + ".quorvelinfo".
    const wxString& GetInfoFilePath() const { return infoFilePath; }
    // The files visited so far, excluded ones included.
    int GetFilesSeen() const { return filesSeen; }
    // The saved document's header elements, without the "File" records
    // (empty before SaveInfoFile).
    const wxXmlDocument& GetDocument() const { return document; }

private:
    // A "File" record, kept compactly (a backup may hold millions): the
    // attributes' texts as UTF-8.
    struct FileRecord {
        std::string name;
        std::string checksum;
        int64_t size = 0;
    };

    void AddFileRecord(const wxString& path, const wxString& relative);
    // The records as the document writer would write them under the root.
    void AppendRecords(std::string& bytes) const;

    bool isShadowCopy;
    bool checksumsFromArchive = false;
    int filesSeen = 0;
    wxArrayString files;
    const Job* job;
    wxString root;
    wxString infoFilePath;
    wxDateTime created;
    wxXmlDocument document;
    std::unique_ptr<wxXmlNode> rootNode;
    wxXmlNode* dateNode = nullptr;     // the "JobCreationDate" element
    std::vector<FileRecord> records;  // the record of each of `files`
};
