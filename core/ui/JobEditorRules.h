#pragma once

// What the job editor decides, without the windows: the compression level
// that a choice of data types presets, the checks of "Save Job" in their
// order with their texts, which data type and comparison mode the ticked
// boxes store, and how Copy Schedules merges another job's schedules.

#include <optional>
#include <vector>

#include <wx/string.h>

#include "jobs/Job.h"

// The three data-type boxes: Audio/Video, Documents, Other.
struct DataTypeBoxes {
    bool audioVideo = false;
    bool documents = false;
    bool other = false;

    bool Any() const { return audioVideo || documents || other; }
    // The highest ticked type's number wins; JobDataUnset when none.
    JobDataType Stored() const;
    static DataTypeBoxes Of(JobDataType type);
};

// The slider's preset for the ticked types, or `current` when none is.
int PresetCompression(const DataTypeBoxes& types, int current);

// The three comparison boxes: byte by byte, SHA-1, CRC-32.
struct ComparisonBoxes {
    bool byteByByte = false;
    bool sha1 = false;
    bool crc = false;

    // With none ticked, byte by byte counts as ticked; of several the last
    // of SHA-1, CRC-32, byte by byte wins.
    FileComparisonMode Stored() const;
    static ComparisonBoxes Of(FileComparisonMode mode, const ComparisonBoxes& unchanged);
};

// A check of "Save Job" that failed: its message and the page to show.
struct JobSaveProblem {
    wxString message;
    int page = 0;
};

// A check of "Save Job" that leaves the page shown as it is.
constexpr int kShownJobEditorPage = -1;

// The checks of the Basics page in their order. `takenBy` is the title of
// another listed job that bars the title (JobTitleTakenBy), empty when none
// does.
std::optional<JobSaveProblem> CheckJobBasics(const wxString& title, const wxString& description,
                                             const DataTypeBoxes& types, const wxString& takenBy);

// The checks of the Locations page: both folders must be full paths; the
// source a folder that exists, the destination a folder or nothing at all
// (IsMissingDestination).
std::optional<JobSaveProblem> CheckJobLocations(const wxString& source, const wxString& destination);

// True when nothing stands at the destination's path, or a link to nothing:
// a drive that is not connected, or a folder yet to be made. "Save Job" then
// asks MissingDestinationQuestion: Yes makes it (MakeDestinationFolder), No
// saves the job as it is, and its backups fail until the folder is there.
bool IsMissingDestination(const wxString& destination);
wxString MissingDestinationQuestion(const wxString& destination);
// Makes the folder with its missing parents; false, with the system's
// reason in `why`, when it could not be made.
bool MakeDestinationFolder(const wxString& destination, wxString& why);
// What the user is told of a destination that could not be made.
wxString DestinationNotMadeText(const wxString& destination, const wxString& why);

// The title of a job of `jobs` other than the one edited (found by its
// title when the editor opened, `editedTitle`; empty for a new job) that
// bars `title` (JobTitleClashes: alike ignoring case, unless the edited job
// keeps its title); empty when none does.
wxString JobTitleTakenBy(const std::vector<Job>& jobs, const wxString& editedTitle, const wxString& title);

// The job's texts that its file must hold (IsXmlText), each on the page
// that shows it, in the order of the pages: the description, each
// schedule's title and description, the actions and both filters. The title
// has its own check in CheckJobBasics; the folders and files, whatever
// their names, the file holds in their recorded form.
std::optional<JobSaveProblem> CheckJobTexts(const Job& job);

// What the user is told of a text of `field` ("The job description") that
// holds a character a job file cannot hold (IsXmlText).
wxString HeldControlCharacterText(const wxString& field);

// The slider's value as stored: 1 to 9, else 5.
int StoredCompressionLevel(int sliderValue);

// Appends copies of `schedules` to `target`, each disabled. A copy whose
// title `target` already has is titled "<title> - duplicate", or, while that
// is taken too, "<title> - duplicate 2", "<title> - duplicate 3" and so on; it
// is left out when a schedule equal but for its tick is already there under its
// own title or one of those, so that copying the same schedules again adds
// nothing, also after the earlier copies were ticked.
void CopySchedulesInto(Job& target, const std::vector<Schedule>& schedules);

// The pre-backup action refused for naming the archive of the backup.
bool IsRefusedPreBackupAction(const wxString& action);

// The Locations page's red hint above a folder field ("Provide a backup
// source.") is shown while the field names no folder, and goes once it is
// filled in.
bool IsFolderHintShown(const wxString& typedFolder);
