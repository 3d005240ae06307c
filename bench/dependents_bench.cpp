// The check made when a backup is deleted from the main window: which of the
// job's later backups need it (EffectsOfDeleting), over a year of daily
// backups and over ten years, to show that its cost grows with the number
// of backups, not with its square.
//
//   dependents_bench [--files N] [--work FOLDER]
//       Makes a tree of N small files (default 2,000), backs it up with a
//       full backup, changes a file and makes an incremental backup, each
//       through `backup_bench` (beside this program) in a process of its
//       own. From those two real archives it makes the backups of a job's
//       year: copies of the incremental, each with a manifest that names the
//       copy before it as its parent and a date a day later, and copies of
//       the full one where a year has a full backup. Two years' shapes: one
//       full backup and 364 incrementals; a full backup every 30 days with
//       incrementals between. Each is also made ten times as long. For each,
//       it times the check for the oldest backup and for the newest (the
//       best of three runs).
//
// Goals: for a year, each check takes at most 1 s; ten years take at most
// 12 times a year's time (10 times, with room for the machine's noise).
// Exits 3 when a goal is missed, 1 when a step fails. Everything it writes,
// and HOME, XDG_* and TMPDIR, lie in a new folder below --work (default
// TMPDIR), removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/datetime.h>
#include <wx/init.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "engine/DependentBackups.h"
#include "jobs/Job.h"
#include "platform/ExactFileNames.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kJobTitle = "Bench";
const char* const kManifestName = ".quorvelinfo";
constexpr double kYearGoalSeconds = 1.0;
constexpr double kGrowthGoal = 12.0;

fs::path& WorkFolder()
{
    static fs::path folder;
    return folder;
}

void RemoveWorkFolder()
{
    std::error_code error;
    if (!WorkFolder().empty())
        fs::remove_all(WorkFolder(), error);
}

[[noreturn]] void Fail(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "dependents_bench: %s\n", message.c_str());
    std::exit(1);
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
        Fail("cannot write " + path.string());
}

// A tree of `count` small text files in 20 folders.
void WriteTree(const fs::path& tree, int count)
{
    for (int i = 0; i < count; ++i) {
        const fs::path folder = tree / ("folder" + std::to_string(i % 20));
        fs::create_directories(folder);
        WriteText(folder / ("file" + std::to_string(i) + ".txt"),
                  "line of file " + std::to_string(i) + std::string(200 + i % 500, 'x') + "\n");
    }
}

// One operation of backup_bench (beside this program) in a process of its own.
void RunBackup(const char* flag, const fs::path& environment, const fs::path& source, const fs::path& backups)
{
    const fs::path program = fs::canonical("/proc/self/exe").parent_path() / "backup_bench";
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), program.c_str(), flag, environment.c_str(), source.c_str(), backups.c_str(),
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(std::string("backup_bench ") + flag + " failed (build it: ninja -C build backup_bench)");
}

// The one archive below `folder` whose name starts with `prefix`.
fs::path ArchiveNamed(const fs::path& folder, const std::string& prefix)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind(prefix, 0) == 0 && entry.path().extension() == ".zip")
            return entry.path();
    }
    Fail("no archive " + prefix + "* in " + folder.string());
}

// The text with the value of the first `attribute="..."` replaced.
std::string WithAttribute(const std::string& text, const std::string& attribute, const std::string& value)
{
    const std::string opening = " " + attribute + "=\"";
    const size_t start = text.find(opening);
    const size_t end = start == std::string::npos ? start : text.find('"', start + opening.size());
    if (end == std::string::npos)
        Fail("the manifest records no " + attribute);
    return text.substr(0, start + opening.size()) + value + text.substr(end);
}

// A copy of the archive `model` at `copy`, its entries copied as they are
// stored but its manifest, which records `created` and `parent` (none for a
// full backup).
void CopyArchive(const fs::path& model, const fs::path& copy, const wxDateTime& created, const std::string& parent)
{
    wxFFileInputStream file(model.string());
    wxZipInputStream in(file);
    wxFFileOutputStream target(copy.string());
    wxZipOutputStream out(target);
    while (std::unique_ptr<wxZipEntry> entry{in.GetNextEntry()}) {
        if (entry->GetName(wxPATH_UNIX) != kManifestName) {
            if (!out.CopyEntry(entry.release(), in))
                Fail("cannot copy an entry into " + copy.string());
            continue;
        }
        std::string manifest;
        char buffer[65536];
        while (in.Read(buffer, sizeof buffer).LastRead() > 0)
            manifest.append(buffer, in.LastRead());
        manifest = WithAttribute(manifest, "Date", created.FormatISOCombined('T').ToStdString());
        if (!parent.empty())
            manifest = WithAttribute(manifest, "ParentBackup", parent);
        out.PutNextEntry(kManifestName, entry->GetDateTime());
        out.Write(manifest.data(), manifest.size());
    }
    if (!out.Close() || !target.Close())
        Fail("cannot write " + copy.string());
}

// A job's backups, one a day: a full backup on the days where `isFull` says
// so, else an incremental one on the day before. Returns the job, its
// catalogue filled.
Job MakeYears(const fs::path& folder, const fs::path& full, const fs::path& incremental, int days,
              bool (*isFull)(int day))
{
    Job job;
    job.SetTitle(kJobTitle);
    job.SetDestination(folder.string());
    const fs::path backups = job.GetBackupFolder().ToStdString();
    fs::create_directories(backups);
    const wxDateTime first(1, wxDateTime::Jan, 2020, 3, 0, 0);
    std::string previous;
    for (int day = 0; day < days; ++day) {
        const wxDateTime created = first + wxDateSpan::Days(day);
        const bool fullDay = day == 0 || isFull(day);
        const fs::path archive =
            backups / (std::string(fullDay ? "_f" : "_i") + kJobTitle + "_" +
                      created.Format("%Y%m%d%H%M%S").ToStdString() + ".zip");
        CopyArchive(fullDay ? full : incremental, archive, created, fullDay ? std::string() : previous);
        job.AddBackup(created, archive.string(), fullDay ? "Full" : "Incremental");
        previous = archive.string();
    }
    return job;
}

// The best time of three checks: other work on the machine only adds.
double SecondsOfCheck(const Job& job, const wxString& archive, size_t& unrestorable)
{
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        const Clock::time_point started = Clock::now();
        unrestorable = EffectsOfDeleting(job, archive).unrestorable.size();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        best = round == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

struct Shape {
    const char* name;
    bool (*isFull)(int day);
};

// The times of the checks for the oldest and the newest backup of the shape
// over `days`; the longer of the two.
double TimeShape(const Shape& shape, const fs::path& full, const fs::path& incremental, int days)
{
    const fs::path folder = WorkFolder() / "years" / (std::string(shape.name) + std::to_string(days));
    const Job job = MakeYears(folder, full, incremental, days, shape.isFull);
    const auto& backups = job.GetBackups();
    size_t oldestLost = 0;
    size_t newestLost = 0;
    const double oldest = SecondsOfCheck(job, backups.begin()->second.first, oldestLost);
    const double newest = SecondsOfCheck(job, backups.rbegin()->second.first, newestLost);
    std::printf("  %-28s %5d backups: oldest %7.3f s (%zu need it), newest %7.3f s (%zu)\n", shape.name, days,
                oldest, oldestLost, newest, newestLost);
    std::fflush(stdout);
    std::error_code error;
    fs::remove_all(folder, error);
    return std::max(oldest, newest);
}

void PointEnvironmentInto(const fs::path& root)
{
    for (const auto& [variable, folder] :
         {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "home/.local/share"},
          std::pair{"XDG_CONFIG_HOME", "home/.config"}, std::pair{"XDG_CACHE_HOME", "home/.cache"},
          std::pair{"XDG_RUNTIME_DIR", "runtime"}, std::pair{"TMPDIR", "tmp"}}) {
        fs::create_directories(root / folder);
        ::setenv(variable, (root / folder).c_str(), 1);
    }
    fs::permissions(root / "runtime", fs::perms::owner_all);
}

}  // namespace

int main(int argc, char** argv)
{
    int files = 2000;
    fs::path work = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--files" && i + 1 < argc)
            files = std::atoi(argv[++i]);
        else if (option == "--work" && i + 1 < argc)
            work = argv[++i];
        else
            Fail("usage: dependents_bench [--files N] [--work FOLDER]");
    }
    std::string pattern = (work / "dependents-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        Fail("cannot make a folder in " + work.string());
    WorkFolder() = pattern;
    std::atexit(RemoveWorkFolder);

    const fs::path environment = WorkFolder() / "env";
    const fs::path source = WorkFolder() / "source";
    const fs::path backups = WorkFolder() / "backups";
    WriteTree(source, files);
    fs::create_directories(backups);
    RunBackup("--backup", environment, source, backups);
    WriteText(source / "folder0" / "file0.txt", "changed\n");
    RunBackup("--incremental", environment, source, backups);
    const fs::path full = ArchiveNamed(backups, "_f");
    const fs::path incremental = ArchiveNamed(backups, "_i");

    PointEnvironmentInto(environment);
    wxInitializer wx;
    if (!wx.IsOk())
        Fail("cannot start wxWidgets");
    platform::InstallExactFileNames();
    Manager::Instance()->GetConfigManager()->LoadDefaults();

    std::printf("The check of later backups that need a deleted one, %d files a backup:\n", files);
    const Shape shapes[] = {
        {"one full, then incrementals", [](int) { return false; }},
        {"a full every 30 days", [](int day) { return day % 30 == 0; }},
    };
    bool met = true;
    for (const Shape& shape : shapes) {
        const double year = TimeShape(shape, full, incremental, 365);
        const double tenYears = TimeShape(shape, full, incremental, 3650);
        const bool yearMet = year <= kYearGoalSeconds;
        const bool growthMet = tenYears <= kGrowthGoal * year;
        std::printf("  goal: a year within %.1f s: %s; ten years within %.0fx a year (%.1fx): %s\n",
                    kYearGoalSeconds, yearMet ? "met" : "MISSED", kGrowthGoal, tenYears / year,
                    growthMet ? "met" : "MISSED");
        met = met && yearMet && growthMet;
    }
    return met ? 0 : 3;
}
