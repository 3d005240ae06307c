// Speed and memory of a full backup and of a restore with verification, run
// through the engine as the program runs them, beside `zip -y -5 -r` and
// `unzip` on the same folder in the same run.
//
//   backup_bench [--runs N] [--diff] [--work FOLDER] [SOURCE]
//       Backs SOURCE up (without one: a tree of about 1 GB copied from
//       /usr/include, /usr/share and shared libraries, links left out) and
//       restores it, N rounds (default 2) alternating with zip and unzip, and
//       keeps the best time of each; --diff also compares the first restored
//       tree with `diff -r -q`. Then checks that peak memory stays flat when
//       the source is one 2 GiB file instead of one small file. Everything
//       the bench writes, and HOME, XDG_* and TMPDIR of the processes it
//       starts, lie in a new folder below FOLDER (default: TMPDIR), removed
//       at the end. Exits 3 when a goal is missed, 1 when a step fails.
//   backup_bench --backup ENV SOURCE DESTINATION
//   backup_bench --restore ENV SOURCE DESTINATION ARCHIVE TARGET
//       One operation of the engine in this process (HOME and the rest in
//       ENV), as the bench starts them in processes of their own so that
//       each one's peak memory is its own.
//
// MB/s counts 10^6 source bytes per second; memory is in MiB.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/LogWindow.h"
#include "core/ui/RestorePrompts.h"
#include "core/ui/WindowFactory.h"
#include "engine/BackupEngine.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"

namespace fs = std::filesystem;

namespace {

constexpr double kBackupGoal = 1.15;   // our backup / zip
constexpr double kRestoreGoal = 1.5;   // our restore with verification / unzip
constexpr double kFlatGoalMib = 4.0;   // peak memory, one 2 GiB file over one small file
constexpr uint64_t kTreeBytes = 1000000000;
constexpr uint64_t kLibraryBytes = 150000000;
constexpr uint64_t kBigFileMib = 2048;
constexpr size_t kReadChunk = 1 << 20;
constexpr int kDefaultRuns = 2;
constexpr std::chrono::duration<double> kWorkerWait = std::chrono::seconds(120);
const char* const kJobTitle = "Bench";
const char* const kManifestName = ".quorvelinfo";

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The bench's work folder, removed when it ends, however it ends (but by a
// signal: the run script removes it then).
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
    std::fprintf(stderr, "backup_bench: %s\n", message.c_str());
    std::exit(1);
}

void MakeFolders(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        Fail("cannot create " + folder.string() + ": " + error.message());
}

// The processes that the bench starts keep their settings, catalogue, logs
// and temporary files in `root`, never in the user's own folders.
void PointEnvironmentInto(const fs::path& root)
{
    const struct {
        const char* variable;
        const char* folder;
    } table[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"TMPDIR", "tmp"},
    };
    for (const auto& entry : table) {
        const fs::path folder = root / entry.folder;
        MakeFolders(folder);
        ::setenv(entry.variable, folder.c_str(), 1);
    }
}

// ---------------------------------------------------------------------------
// One engine operation in this process.

// A log window without a display that keeps its lines, as the real one does.
class BenchLogWindow : public LogWindow {
public:
    void AddLog(const wxString& message) override { Keep(message); }
    void SetTaskText(const wxString& message) override { Keep(message); }
    std::list<wxString> GetLogLines() const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    void Clear() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }
    void DestroyWindow() override {}

private:
    void Keep(const wxString& message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(message);
    }

    mutable std::mutex mutex;
    std::list<wxString> lines;
};

class BenchWindowFactory : public WindowFactory {
public:
    LogWindow* CreateLogWindow(MainWindowView*, const wxString&) override
    {
        windows.push_back(std::make_unique<BenchLogWindow>());
        return windows.back().get();
    }
    NotificationsWindow* CreateNotificationsWindow(MainWindowView*, NotificationQueue&) override
    {
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<BenchLogWindow>> windows;
};

// Restores into `folder` and answers Yes to the overwrite question.
class BenchPrompts : public RestorePrompts {
public:
    explicit BenchPrompts(const wxString& folder) : folder(folder) {}
    wxString ChooseFolder(const wxString&, bool) override { return folder; }
    Answer Ask(const wxString&, const wxString&) override { return Answer::Yes; }

private:
    wxString folder;
};

class BenchApp : public wxAppConsole {
public:
    bool OnInit() override { return true; }
};

size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// The program's services as the windows would set them up: default
// settings, an InterfaceManager whose log windows keep their lines, restore
// answers, and a wx application whose event loop runs the hand-offs to the
// GUI thread (this thread) while an operation runs.
class EngineSession {
public:
    EngineSession(int argc, char** argv, const wxString& restoreFolder) : prompts(restoreFolder)
    {
        wxApp::SetInstance(new BenchApp);
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
            Fail("cannot start the wx application");
        Manager::Instance()->GetConfigManager()->LoadDefaults();
        factoryInstalled = Installed<WindowFactory>(factory);
        Manager::Instance()->GetInterfaceManager();
        promptsInstalled = Installed<RestorePrompts>(prompts);
        loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        activator = std::make_unique<wxEventLoopActivator>(loop.get());
    }

    ~EngineSession()
    {
        promptsInstalled.Uninstall();
        delete Manager::Instance()->RemoveInterfaceManager();
        factoryInstalled.Uninstall();
        activator.reset();
        loop.reset();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }

    // A job of the job list, backing `source` up into `destination` at
    // compression level 5.
    Job ListJob(const wxString& source, const wxString& destination)
    {
        Job job;
        job.SetTitle(kJobTitle);
        job.SetDescription("Backup benchmark");
        job.SetSource(source);
        job.SetDestination(destination);
        job.SetCompressionLevel(5);
        job.SetDataType(JobDataOther);
        job.SetComparisonMode(ComparisonCrc32Checksum);
        if (!Manager::Instance()->GetJobManager()->AddToJobsList(job))
            Fail("cannot list the job");
        return job;
    }

    // Runs `start`, then the event loop until no operation is listed and
    // every worker thread has ended (the catalogue entry is written after
    // the operation leaves the list), then the hand-offs still queued.
    void Run(const char* what, const std::function<void()>& start)
    {
        BackupEngine* engine = Manager::Instance()->GetBackupEngine();
        const size_t idleThreads = ThreadCount();
        const Clock::time_point began = Clock::now();
        start();
        PumpUntil([&] { return engine->GetActiveOperationCount() == 0; });
        const double listed = SecondsSince(began);
        // A thread that some library starts on its own would never end:
        // the wait for the workers is bounded.
        const bool workersEnded = PumpUntil([&] { return ThreadCount() <= idleThreads; }, kWorkerWait);
        const double ended = SecondsSince(began);
        if (!workersEnded)
            std::printf("    %s: %zu threads still run %.0f s after the operation\n", what,
                        ThreadCount() - idleThreads, kWorkerWait.count());
        for (int i = 0; i < 3; ++i)
            PumpOnce();
        std::printf("    %s: operation listed for %.2f s, workers ended after %.2f s\n", what, listed, ended);
        std::fflush(stdout);
    }

    // True when the job's log holds `line`; otherwise its last lines go to
    // the error output.
    bool LogHolds(const Job& job, const wxString& line)
    {
        const std::list<wxString> lines = Manager::Instance()->GetLogger()->GetLogLines(&job);
        if (std::find(lines.begin(), lines.end(), line) != lines.end())
            return true;
        std::fprintf(stderr, "backup_bench: \"%s\" is not in the log; its last lines:\n", line.utf8_string().c_str());
        auto from = lines.begin();
        std::advance(from, lines.size() > 10 ? lines.size() - 10 : 0);
        for (auto it = from; it != lines.end(); ++it)
            std::fprintf(stderr, "  %s\n", it->utf8_string().c_str());
        return false;
    }

private:
    void PumpOnce()
    {
        wxTheApp->ProcessPendingEvents();
        loop->DispatchTimeout(2);
        wxTheApp->ProcessPendingEvents();
    }

    bool PumpUntil(const std::function<bool()>& condition,
                   std::chrono::duration<double> limit = std::chrono::hours(24))
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
        while (!condition()) {
            if (Clock::now() > deadline)
                return false;
            PumpOnce();
        }
        return true;
    }

    BenchWindowFactory factory;
    BenchPrompts prompts;
    Installed<WindowFactory> factoryInstalled;
    Installed<RestorePrompts> promptsInstalled;
    std::unique_ptr<wxEventLoopBase> loop;
    std::unique_ptr<wxEventLoopActivator> activator;
};

wxString Native(const char* path)
{
    return wxString::FromUTF8(path);
}

// --backup ENV SOURCE DESTINATION
int BackupChild(int argc, char** argv)
{
    PointEnvironmentInto(argv[2]);
    EngineSession session(argc, argv, wxString());
    const Job job = session.ListJob(Native(argv[3]), Native(argv[4]));
    session.Run("backup", [&] { Manager::Instance()->GetBackupEngine()->CreateFullBackup(job); });
    return session.LogHolds(job, "Full backup completed successfully.") ? 0 : 1;
}

// --restore ENV SOURCE DESTINATION ARCHIVE TARGET
int RestoreChild(int argc, char** argv)
{
    PointEnvironmentInto(argv[2]);
    EngineSession session(argc, argv, Native(argv[6]));
    Job job = session.ListJob(Native(argv[3]), Native(argv[4]));
    const wxString archive = Native(argv[5]);
    session.Run("restore", [&] { Manager::Instance()->GetBackupEngine()->RestoreFullBackupFile(job, archive); });
    return session.LogHolds(job, "Restore from full backup completed successfully.") ? 0 : 1;
}

// ---------------------------------------------------------------------------
// The bench: trees, child processes, figures.

struct TreeFacts {
    uint64_t files = 0;
    uint64_t bytes = 0;
    bool operator==(const TreeFacts& other) const { return files == other.files && bytes == other.bytes; }
};

// The files a backup selects, by the program's walk rule: links to folders
// are not followed, a link to a file counts as that file, special files are
// left out. `leaveOut` names a top-level file not to count.
TreeFacts MeasureTree(const fs::path& folder, const std::string& leaveOut = std::string())
{
    TreeFacts facts;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        Fail("cannot list " + folder.string() + ": " + error.message());
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            Fail("cannot list below " + folder.string() + ": " + error.message());
        std::error_code statError;
        if (!fs::is_regular_file(it->path(), statError))
            continue;
        if (!leaveOut.empty() && it->path() == folder / leaveOut)
            continue;
        ++facts.files;
        facts.bytes += fs::file_size(it->path(), statError);
    }
    return facts;
}

// Calls `visit` with every regular file below `folder` until it returns
// false; links are skipped and folders behind them not entered.
void ForEachRegularFile(const fs::path& folder, const std::function<bool(const fs::directory_entry&)>& visit)
{
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        if (it->is_symlink(kindError) || !it->is_regular_file(kindError))
            continue;
        if (!visit(*it))
            return;
    }
}

// Copies regular files from `from` into `to` (same relative names) until
// `budget` bytes are copied; `accept` picks the files. Unreadable files are
// passed over. Returns the bytes copied.
uint64_t CopyFiles(const fs::path& from, const fs::path& to, uint64_t budget,
                   const std::function<bool(const fs::path&)>& accept, TreeFacts& copied)
{
    uint64_t used = 0;
    ForEachRegularFile(from, [&](const fs::directory_entry& entry) {
        std::error_code error;
        const uint64_t size = entry.file_size(error);
        if (error || !accept(entry.path()) || used + size > budget)
            return used < budget;
        const fs::path target = to / fs::relative(entry.path(), from);
        fs::create_directories(target.parent_path(), error);
        if (!error && fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error)) {
            used += size;
            ++copied.files;
            copied.bytes += size;
        }
        return used < budget;
    });
    return used;
}

bool IsSharedLibrary(const fs::path& path)
{
    return path.parent_path() == "/usr/lib/x86_64-linux-gnu" &&
           path.filename().string().find(".so") != std::string::npos;
}

// About 1 GB of real files in tens of thousands: shared libraries (150 MB
// at most), /usr/include, then /usr/share up to the total. Only regular
// files are copied, so the tree holds no links (zip -y would store a link
// where a backup stores the file) and no empty folders.
TreeFacts BuildTree(const fs::path& tree)
{
    TreeFacts copied;
    uint64_t left = kTreeBytes;
    left -= CopyFiles("/usr/lib/x86_64-linux-gnu", tree / "lib", std::min(left, kLibraryBytes), IsSharedLibrary,
                      copied);
    const auto any = [](const fs::path&) { return true; };
    left -= CopyFiles("/usr/include", tree / "include", left, any, copied);
    CopyFiles("/usr/share", tree / "share", left, any, copied);
    return copied;
}

// Reads every file once, so that each measured step finds them in the cache.
void ReadTree(const fs::path& folder)
{
    std::vector<char> buffer(kReadChunk);
    ForEachRegularFile(folder, [&](const fs::directory_entry& entry) {
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
            ::close(fd);
        }
        return true;
    });
}

void WritePseudoRandomFile(const fs::path& path, uint64_t sizeMib)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("cannot create " + path.string());
    std::vector<uint64_t> block(kReadChunk / sizeof(uint64_t));
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (uint64_t i = 0; i < sizeMib; ++i) {
        for (uint64_t& word : block) {  // splitmix64
            uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
        if (::write(fd, block.data(), kReadChunk) != static_cast<ssize_t>(kReadChunk))
            Fail("cannot write " + path.string());
    }
    if (::close(fd) != 0)
        Fail("cannot write " + path.string());
}

void RemoveAll(const fs::path& path)
{
    std::error_code error;
    fs::remove_all(path, error);
}

struct ProcessRun {
    bool ok = false;
    double seconds = 0;
    double peakMib = 0;
};

// Starts the program with `arguments` (in `folder` when given) and waits for
// it: its wall time and its own peak resident memory. Started by fork, not
// vfork: an exec'd process's peak then starts from the bench's small
// private memory, not from the bench's whole resident size.
ProcessRun RunProcess(const std::vector<std::string>& arguments, const fs::path& folder = fs::path())
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    const Clock::time_point began = Clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        Fail("cannot start " + arguments[0]);
    if (child == 0) {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        Fail("lost the process " + arguments[0]);
    ProcessRun run;
    run.seconds = SecondsSince(began);
    run.peakMib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string SelfPath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        Fail("cannot find the bench's own program");
    return self.string();
}

uint64_t FreeBytes(const fs::path& folder)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

void RequireFreeSpace(const fs::path& folder, uint64_t bytes)
{
    const uint64_t free = FreeBytes(folder);
    if (free < bytes)
        Fail("needs about " + std::to_string(bytes / 1000000) + " MB free in " + folder.string() + ", has " +
             std::to_string(free / 1000000) + " MB");
}

struct Best {
    double seconds = 0;
    double peakMib = 0;
    void Add(const ProcessRun& run)
    {
        seconds = seconds == 0 ? run.seconds : std::min(seconds, run.seconds);
        peakMib = std::max(peakMib, run.peakMib);
    }
};

void PrintRun(const char* what, const ProcessRun& run, uint64_t bytes)
{
    std::printf("  %-26s %8.2f s %9.1f MB/s   peak %7.1f MiB\n", what, run.seconds,
                static_cast<double>(bytes) / 1e6 / run.seconds, run.peakMib);
    std::fflush(stdout);
}

class Bench {
public:
    Bench(const fs::path& work, bool diff) : work(work), env(work / "env"), self(SelfPath()), diff(diff) {}

    // Sets the source: the given folder, or a new tree in the work folder.
    void PrepareSource(const std::string& given);
    void RunRounds(int runs);
    void RunFlatness();
    bool Report() const;

private:
    // Our backup of `from` into `destination`, which yields `archive`, and
    // our restore of it into `target`; a failure ends the bench.
    ProcessRun OurBackup(const fs::path& from, const fs::path& destination, fs::path& archive) const;
    ProcessRun OurRestore(const fs::path& from, const fs::path& destination, const fs::path& archive,
                          const fs::path& target) const;
    // The restored files equal the source's in number and bytes.
    void CheckRestored(const fs::path& restored, const TreeFacts& expected, const fs::path& from,
                       bool compareContents) const;
    // Our backup and restore of a folder of one file: their peaks.
    std::pair<double, double> FlatPeaks(const char* name, const std::function<void(const fs::path&)>& make);
    void RoundStep(const char* what, const ProcessRun& run, Best& best) const;

    fs::path work;
    fs::path env;
    std::string self;
    bool diff;
    fs::path source;
    TreeFacts facts;
    bool builtTree = false;
    Best ourBackup, zip, ourRestore, unzip;
    double backupFlatMib = 0;
    double restoreFlatMib = 0;
};

void Bench::PrepareSource(const std::string& given)
{
    if (!given.empty()) {
        source = fs::absolute(given).lexically_normal();
        if (!source.has_filename())
            source = source.parent_path();
        std::printf("Source: %s\n", source.c_str());
    } else {
        source = work / "tree";
        builtTree = true;
        RequireFreeSpace(work, 5 * kTreeBytes);
        std::printf("Building the source tree in %s from /usr/include, /usr/share and shared libraries...\n",
                    source.c_str());
        std::fflush(stdout);
        const Clock::time_point began = Clock::now();
        const TreeFacts copied = BuildTree(source);
        std::printf("  copied %llu files, %.1f MB, in %.1f s\n", static_cast<unsigned long long>(copied.files),
                    static_cast<double>(copied.bytes) / 1e6, SecondsSince(began));
    }
    facts = MeasureTree(source);
    if (facts.files == 0)
        Fail("the source holds no file");
    std::printf("Source tree: %llu files, %llu bytes (%.1f MB)\n", static_cast<unsigned long long>(facts.files),
                static_cast<unsigned long long>(facts.bytes), static_cast<double>(facts.bytes) / 1e6);
    RequireFreeSpace(work, 4 * facts.bytes + 100000000);
    std::printf("Reading every file once (page cache warm for every step)...\n");
    std::fflush(stdout);
    ReadTree(source);
    const ProcessRun floor = RunProcess({"true"});
    std::printf("A process started by the bench has a peak of at least %.1f MiB (that of `true`).\n",
                floor.peakMib);
}

ProcessRun Bench::OurBackup(const fs::path& from, const fs::path& destination, fs::path& archive) const
{
    MakeFolders(destination);
    const ProcessRun run = RunProcess({self, "--backup", env.string(), from.string(), destination.string()});
    archive.clear();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(destination / "Quorvel" / kJobTitle, error)) {
        if (entry.path().extension() == ".zip")
            archive = entry.path();
    }
    if (!run.ok || archive.empty())
        Fail("our backup of " + from.string() + " failed");
    return run;
}

ProcessRun Bench::OurRestore(const fs::path& from, const fs::path& destination, const fs::path& archive,
                             const fs::path& target) const
{
    const ProcessRun run = RunProcess(
        {self, "--restore", env.string(), from.string(), destination.string(), archive.string(), target.string()});
    if (!run.ok)
        Fail("our restore of " + archive.string() + " failed");
    return run;
}

void Bench::CheckRestored(const fs::path& restored, const TreeFacts& expected, const fs::path& from,
                          bool compareContents) const
{
    const TreeFacts found = MeasureTree(restored, kManifestName);
    if (!(found == expected))
        Fail("the restored tree holds " + std::to_string(found.files) + " files of " + std::to_string(found.bytes) +
             " bytes; the source " + std::to_string(expected.files) + " of " + std::to_string(expected.bytes));
    std::printf("  restored tree checked: %llu files, %llu bytes, as the source\n",
                static_cast<unsigned long long>(found.files), static_cast<unsigned long long>(found.bytes));
    if (!compareContents)
        return;
    std::printf("  diff -r -q of the source and the restored tree...\n");
    const ProcessRun compared =
        RunProcess({"diff", "-r", "-q", std::string("--exclude=") + kManifestName, from.string(), restored.string()});
    if (!compared.ok)
        Fail("diff -r -q found differences");
    std::printf("  diff -r -q: no difference\n");
}

void Bench::RoundStep(const char* what, const ProcessRun& run, Best& best) const
{
    if (!run.ok)
        Fail(std::string(what) + " failed");
    best.Add(run);
    PrintRun(what, run, facts.bytes);
}

void Bench::RunRounds(int runs)
{
    for (int round = 1; round <= runs; ++round) {
        std::printf("Round %d of %d\n", round, runs);
        const fs::path folder = work / "round";
        const fs::path destination = folder / "destination";
        const fs::path zipArchive = folder / "zip.zip";
        fs::path archive;

        ::sync();  // one step's write-back never lands in the next one's time
        RoundStep("our backup (level 5)", OurBackup(source, destination, archive), ourBackup);
        ::sync();
        RoundStep("zip -q -y -5 -r", RunProcess({"zip", "-q", "-y", "-5", "-r", zipArchive.string(), "."}, source),
                  zip);
        if (round == 1) {
            std::error_code error;
            std::printf("  archives: ours %.1f MB, zip's %.1f MB\n",
                        static_cast<double>(fs::file_size(archive, error)) / 1e6,
                        static_cast<double>(fs::file_size(zipArchive, error)) / 1e6);
        }
        ::sync();
        const fs::path target = folder / "restored";
        RoundStep("our restore + verification", OurRestore(source, destination, archive, target), ourRestore);
        ::sync();
        RoundStep("unzip -q", RunProcess({"unzip", "-q", zipArchive.string(), "-d", (folder / "unzipped").string()}),
                  unzip);
        CheckRestored(target / kJobTitle, facts, source, diff && round == 1);
        RemoveAll(folder);
    }
}

std::pair<double, double> Bench::FlatPeaks(const char* name, const std::function<void(const fs::path&)>& make)
{
    const fs::path folder = work / name;
    const fs::path from = folder / "source";
    MakeFolders(from);
    make(from);
    const TreeFacts expected = MeasureTree(from);
    ReadTree(from);
    fs::path archive;
    ::sync();
    const ProcessRun backup = OurBackup(from, folder / "destination", archive);
    PrintRun("our backup", backup, expected.bytes);
    ::sync();
    const ProcessRun restore = OurRestore(from, folder / "destination", archive, folder / "restored");
    PrintRun("our restore + verification", restore, expected.bytes);
    CheckRestored(folder / "restored" / kJobTitle, expected, from, false);
    RemoveAll(folder);
    return {backup.peakMib, restore.peakMib};
}

void Bench::RunFlatness()
{
    if (builtTree)
        RemoveAll(source);  // room for the large file
    RequireFreeSpace(work, 3 * kBigFileMib * 1048576 + 100000000);
    std::printf("Memory flatness: a folder of one small file\n");
    const auto small = FlatPeaks("flat-small", [](const fs::path& from) {
        FILE* file = std::fopen((from / "small.txt").c_str(), "w");
        if (!file || std::fputs("one small file\n", file) < 0 || std::fclose(file) != 0)
            Fail("cannot write the small file");
    });
    std::printf("Memory flatness: a folder of one %llu MiB file\n", static_cast<unsigned long long>(kBigFileMib));
    const auto big = FlatPeaks("flat-big", [](const fs::path& from) {
        std::printf("  writing %llu MiB of pseudo-random bytes...\n", static_cast<unsigned long long>(kBigFileMib));
        std::fflush(stdout);
        WritePseudoRandomFile(from / "big.bin", kBigFileMib);
    });
    backupFlatMib = big.first - small.first;
    restoreFlatMib = big.second - small.second;
}

bool Goal(const char* what, double value, double goal, const char* unit)
{
    const bool met = value <= goal;
    std::printf("  %-34s %8.2f%s   goal <= %.2f%s: %s\n", what, value, unit, goal, unit, met ? "met" : "NOT MET");
    return met;
}

bool Bench::Report() const
{
    std::printf("Best times (peak memory: the highest of the rounds), source %.1f MB in %llu files:\n",
                static_cast<double>(facts.bytes) / 1e6, static_cast<unsigned long long>(facts.files));
    const struct {
        const char* name;
        const Best& best;
    } rows[] = {{"our backup (level 5)", ourBackup},
                {"zip -q -y -5 -r", zip},
                {"our restore + verification", ourRestore},
                {"unzip -q", unzip}};
    for (const auto& row : rows)
        PrintRun(row.name, ProcessRun{true, row.best.seconds, row.best.peakMib}, facts.bytes);
    std::printf("Goals:\n");
    bool met = Goal("backup time / zip time", ourBackup.seconds / zip.seconds, kBackupGoal, "");
    met = Goal("restore time / unzip time", ourRestore.seconds / unzip.seconds, kRestoreGoal, "") && met;
    met = Goal("backup peak, 2 GiB file - small", backupFlatMib, kFlatGoalMib, " MiB") && met;
    met = Goal("restore peak, 2 GiB file - small", restoreFlatMib, kFlatGoalMib, " MiB") && met;
    std::printf("%s\n", met ? "All goals met." : "Some goals NOT met.");
    return met;
}

struct Options {
    int runs = kDefaultRuns;
    bool diff = false;
    std::string work;
    std::string source;
};

[[noreturn]] void Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--diff] [--work FOLDER] [SOURCE]\n"
                 "       %s --backup ENV SOURCE DESTINATION\n"
                 "       %s --restore ENV SOURCE DESTINATION ARCHIVE TARGET\n",
                 program, program, program);
    std::exit(2);
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            options.runs = std::atoi(argv[++i]);
        else if (argument == "--diff")
            options.diff = true;
        else if (argument == "--work" && i + 1 < argc)
            options.work = argv[++i];
        else if (argument.rfind("--", 0) != 0 && options.source.empty())
            options.source = argument;
        else
            Usage(argv[0]);
    }
    if (options.runs < 1)
        Usage(argv[0]);
    return options;
}

// A new folder below `base`, or below TMPDIR.
fs::path NewWorkFolder(const std::string& base)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string parent = !base.empty() ? base : tmp && *tmp ? tmp : "/tmp";
    std::string pattern = fs::absolute(parent).string() + "/quorvel-backup-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        Fail("cannot create a folder in " + parent);
    return pattern;
}

int RunBench(const Options& options)
{
    const fs::path work = NewWorkFolder(options.work);
    WorkFolder() = work;
    std::atexit(RemoveWorkFolder);
    std::printf("Work folder: %s\n", work.c_str());
    PointEnvironmentInto(work / "env");
    for (const char* variable : {"ZIP", "ZIPOPT", "UNZIP", "UNZIPOPT"})
        ::unsetenv(variable);  // the tools run with their plain defaults

    Bench bench(work, options.diff);
    bench.PrepareSource(options.source);
    bench.RunRounds(options.runs);
    bench.RunFlatness();
    return bench.Report() ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--backup")
        return BackupChild(argc, argv);
    if (argc == 7 && std::string(argv[1]) == "--restore")
        return RestoreChild(argc, argv);
    return RunBench(ParseOptions(argc, argv));
}
