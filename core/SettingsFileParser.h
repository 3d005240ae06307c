#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>

class Job;
class SchedulePart;
class wxConfigBase;
class wxXmlNode;

// Reads and writes the program's own XML data files. Every operation is
// static; the settings file is handled here, the job files join it.
class SettingsFileParser {
public:
    SettingsFileParser() = delete;

    // Settings.cfg in the settings folder: the one place the settings are
    // read from and written to.
    static wxString SettingsFilePath();

    // Writes every registered setting, the current layout name and the saved
    // layouts, replacing the file whole and atomically. False when the file
    // could not be written, or when the InterfaceManager (with the layouts)
    // has been removed at shut-down; the previous file is then left as it
    // was.
    static bool SaveSettings();

    // Reads the settings file into the settings store and the saved layouts
    // (passed over once the InterfaceManager has been removed), then runs
    // the previous version's settings import. A missing file is a first
    // start: the defaults are loaded. A file that cannot be read or parsed,
    // or is far larger than any settings file (DataFileLimits), is kept
    // aside as "Settings.cfg.damaged-<time>" (never over an earlier one) and
    // the defaults are loaded. In both cases no import runs.
    static void LoadSettings();

    // Takes over the settings of a previous version of the program from its
    // store, once the user agreed (RequestPrompts), and deletes them there.
    // There is no such store on this platform unless one is put in place.
    static void ImportSettingsFromPreviousVersion();

    // The previous version's configuration store (not owned), or nullptr
    // when there is none: the registry on Windows, nothing here.
    using PreviousVersionStore = std::function<wxConfigBase*()>;
    // Puts `store` in place; returns the one it replaces.
    static PreviousVersionStore ReplacePreviousVersionStore(PreviousVersionStore store);

    // The step that LoadSettings runs last, ImportSettingsFromPreviousVersion
    // unless replaced; returns the step it replaces.
    using ImportStep = std::function<void()>;
    static ImportStep ReplaceSettingsImport(ImportStep step);

    // ---- Job files -------------------------------------------------------
    // One file per job, "<title>.quorveljob" in JobsFolder(). Every file is
    // built in memory and replaced atomically. GUI thread only.

    // JobsFolder() + title + ".quorveljob"; empty text when the title cannot
    // name a file (IsValidJobTitle), so no path ever leaves the folder.
    static wxString JobFilePath(const wxString& title);

    // Writes the job to its file. False, writing nothing, when the title is
    // not valid or the file could not be written; the previous file is then
    // left as it was, and `why`, when given, names the file and the reason.
    static bool SaveJobFile(const Job& job, wxString* why = nullptr);
    // Writes the job's document to `path`, replacing any file there. False
    // when it could not be written, or when the job holds text that a job
    // file cannot carry (it would not read back); nothing is written then,
    // and `why`, when given, names the file and the reason.
    static bool SaveJobDocument(const Job& job, const wxString& path, wxString* why = nullptr);
    // Writes the file of every listed job, in list order, from copies taken
    // under the job list lock. False when any of them was not written.
    static bool SaveAllJobFiles();
    // Deletes the job's file when there is one. False when the title is not
    // valid or the file is still there afterwards; `why`, when given, then
    // names the file and the reason.
    static bool DeleteJobFile(const Job& job, wxString* why = nullptr);
    // Renames the file of the job titled `title` (a link as itself) to the
    // file of a job titled `newTitle`, replacing what lies there, and
    // flushes the folder to disk; true, doing nothing, when no file (or
    // link to one) is there. False when either title is not valid or the
    // file could not be renamed; `why`, when given, then names the files
    // and the reason.
    static bool MoveJobFile(const wxString& title, const wxString& newTitle, wxString* why = nullptr);
    // True when anything (a file, a folder, a link) lies where the file of a
    // job of that title goes; false for a title that cannot name a file.
    static bool JobFileExists(const wxString& title);

    // Reads, checks and lists the job of one file. A file that cannot be
    // read is left where it is; one that cannot be parsed or is far larger
    // than any job file (DataFileLimits) is kept aside as
    // "<name>.damaged-<time>"; neither is told here. A job holding invalid values (unset or
    // unknown data type or comparison mode, a title that cannot name a file,
    // a destination that is not a full path, a start time or interval that
    // is not a time of day) is shown to the user and opened in the job
    // editor: a corrected job gets its new file (the old one is removed when
    // the path differs) and is listed from the next start; anything else
    // leaves the file untouched. A job whose title a listed job already bears
    // is refused with a message. True when the job was listed.
    static bool LoadJobFromFile(const wxString& path);
    // Reads one job file without checking or listing it. False when it
    // cannot be read or parsed, or is far larger than any job file.
    static bool ReadJobFile(const wxString& path, Job& job);

    // Lists every job file of JobsFolder() (regular files ending in
    // ".quorveljob", in name order) as LoadJobFromFile does, then runs the
    // previous version's jobs import. Of several files holding one title
    // only one is loaded: the file named by the title, else the first,
    // which is first renamed to the title's file (once damaged files are set
    // aside), since a job's changes and its deletion go there; when anything
    // else lies there, or the rename fails, the job is not loaded. One
    // notification (with the tray's balloon) names the files not loaded:
    // those that could not be read, those set aside as damaged (also at
    // every later start while they stay aside), those that could not be
    // renamed, and the other files of a title, which are left as they are;
    // and a folder that could not be listed.
    static void LoadJobs();
    // Takes over the jobs of a previous version of the program from its
    // store, once the user agreed: each becomes a listed job with one
    // schedule, not enabled, and its job file. A job whose title is already
    // used or cannot name a file, or whose destination is not a full path,
    // is not taken over and stays in the store; the user is told how many.
    static void ImportJobsFromPreviousVersion();
    // The step that LoadJobs runs last; returns the step it replaces.
    static ImportStep ReplaceJobsImport(ImportStep step);

    // Removes a file-manager verb of a previous version. There is none on
    // this platform: nothing is deleted. False when either text is empty.
    static bool DeleteShellVerb(const wxString& fileClass, const wxString& verb);

    // The element tree of one job, also used by the jobs exchange file.
    // Appends "Basics", "Schedules", the filters, lists and actions to the
    // given "Job" element.
    static void JobToXml(const Job& job, wxXmlNode* jobElement);
    // Reads `firstChild` and its following siblings (the children of a "Job"
    // element) into `job`; unknown elements are ignored.
    static void XmlToJob(const wxXmlNode* firstChild, Job& job);
    // Reads the children of a part element ("Full", ...) into `part`.
    static void ReadSchedulePart(const wxXmlNode* firstChild, SchedulePart& part);
    // Appends an element `name` with the attribute option="value".
    static void AddOptionElement(wxXmlNode* parent, const wxString& name, const wxString& value);

    // ---- The jobs exchange file ----
    // A ".quorveljobs" file: the root "QuorvelJobs", one "Jobs" element and
    // in it one "Job" element per job, each as the root of a job file. GUI
    // thread only; the picker and the messages are the installed
    // JobsExchangePrompts and UserMessages.

    // Lets the user pick jobs of the job list and writes them, in list
    // order, to `path`, replacing it atomically. True when the pick was
    // confirmed and the file written; a file that could not be written is
    // told to the user. After a cancel nothing is written.
    static bool ExportJobs(const wxString& path);

    struct ImportCounts {
        int imported = 0;
        // Ticked jobs left out: a job holding values that a job file may
        // not hold, or whose title already belongs to another job (or to a
        // job file that was not loaded).
        int skipped = 0;
        // Ticked jobs whose job file could not be written; they are not
        // listed.
        int failed = 0;
        // Why each of those failed, in file order: the job's title, its
        // file and the reason.
        std::vector<wxString> failures;
    };
    // Reads the jobs of the file at `path`, lets the user pick some and
    // lists each ticked job, in file order, once its job file is written;
    // of two ticked jobs of one title the first is imported. A file that
    // cannot be read, is not a jobs exchange file or is far larger than one
    // is told to the user and nothing is imported. True when the file was
    // read and the pick confirmed; `counts`, when given, tells what was
    // done.
    static bool ImportJobs(const wxString& path, ImportCounts* counts = nullptr);
    // Reads the jobs of an exchange file, in file order. False when it
    // cannot be read, is not an exchange file or is far larger than one.
    static bool ReadJobsExchangeFile(const wxString& path, std::vector<Job>& jobs);

    // What the job files need of the job collection. An empty member stands
    // for JobManager's own GetJobs, AddJob(job, -1) and EditJob. Messages go
    // to the user through UserMessages.
    struct JobCollectionSteps {
        std::function<std::vector<Job>()> listedJobs;
        std::function<bool(Job& job)> addJob;
        std::function<bool(Job& job)> editJob;
    };
    // Puts `steps` in place; returns the steps it replaces.
    static JobCollectionSteps ReplaceJobCollectionSteps(JobCollectionSteps steps);
};
