// Makes a few sample jobs with backups, through the program's own job files
// and backup engine, for a look at the main window:
//
//     XDG_DATA_HOME=... sample-jobs FOLDER
//
// The jobs' sources and their backup destination are made below FOLDER; the
// job files and catalogues go to the program's data folder, as the program
// keeps them ($XDG_DATA_HOME/Quorvel). Exits 1 when a job or a backup could
// not be made.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "engine/BackupEngine.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "platform/ExactFileNames.h"

namespace {

// Makes the parent folders first (full path, mode 0700), then writes the bytes in binary mode.
// Returns true only when the file opened, every byte was written and the close succeeded.
bool WriteText(const wxString& path, const std::string& text)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
    wxFFile file(path, "wb");
    return file.IsOpened() && file.Write(text.data(), text.size()) == text.size() && file.Close();
}

// Numbers the lines from 1. For example, Lines("Row", 2) gives "Row 1\nRow 2\n", and a count of
// zero or less gives empty text.
std::string Lines(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + " " + std::to_string(i + 1) + "\n";
    return text;
}

// A schedule whose given part runs every day of the week at the hour.
Schedule EveryDay(const wxString& title, BackupType kind, int hour)
{
    Schedule schedule;
    schedule.SetTitle(title);
    schedule.SetDescription("Every day at " + std::to_string(hour) + ":00");
    schedule.SetEnabled(true);
    // Chooses which part of the schedule is enabled; any kind other than full or differential
    // selects the incremental part.
    SchedulePart& part = kind == BackupTypeFull           ? schedule.GetFull()
                         : kind == BackupTypeDifferential ? schedule.GetDifferential()
                                                          : schedule.GetIncremental();
    part.enabled = true;
    part.daily = true;
    part.onceDaily = true;
    part.startTime = TimeOfDay{hour, 0, 0};
    // Adding every week day name makes the part run each day of the week.
    for (const wxString& day : SchedulePart::GetWeekDayNames())
        part.AddJobDay(day);
    return schedule;
}

// One sample job. `fill` writes the source files before the job is made. `scheduled` decides both
// the evening schedule and whether the job is saved as scheduled or disabled.
struct Sample {
    const char* title;
    const char* description;
    JobDataType dataType;
    std::function<void(const wxString& source)> fill;
    // The backups to make, in order; between two, `change` edits the source.
    std::vector<BackupType> backups;
    std::function<void(const wxString& source)> change;
    bool scheduled;
};

class SampleJobsApp : public wxAppConsole {
public:
    bool OnInit() override
    {
        platform::InstallExactFileNames();
        if (argc != 2) {
            std::fprintf(stderr, "usage: sample-jobs FOLDER\n");
            return false;
        }
        // DirName gives a path that ends in a separator, so appending "Sources/" or "Backups/" to
        // `folder` forms a path below it.
        folder = wxFileName::DirName(argv[1]).GetFullPath();
        return true;
    }

    int OnRun() override
    {
        Manager::Instance()->GetConfigManager()->LoadDefaults();
        bool made = true;
        // MakeSample is called before `made` is tested, so every sample is tried even after an
        // earlier one fails.
        for (const Sample& sample : Samples())
            made = MakeSample(sample) && made;
        return made ? 0 : 1;
    }

private:
    std::vector<Sample> Samples() const
    {
        return {
            {"Documents", "Letters, reports and the household's papers", JobDataDocuments,
             [](const wxString& source) {
                 WriteText(source + "letters/to-the-bank.txt", Lines("Dear Sir or Madam, line", 40));
                 WriteText(source + "reports/2026-q3.txt", Lines("Quarter three, item", 200));
                 WriteText(source + "reports/2026-q4.txt", Lines("Quarter four, item", 120));
             },
             {BackupTypeFull, BackupTypeDifferential},
             [](const wxString& source) {
                 WriteText(source + "reports/2026-q4.txt", Lines("Quarter four (revised), item", 150));
             },
             true},
            {"Photos", "Pictures from the family's phones", JobDataAudioVideo,
             [](const wxString& source) {
                 for (int i = 1; i <= 6; ++i)
                     WriteText(source + "2026/holiday-" + std::to_string(i) + ".raw",
                               std::string(20000 + 1000 * i, static_cast<char>('a' + i)));
             },
             {BackupTypeFull}, nullptr, true},
            {"Projects", "Source code and notes", JobDataOther,
             [](const wxString& source) {
                 WriteText(source + "quorvel-notes/todo.md", Lines("- an item", 12));
                 WriteText(source + "garden/plan.txt", Lines("Row", 30));
             },
             {BackupTypeFull, BackupTypeIncremental, BackupTypeIncremental},
             [](const wxString& source) {
                 // The counter is static, so it lives across calls. Each incremental round writes
                 // new text: "Row, round 1" and then "Row, round 2", 32 lines each in place of the
                 // 30 that `fill` wrote.
                 static int round = 0;
                 WriteText(source + "garden/plan.txt", Lines("Row, round " + std::to_string(++round), 32));
             },
             true},
            {"Music", "The record collection, backed up by hand", JobDataAudioVideo,
             [](const wxString& source) { WriteText(source + "albums/list.txt", Lines("Album", 80)); }, {},
             nullptr, false},
        };
    }

    bool MakeSample(const Sample& sample)
    {
        // For example, a folder of /tmp/s/ gives /tmp/s/Sources/Documents/ for the Documents
        // sample.
        const wxString source = folder + "Sources/" + sample.title + "/";
        sample.fill(source);

        Job job;
        job.SetTitle(sample.title);
        job.SetDescription(sample.description);
        job.SetSource(source);
        job.SetDestination(folder + "Backups/");
        job.SetCompressionLevel(5);
        job.SetDataType(sample.dataType);
        job.SetComparisonMode(ComparisonCrc32Checksum);
        // Scheduled samples get a full backup every day at 19:00.
        if (sample.scheduled) {
            job.AddSchedule(EveryDay("Evenings", BackupTypeFull, 19));
        }
        job.SetStatus(sample.scheduled ? JobStatusScheduled : JobStatusDisabled);
        // The destination folder exists before the job is saved and any backup is written into it.
        wxFileName::Mkdir(folder + "Backups", 0700, wxPATH_MKDIR_FULL);
        // The job must both join the jobs list and be saved to its job file; if either fails, this
        // sample is abandoned before any backup is attempted.
        if (!JobManager::Instance()->AddToJobsList(job) || !SettingsFileParser::SaveJobFile(job)) {
            std::fprintf(stderr, "sample-jobs: the job \"%s\" could not be made\n", sample.title);
            return false;
        }

        BackupEngine* engine = Manager::Instance()->GetBackupEngine();
        for (size_t i = 0; i < sample.backups.size(); ++i) {
            // `change` runs only between two backups, never before the first, so the first backup
            // sees exactly what `fill` wrote.
            if (i > 0 && sample.change)
                sample.change(source);
            // The job is looked up again in each round, so `before` counts the backups that
            // earlier rounds recorded.
            const Job listed = JobManager::Instance()->FindJobByTitle(sample.title);
            const size_t before = listed.GetBackups().size();
            switch (sample.backups[i]) {
            case BackupTypeFull:
                engine->CreateFullBackup(listed);
                break;
            case BackupTypeDifferential:
                engine->CreateDifferentialBackup(listed);
                break;
            default:
                engine->CreateIncrementalBackup(listed);
                break;
            }
            WaitUntilIdle(*engine);
            // A backup counts as made only when exactly one more backup is listed under the title
            // once the engine is idle.
            if (JobManager::Instance()->FindJobByTitle(sample.title).GetBackups().size() != before + 1) {
                std::fprintf(stderr, "sample-jobs: a backup of \"%s\" was not made\n", sample.title);
                return false;
            }
        }
        return true;
    }

    // Runs the event loop, which carries out the workers' hand-offs, until
    // no backup runs any more.
    void WaitUntilIdle(BackupEngine& engine)
    {
        // OnRun is overridden without starting a main loop, so a loop is created and activated
        // here; pending events and the workers' hand-offs need an active loop to be dispatched.
        std::unique_ptr<wxEventLoopBase> loop(GetTraits()->CreateEventLoop());
        wxEventLoopActivator activator(loop.get());
        // The engine is idle only when no operation is counted as active and no worker thread is
        // alive.
        const auto idle = [&] { return engine.GetActiveOperationCount() == 0 && !engine.IsAnyWorkerAlive(); };
        // The loop body runs at least once, so the workers' first events are handled even when the
        // engine already looks idle. Each pass waits at most 10 ms for events.
        do {
            ProcessPendingEvents();
            loop->DispatchTimeout(10);
            ProcessPendingEvents();
        } while (!idle());
        // Delivers any events still queued after the last check found the engine idle.
        ProcessPendingEvents();
    }

    wxString folder;
};

}  // namespace

wxIMPLEMENT_APP_CONSOLE(SampleJobsApp);
