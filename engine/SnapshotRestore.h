#pragma once

// One file of a job's source as it stood at one backup: taken from the full
// backup at the root of the backup's chain, then changed by the records of
// every later step of the chain, oldest first, up to and including the
// chosen backup; then saved where the user says. Runs on the snapshot
// operation's worker thread; its dialogs are shown on the GUI thread while
// the worker waits (a cancel ends the wait).

#include <vector>

#include <wx/string.h>

#include "platform/FileStamps.h"

class Job;
class ZipArchive;
struct ChangeRecords;

class SnapshotRestore {
public:
    // How a run ended.
    enum class Outcome {
        Saved,         // the file was saved; the user is told by TellEnd
        Missing,       // the backup holds no version of the file; the user is told by TellEnd
        SaveCanceled,  // the user cancelled the save dialog; nothing written
        NotSaved,      // the file could not be written where the user chose; logged, and told by TellEnd
        UnknownKind,   // the kind text is none of the three; nothing done
    };

    // `backupType` "Full", "Differential" or "Incremental"; `filePath` the
    // file's full path inside the job's source; `zipPath` the backup's
    // archive. The job is not owned and outlives the object.
    SnapshotRestore(const wxString& backupType, const wxString& filePath, const wxString& zipPath, Job* job);

    // Rebuilds the file, asks where to save it and saves it. A chain that
    // cannot be rebuilt (a parent missing or of no known kind, an archive or
    // manifest that cannot be read whole, a file outside the job's source)
    // throws WorkerFailure; a cancel throws boost::thread_interrupted.
    Outcome Run();
    // Tells the user how Run ended, where that end shows a box (Saved,
    // Missing, NotSaved), and waits until the box is closed: called once
    // the operation's end is recorded, so that a cut while the box is open
    // leaves the operation listed as it ended.
    void TellEnd(Outcome outcome) const;

    // Puts the file as of the chosen backup at `folder` + its relative path,
    // or nothing there when the backup holds no version of it. Throws as Run.
    void Rebuild(const wxString& folder);

    // The file's path below the job's source ("docs/a.txt"); empty when the
    // file does not lie inside the source (by whole path components).
    const wxString& GetRelativePath() const { return relativePath; }

    // The save dialog's file type for the file: "TXT files (*.txt)|*.txt",
    // and all files for a file without an extension.
    static wxString SaveFilter(const wxString& filePath);
    // The save dialog's title: "Select a location to save \"report.txt\" to: ".
    static wxString SaveTitle(const wxString& filePath);
    // The archives of the chosen backup's chain, the full backup first and
    // the chosen backup last. Throws as Run.
    std::vector<wxString> ResolveChain() const;

private:
    // Writes the archive's entry of the file at `relative` below `folder`,
    // and gives `stamp` the mode and time it records; false when the
    // archive has no such entry. Throws when it cannot be had: a write that
    // failed names the system's reason, and only a failure to read blames
    // the archive.
    static bool ExtractFile(const wxString& archive, const wxString& folder, const wxString& relative,
                            platform::FileStamp* stamp = nullptr);
    // The same from the archive at `archive`, opened as `zip`.
    static bool ExtractFile(const ZipArchive& zip, const wxString& archive, const wxString& folder,
                            const wxString& relative, platform::FileStamp* stamp = nullptr);
    // Applies the records of one differential or incremental step that
    // concern the file to `folder`; the file takes the mode and time that
    // the step records for it.
    void ApplyStep(const wxString& archive, const wxString& folder);
    // The records of `all` that concern the file.
    ChangeRecords RecordsOfFile(const ChangeRecords& all) const;

    wxString backupType;
    wxString filePath;
    wxString zipPath;
    Job* job = nullptr;
    wxString relativePath;
    // After Rebuild: the mode and time the chain's archives record for the
    // file, which the saved file takes. The rebuilt file may not hold them:
    // the work folder's file system may not hold the time (ext4 holds none
    // before 1901-12-13).
    platform::FileStamp recordedStamp;
    // Where Run saved the file, or why it could not.
    wxString savedTo;
    wxString notSavedLine;
};
