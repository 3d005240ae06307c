// Speed and memory of full, differential and incremental backups and of
// restores with verification, run through the engine as the program runs
// them, beside `zip -y -5 -r`, `unzip`, `tar` and `pigz` on the same folder in
// the same run.
//
//   backup_bench [--runs N] [--diff] [--small-files] [--cores N]
//                [--changes-only] [--work FOLDER] [--ram FOLDER] [SOURCE]
//       Backs SOURCE up (without one: a tree of about 1 GB copied from
//       /usr/include, /usr/share and shared libraries, links left out; with
//       --small-files one of 50,000 files of 1 to 8 KB of real text) and
//       restores it, N rounds (default 2) alternating with zip and unzip,
//       and keeps the best time of each. A restore flushes what it wrote to
//       disk before it ends: on disk, unzip is followed by `sync -f`; the
//       restore and unzip also run in a RAM folder (tmpfs: --ram, default
//       /dev/shm; left out where that is none), where a flush writes nothing.
//       Then the chain: a full backup, a small change (files added, deleted
//       and modified, one block of the largest file changed), a
//       differential backup, another small change, an incremental backup
//       and the restore of the incremental's chain, beside a read of the
//       source with tar, tar piped to pigz, and unzip of each archive of the
//       chain in turn into one folder. A given SOURCE is never changed: the
//       chain works on a copy. The same chain on a folder of one small file
//       gives each step's fixed memory, from which the memory per file is
//       reckoned. Last, the peak memory with one 2 GiB file. --diff also
//       compares the restored trees with `diff -r -q`; --cores N keeps every
//       process on the first N processors (as `taskset -c 0,1` for 2);
//       --changes-only leaves out the rounds and the 2 GiB file. Everything
//       the bench writes, and HOME, XDG_* and TMPDIR of the processes it
//       starts, lie in a new folder below the --work FOLDER (default:
//       TMPDIR), and what it writes in the RAM folder in a new folder there;
//       both are removed at the end. Exits 3 when a goal is missed, 1 when a
//       step fails. unzip's format error on the full backup (its end
//       records, with 65,535 entries or more) is named, and its time kept
//       when it unpacked every file.
//   backup_bench --backup|--differential|--incremental ENV SOURCE DESTINATION
//   backup_bench --restore|--restore-differential|--restore-incremental ENV SOURCE DESTINATION ARCHIVE TARGET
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
#include <malloc.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sched.h>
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
#include "platform/ExactFileNames.h"
#include "platform/OpenFileLimit.h"

namespace fs = std::filesystem;

namespace {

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

// The bench's work folder, and its folder in the RAM folder, removed when it
// ends, however it ends (but by a signal: the run script removes them then).
fs::path& WorkFolder()
{
    static fs::path folder;
    return folder;
}

fs::path& RamWorkFolder()
{
    static fs::path folder;
    return folder;
}

void RemoveWorkFolder()
{
    std::error_code error;
    for (const fs::path& folder : {WorkFolder(), RamWorkFolder()}) {
        if (!folder.empty())
            fs::remove_all(folder, error);
    }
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
        return lines.ToList();
    }
    LogLines GetSavedLines() const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    void Clear() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.Clear();
    }
    void DestroyWindow() override {}

private:
    void Keep(const wxString& message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.Add(message);
    }

    // Kept as the program's log window keeps them.
    mutable std::mutex mutex;
    LogLines lines;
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
        platform::InstallExactFileNames();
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
        const LogLines lines = Manager::Instance()->GetLogger()->GetSavedLines(&job);
        if (lines.Holds(line))
            return true;
        std::fprintf(stderr, "backup_bench: \"%s\" is not in the log; its last lines:\n", line.utf8_string().c_str());
        for (size_t i = lines.Count() > 10 ? lines.Count() - 10 : 0; i < lines.Count(); ++i)
            std::fprintf(stderr, "  %.*s\n", static_cast<int>(lines.Utf8(i).size()), lines.Utf8(i).data());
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

// The operations a child process runs: the flag that names it, the engine
// call, and the log line that tells it succeeded. The backups take
// ENV SOURCE DESTINATION, the restores ENV SOURCE DESTINATION ARCHIVE TARGET.
struct ChildOperation {
    const char* flag;
    bool restore;
    const char* success;
    void (*start)(BackupEngine& engine, Job& job, const wxString& archive);
};

const ChildOperation kChildOperations[] = {
    {"--backup", false, "Full backup completed successfully.",
     [](BackupEngine& engine, Job& job, const wxString&) { engine.CreateFullBackup(job); }},
    {"--differential", false, "Differential backup completed successfully.",
     [](BackupEngine& engine, Job& job, const wxString&) { engine.CreateDifferentialBackup(job); }},
    {"--incremental", false, "Incremental backup completed successfully.",
     [](BackupEngine& engine, Job& job, const wxString&) { engine.CreateIncrementalBackup(job); }},
    {"--restore", true, "Restore from full backup completed successfully.",
     [](BackupEngine& engine, Job& job, const wxString& archive) { engine.RestoreFullBackupFile(job, archive); }},
    {"--restore-differential", true, "Restore from differential backup completed successfully.",
     [](BackupEngine& engine, Job& job, const wxString& archive) {
         engine.RestoreDifferentialBackupFile(job, archive);
     }},
    {"--restore-incremental", true, "Restore from incremental backup completed successfully.",
     [](BackupEngine& engine, Job& job, const wxString& archive) {
         engine.RestoreIncrementalBackupFile(job, archive);
     }},
};

const ChildOperation* FindChildOperation(int argc, char** argv)
{
    if (argc < 2)
        return nullptr;
    for (const ChildOperation& operation : kChildOperations) {
        if (argv[1] == std::string(operation.flag) && argc == (operation.restore ? 7 : 5))
            return &operation;
    }
    return nullptr;
}

int RunChild(const ChildOperation& operation, int argc, char** argv)
{
    PointEnvironmentInto(argv[2]);
    const wxString target = operation.restore ? Native(argv[6]) : wxString();
    const wxString archive = operation.restore ? Native(argv[5]) : wxString();
    EngineSession session(argc, argv, target);
    Job job = session.ListJob(Native(argv[3]), Native(argv[4]));
    session.Run(operation.flag + 2,
                [&] { operation.start(*Manager::Instance()->GetBackupEngine(), job, archive); });
    return session.LogHolds(job, operation.success) ? 0 : 1;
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
    int exitStatus = -1;  // -1 when the process did not exit by itself
};

// Starts the program with `arguments` (in `folder` when given) and waits for
// it: its wall time and its own peak resident memory. An exec'd process's
// peak starts from the resident size of the process it was forked from, so
// the bench first gives its freed heap back to the system (its own live
// memory stays small; a process started now shows it: FloorMib). Started by
// fork, not vfork: with vfork the peak would start from the bench's whole
// peak.
ProcessRun RunProcess(const std::vector<std::string>& arguments, const fs::path& folder = fs::path())
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    ::malloc_trim(0);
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
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.ok = run.exitStatus == 0;
    return run;
}

// unzip's exit status for a fault in the archive's format.
constexpr int kUnzipFormatError = 3;

// Info-ZIP's unzip ends with a format error, after it has unpacked every
// entry, on an archive of 65,535 entries or more whose end record counts
// 65,535 without zip64 end records. Its time still stands as the reference
// when every file is there; the fault is named.
void AcceptWholeUnzip(ProcessRun& run, const fs::path& unzipped, uint64_t expectedFiles)
{
    if (run.ok || run.exitStatus != kUnzipFormatError)
        return;
    const uint64_t found = MeasureTree(unzipped).files;
    std::printf("  unzip ended with a format error (status %d) and unpacked %llu of %llu files: the archive's end "
                "records do not satisfy it\n",
                run.exitStatus, static_cast<unsigned long long>(found), static_cast<unsigned long long>(expectedFiles));
    run.ok = found == expectedFiles;
}

// The peak of a process that does nothing, started now.
double FloorMib()
{
    return RunProcess({"true"}).peakMib;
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
    bool Measured() const { return seconds > 0; }
};

void PrintRun(const char* what, const ProcessRun& run, uint64_t bytes)
{
    std::printf("  %-34s %8.2f s %9.1f MB/s   peak %7.1f MiB\n", what, run.seconds,
                static_cast<double>(bytes) / 1e6 / run.seconds, run.peakMib);
    std::fflush(stdout);
}

// A shell pipeline over `folder` ($1 in `pipeline`).
ProcessRun RunPipeline(const std::string& pipeline, const fs::path& folder)
{
    return RunProcess({"sh", "-c", pipeline, "sh", folder.string()});
}

bool HasCommand(const char* name)
{
    return RunProcess({"sh", "-c", std::string("command -v ") + name + " >/dev/null"}).ok;
}

// The processors this process may run on (those of `taskset`).
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    return CPU_COUNT(&set);
}

// Keeps this process, and so every process it starts, on the first `count`
// processors it may use: `taskset -c 0,1` for 2 on a machine where all are.
void LimitCores(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        Fail("cannot read the processor set");
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        CPU_SET(cpu, &chosen);
        list += (taken++ ? "," : "") + std::to_string(cpu);
    }
    if (taken < count || ::sched_setaffinity(0, sizeof chosen, &chosen) != 0)
        Fail("cannot keep the bench on " + std::to_string(count) + " processors");
    std::printf("Every process of the bench runs on processors %s (as under taskset -c %s).\n", list.c_str(),
                list.c_str());
}

std::string LoadAverage()
{
    FILE* file = std::fopen("/proc/loadavg", "r");
    char line[128] = "unknown";
    if (file) {
        if (!std::fgets(line, sizeof line, file))
            std::snprintf(line, sizeof line, "unknown");
        std::fclose(file);
    }
    std::string text = line;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// ---------------------------------------------------------------------------
// A tree of many small text files.

constexpr int kSmallFileCount = 50000;
constexpr int kSmallFilesPerFolder = 100;
constexpr size_t kSmallFileMin = 1024;
constexpr size_t kSmallFileMax = 8192;
constexpr size_t kTextPoolBytes = 16 << 20;

uint64_t SplitMix(uint64_t& seed)
{
    uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string ReadWhole(const fs::path& path)
{
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// Real text: documentation, licences and headers found below /usr/share
// and /usr/include, files holding no zero byte, up to kTextPoolBytes.
std::string TextPool()
{
    std::string pool;
    for (const char* root : {"/usr/share/common-licenses", "/usr/share/doc", "/usr/share/perl5", "/usr/include"}) {
        ForEachRegularFile(root, [&](const fs::directory_entry& entry) {
            std::error_code error;
            const uint64_t size = entry.file_size(error);
            if (error || size == 0 || size > (1 << 20))
                return true;
            const std::string bytes = ReadWhole(entry.path());
            if (bytes.find('\0') == std::string::npos)
                pool += bytes;
            return pool.size() < kTextPoolBytes;
        });
        if (pool.size() >= kTextPoolBytes)
            break;
    }
    if (pool.size() < kSmallFileMax)
        Fail("found too little text below /usr/share and /usr/include");
    return pool;
}

void WriteFile(const fs::path& path, const char* bytes, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes, 1, size, file) != size || std::fclose(file) != 0)
        Fail("cannot write " + path.string());
}

// kSmallFileCount files of 1 to 8 KB of text, kSmallFilesPerFolder a folder.
TreeFacts BuildSmallFilesTree(const fs::path& tree)
{
    const std::string pool = TextPool();
    uint64_t seed = 42;
    TreeFacts made;
    for (int i = 0; i < kSmallFileCount; ++i) {
        const fs::path folder = tree / ("d" + std::to_string(i / kSmallFilesPerFolder / 10)) /
                                ("e" + std::to_string(i / kSmallFilesPerFolder));
        if (i % kSmallFilesPerFolder == 0)
            MakeFolders(folder);
        const size_t size = kSmallFileMin + SplitMix(seed) % (kSmallFileMax - kSmallFileMin + 1);
        const size_t offset = SplitMix(seed) % (pool.size() - size);
        WriteFile(folder / ("f" + std::to_string(i) + ".txt"), pool.data() + offset, size);
        ++made.files;
        made.bytes += size;
    }
    return made;
}

// ---------------------------------------------------------------------------
// A small change of a tree, as between two backups of a working day.

constexpr int kChangedFiles = 4;  // of each kind: added, deleted, modified
constexpr size_t kChangedBlock = 4096;

std::vector<fs::path> SortedFiles(const fs::path& tree)
{
    std::vector<fs::path> files;
    ForEachRegularFile(tree, [&](const fs::directory_entry& entry) {
        files.push_back(entry.path());
        return true;
    });
    std::sort(files.begin(), files.end());
    return files;
}

fs::path LargestFile(const std::vector<fs::path>& files)
{
    fs::path largest;
    uintmax_t largestSize = 0;
    for (const fs::path& file : files) {
        std::error_code error;
        const uintmax_t size = fs::file_size(file, error);
        if (!error && size >= largestSize) {
            largest = file;
            largestSize = size;
        }
    }
    return largest;
}

// Inverts kChangedBlock bytes of the file in place, the block chosen by
// `round`, so that one block of it differs.
void ChangeOneBlock(const fs::path& file, int round)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    uintmax_t offset = (size / 2 / kChangedBlock + static_cast<uintmax_t>(round) * 16) * kChangedBlock;
    if (offset >= size)
        offset = 0;
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open " + file.string());
    std::vector<char> block(kChangedBlock);
    const ssize_t got = ::pread(fd, block.data(), block.size(), static_cast<off_t>(offset));
    for (ssize_t i = 0; i < got; ++i)
        block[i] = static_cast<char>(~block[i]);
    const bool written = got > 0 && ::pwrite(fd, block.data(), got, static_cast<off_t>(offset)) == got;
    if (::close(fd) != 0 || !written)
        Fail("cannot change " + file.string());
}

// Adds, deletes and modifies kChangedFiles files each (the files picked
// spread over the tree and differ by `round`) and changes one block of the
// largest file. Prints what it did.
void ApplySmallChange(const fs::path& tree, int round)
{
    const std::vector<fs::path> files = SortedFiles(tree);
    const fs::path largest = LargestFile(files);
    const std::string tag = std::to_string(round);
    int added = 0, deleted = 0, modified = 0;
    const fs::path newFolder = tree / ("added-" + tag);
    MakeFolders(newFolder);
    for (int i = 0; i < kChangedFiles; ++i) {
        const fs::path folder = i % 2 == 0 || files.empty() ? newFolder : files[files.size() * i / kChangedFiles].parent_path();
        const std::string text = "A file added before backup " + tag + ", number " + std::to_string(i) + ".\n";
        WriteFile(folder / ("added-" + tag + "-" + std::to_string(i) + ".txt"), text.data(), text.size());
        ++added;
    }
    // Only trees of some size lose and change files: a tiny one measures
    // the fixed cost of each step.
    const size_t n = files.size();
    if (n >= 4 * kChangedFiles) {
        for (int i = 0; i < kChangedFiles; ++i) {
            const fs::path& gone = files[(n * i / kChangedFiles + 7 * round) % n];
            const fs::path& changed = files[(n * i / kChangedFiles + 7 * round + 3) % n];
            std::error_code error;
            if (gone != largest && fs::remove(gone, error))
                ++deleted;
            if (changed != largest && changed != gone) {
                FILE* file = std::fopen(changed.c_str(), "ab");
                if (!file || std::fputs("A line added before a later backup.\n", file) < 0 || std::fclose(file) != 0)
                    Fail("cannot change " + changed.string());
                ++modified;
            }
        }
    }
    if (!largest.empty())
        ChangeOneBlock(largest, round);
    std::printf("  change %d: %d files added, %d deleted, %d modified, one %zu-byte block of %s changed\n", round,
                added, deleted, modified, kChangedBlock,
                largest.empty() ? "(no file)" : fs::relative(largest, tree).c_str());
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// The bench.

// What a step of the chain measured; seconds 0 when it did not run.
struct ChainFigures {
    ProcessRun full, differential, incremental, restore;
    ProcessRun unzipFull, unzipDifferential, unzipIncremental;
    ProcessRun tarRead, tarPigz;
    uint64_t bytes = 0;
    uint64_t files = 0;
};

double Ratio(double value, double reference)
{
    return value > 0 && reference > 0 ? value / reference : 0;
}

class Bench {
public:
    // `ram`: a folder in a RAM folder, or none.
    Bench(const fs::path& work, const fs::path& ram, bool diff)
        : work(work), ram(ram), env(work / "env"), self(SelfPath()), diff(diff)
    {
    }

    // Sets the source: the given folder, or a new tree in the work folder
    // (of 50,000 small text files with `smallFiles`).
    void PrepareSource(const std::string& given, bool smallFiles);
    void RunRounds(int runs);
    // Full backup, a small change, differential, another change,
    // incremental, restore of the incremental's chain; the references.
    void RunChain();
    // The chain on a folder of one small file: each step's fixed memory.
    void RunBaseline();
    // Our backup and restore of one 2 GiB file.
    void RunFlatness();
    bool Report(int cores) const;

private:
    // Our backup of `kind` (a child flag) of `from` into `destination`:
    // the new archive in `archive`; a failure ends the bench.
    ProcessRun OurBackup(const char* kind, const fs::path& from, const fs::path& destination,
                         fs::path& archive) const;
    ProcessRun OurRestore(const char* kind, const fs::path& from, const fs::path& destination,
                          const fs::path& archive, const fs::path& target) const;
    // The restored files equal the source's in number and bytes.
    void CheckRestored(const fs::path& restored, const TreeFacts& expected, const fs::path& from,
                       bool compareContents) const;
    ChainFigures MeasureChain(const fs::path& from, const fs::path& folder, bool references, bool print);
    void RoundStep(const char* what, const ProcessRun& run, Best& best) const;

    fs::path work;
    fs::path ram;
    fs::path env;
    std::string self;
    bool diff;
    fs::path source;
    TreeFacts facts;
    bool builtTree = false;
    bool smallFilesTree = false;  // the goals for many small files apply
    // The restores on disk, and in the RAM folder.
    Best ourBackup, zip, ourRestore, unzipSync, ourRestoreInRam, unzipInRam;
    ChainFigures chain, baseline;
    double baselineRestoreMib = 0;
    ProcessRun bigBackup, bigRestore;
};

void Bench::PrepareSource(const std::string& given, bool smallFiles)
{
    if (!given.empty()) {
        source = fs::absolute(given).lexically_normal();
        if (!source.has_filename())
            source = source.parent_path();
        std::printf("Source: %s\n", source.c_str());
    } else {
        source = work / "tree";
        builtTree = true;
        RequireFreeSpace(work, 6 * kTreeBytes);
        const Clock::time_point began = Clock::now();
        TreeFacts made;
        smallFilesTree = smallFiles;
        if (smallFiles) {
            std::printf("Building a source tree of %d text files of 1 to 8 KB in %s...\n", kSmallFileCount,
                        source.c_str());
            std::fflush(stdout);
            made = BuildSmallFilesTree(source);
        } else {
            std::printf("Building the source tree in %s from /usr/include, /usr/share and shared libraries...\n",
                        source.c_str());
            std::fflush(stdout);
            made = BuildTree(source);
        }
        std::printf("  wrote %llu files, %.1f MB, in %.1f s\n", static_cast<unsigned long long>(made.files),
                    static_cast<double>(made.bytes) / 1e6, SecondsSince(began));
    }
    facts = MeasureTree(source);
    if (facts.files == 0)
        Fail("the source holds no file");
    std::printf("Source tree: %llu files, %llu bytes (%.1f MB)\n", static_cast<unsigned long long>(facts.files),
                static_cast<unsigned long long>(facts.bytes), static_cast<double>(facts.bytes) / 1e6);
    RequireFreeSpace(work, 5 * facts.bytes + 100000000);
    if (!ram.empty())
        RequireFreeSpace(ram, 2 * facts.bytes + 100000000);
    std::printf("Reading every file once (page cache warm for every step)...\n");
    std::fflush(stdout);
    ReadTree(source);
    std::printf("A process started by the bench has a peak of at least %.1f MiB (that of `true`).\n",
                FloorMib());
}

ProcessRun Bench::OurBackup(const char* kind, const fs::path& from, const fs::path& destination,
                            fs::path& archive) const
{
    MakeFolders(destination);
    const fs::path folder = destination / "Quorvel" / kJobTitle;
    const auto list = [&folder] {
        std::vector<fs::path> archives;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".zip")
                archives.push_back(entry.path());
        }
        return archives;
    };
    const std::vector<fs::path> before = list();
    const ProcessRun run = RunProcess({self, kind, env.string(), from.string(), destination.string()});
    archive.clear();
    for (const fs::path& found : list()) {
        if (std::find(before.begin(), before.end(), found) == before.end())
            archive = found;
    }
    if (!run.ok || archive.empty())
        Fail(std::string("our ") + (kind + 2) + " backup of " + from.string() + " failed");
    return run;
}

ProcessRun Bench::OurRestore(const char* kind, const fs::path& from, const fs::path& destination,
                             const fs::path& archive, const fs::path& target) const
{
    const ProcessRun run = RunProcess(
        {self, kind, env.string(), from.string(), destination.string(), archive.string(), target.string()});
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
        RoundStep("our full backup (level 5)", OurBackup("--backup", source, destination, archive), ourBackup);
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
        RoundStep("our restore + verification", OurRestore("--restore", source, destination, archive, target),
                  ourRestore);
        ::sync();
        // As the restore, unzip ends once what it wrote is on the disk.
        RoundStep("unzip -q, then sync -f",
                  RunProcess({"sh", "-c", "unzip -q \"$1\" -d \"$2\" && sync -f \"$2\"", "sh", zipArchive.string(),
                              (folder / "unzipped").string()}),
                  unzipSync);
        CheckRestored(target / kJobTitle, facts, source, diff && round == 1);
        if (!ram.empty()) {
            ::sync();
            RoundStep("our restore + verif. in RAM",
                      OurRestore("--restore", source, destination, archive, ram / "restored"), ourRestoreInRam);
            ::sync();
            RoundStep("unzip -q in RAM",
                      RunProcess({"unzip", "-q", zipArchive.string(), "-d", (ram / "unzipped").string()}),
                      unzipInRam);
            CheckRestored(ram / "restored" / kJobTitle, facts, source, false);
            RemoveAll(ram / "restored");
            RemoveAll(ram / "unzipped");
        }
        RemoveAll(folder);
    }
}

ChainFigures Bench::MeasureChain(const fs::path& from, const fs::path& folder, bool references, bool print)
{
    ChainFigures figures;
    const fs::path destination = folder / "destination";
    const auto show = [&](const char* what, const ProcessRun& run) {
        if (!run.ok)
            Fail(std::string(what) + " failed");
        if (print)
            PrintRun(what, run, facts.bytes);
    };
    fs::path full, differential, incremental;
    const TreeFacts fullFacts = MeasureTree(from);
    ::sync();
    figures.full = OurBackup("--backup", from, destination, full);
    show("our full backup (level 5)", figures.full);
    if (references) {
        ::sync();
        figures.tarRead = RunPipeline("tar -cf - -C \"$1\" . | cat >/dev/null", from);
        show("tar -cf - SOURCE | cat (read)", figures.tarRead);
        if (HasCommand("pigz")) {
            ::sync();
            figures.tarPigz = RunPipeline("tar -cf - -C \"$1\" . | pigz -5 >/dev/null", from);
            show("tar -cf - SOURCE | pigz -5", figures.tarPigz);
        } else {
            std::printf("  pigz is not installed: tar | pigz -5 left out\n");
        }
    }

    ApplySmallChange(from, 1);
    ::sync();
    figures.differential = OurBackup("--differential", from, destination, differential);
    show("our differential backup", figures.differential);
    ApplySmallChange(from, 2);
    ::sync();
    figures.incremental = OurBackup("--incremental", from, destination, incremental);
    show("our incremental backup", figures.incremental);
    const TreeFacts changed = MeasureTree(from);
    figures.files = changed.files;
    figures.bytes = changed.bytes;

    ::sync();
    const fs::path target = folder / "restored";
    figures.restore = OurRestore("--restore-incremental", from, destination, incremental, target);
    show("our restore of the chain + verif.", figures.restore);
    if (print) {
        std::error_code error;
        std::printf("  archives: full %.1f MB, differential %.3f MB, incremental %.3f MB\n",
                    static_cast<double>(fs::file_size(full, error)) / 1e6,
                    static_cast<double>(fs::file_size(differential, error)) / 1e6,
                    static_cast<double>(fs::file_size(incremental, error)) / 1e6);
    }
    CheckRestored(target / kJobTitle, changed, from, diff && references);
    RemoveAll(target);

    if (references) {
        const fs::path unzipped = folder / "unzipped";
        const struct {
            const char* what;
            const fs::path& archive;
            ProcessRun& run;
        } steps[] = {{"unzip -q -o full", full, figures.unzipFull},
                     {"unzip -q -o differential", differential, figures.unzipDifferential},
                     {"unzip -q -o incremental", incremental, figures.unzipIncremental}};
        for (const auto& step : steps) {
            ::sync();
            step.run = RunProcess({"unzip", "-q", "-o", step.archive.string(), "-d", unzipped.string()});
            if (&step.archive == &full)
                AcceptWholeUnzip(step.run, unzipped, fullFacts.files + 1);  // with the manifest
            show(step.what, step.run);
        }
    }
    RemoveAll(folder);
    return figures;
}

void Bench::RunChain()
{
    std::printf("Chain: full backup, change, differential, change, incremental, restore of the incremental\n");
    fs::path from = source;
    if (!builtTree) {
        // The given folder is never changed: the chain works on a copy.
        from = work / "chain-source";
        std::printf("  copying the source to change it...\n");
        std::fflush(stdout);
        TreeFacts copied;
        CopyFiles(source, from, UINT64_MAX, [](const fs::path&) { return true; }, copied);
        ReadTree(from);
    }
    chain = MeasureChain(from, work / "chain", true, true);
    if (!builtTree)
        RemoveAll(from);
}

void Bench::RunBaseline()
{
    std::printf("Baseline: the chain on a folder of one small file\n");
    const fs::path from = work / "baseline-source";
    MakeFolders(from);
    WriteFile(from / "small.txt", "one small file\n", 15);
    baseline = MeasureChain(from, work / "baseline", false, false);
    std::printf("  peaks: full %.1f, differential %.1f, incremental %.1f, chain restore %.1f MiB (`true`: %.1f)\n",
                baseline.full.peakMib, baseline.differential.peakMib, baseline.incremental.peakMib,
                baseline.restore.peakMib, FloorMib());
    const fs::path destination = work / "baseline" / "destination";
    fs::path archive;
    const ProcessRun backup = OurBackup("--backup", from, destination, archive);
    const ProcessRun restore = OurRestore("--restore", from, destination, archive, work / "baseline" / "restored");
    baselineRestoreMib = restore.peakMib;
    std::printf("  peaks: full backup %.1f, full restore %.1f MiB\n", backup.peakMib, restore.peakMib);
    RemoveAll(work / "baseline");
    RemoveAll(from);
}

void Bench::RunFlatness()
{
    if (builtTree)
        RemoveAll(source);  // room for the large file
    RequireFreeSpace(work, 3 * kBigFileMib * 1048576 + 100000000);
    std::printf("Memory flatness: a folder of one %llu MiB file\n", static_cast<unsigned long long>(kBigFileMib));
    const fs::path folder = work / "flat-big";
    const fs::path from = folder / "source";
    MakeFolders(from);
    std::printf("  writing %llu MiB of pseudo-random bytes...\n", static_cast<unsigned long long>(kBigFileMib));
    std::fflush(stdout);
    WritePseudoRandomFile(from / "big.bin", kBigFileMib);
    const TreeFacts expected = MeasureTree(from);
    ReadTree(from);
    fs::path archive;
    ::sync();
    bigBackup = OurBackup("--backup", from, folder / "destination", archive);
    PrintRun("our full backup", bigBackup, expected.bytes);
    ::sync();
    bigRestore = OurRestore("--restore", from, folder / "destination", archive, folder / "restored");
    PrintRun("our restore + verification", bigRestore, expected.bytes);
    CheckRestored(folder / "restored" / kJobTitle, expected, from, false);
    RemoveAll(folder);
}

constexpr double kFullBackupGoalManyCores = 0.20;       // our full backup / zip, 8 processors or more
constexpr double kSmallFilesBackupGoalManyCores = 0.25;  // the same on the small files
constexpr double kFullBackupGoalFewCores = 0.6;          // either below 8 processors
constexpr int kManyCores = 8;
constexpr double kRestoreGoalManyCores = 0.5;      // our restore with verification / unzip, in a RAM folder
constexpr double kRestoreGoalFewCores = 0.8;       // the same below 8 processors
constexpr double kDiskRestoreGoal = 1.1;           // our restore on disk / (unzip, then sync -f)
constexpr double kChangesGoal = 1.5;               // differential, incremental, chain restore / references
constexpr double kPerFileGoalKib = 1.5;            // peak memory per file above the one-file tree
constexpr double kFlatGoalMib = 16.0;              // peak memory, one 2 GiB file over one small file

// Prints the figure beside its goal; a figure not measured (this run left
// its step out) misses nothing.
bool Goal(const char* what, bool measured, double value, double goal, const char* unit)
{
    if (!measured) {
        std::printf("  %-46s %10s   goal <= %.2f%s: not measured\n", what, "-", goal, unit);
        return true;
    }
    const bool met = value <= goal;
    std::printf("  %-46s %8.2f%-4s goal <= %.2f%s: %s\n", what, value, unit, goal, unit, met ? "met" : "NOT MET");
    return met;
}

bool Bench::Report(int cores) const
{
    std::printf("\nSummary, source %.1f MB in %llu files, %d processors usable, load average now %s:\n",
                static_cast<double>(facts.bytes) / 1e6, static_cast<unsigned long long>(facts.files), cores,
                LoadAverage().c_str());
    if (ourBackup.Measured()) {
        std::printf("Best of the rounds (peak memory: the highest):\n");
        const struct {
            const char* name;
            const Best& best;
        } rows[] = {{"our full backup (level 5)", ourBackup},
                    {"zip -q -y -5 -r", zip},
                    {"our restore + verification", ourRestore},
                    {"unzip -q, then sync -f", unzipSync},
                    {"our restore + verif. in RAM", ourRestoreInRam},
                    {"unzip -q in RAM", unzipInRam}};
        for (const auto& row : rows) {
            if (row.best.Measured())
                PrintRun(row.name, ProcessRun{true, row.best.seconds, row.best.peakMib}, facts.bytes);
        }
    }
    std::printf("A process started now has a peak of %.1f MiB (that of `true`).\n", FloorMib());
    const ChainFigures& c = chain;
    const double unzipFull = c.unzipFull.seconds;
    const double unzipParents = unzipFull + c.unzipDifferential.seconds;
    const double unzipChain = unzipParents + c.unzipIncremental.seconds;
    const double chainUnzipPeak =
        std::max({c.unzipFull.peakMib, c.unzipDifferential.peakMib, c.unzipIncremental.peakMib});
    std::printf("Chain (MB/s of the source's bytes):\n");
    const struct {
        const char* name;
        const ProcessRun& run;
    } chainRows[] = {{"our full backup (level 5)", c.full},
                     {"our differential backup", c.differential},
                     {"our incremental backup", c.incremental},
                     {"our restore of the chain + verif.", c.restore},
                     {"unzip -q full", c.unzipFull},
                     {"unzip -q full, diff., incr. in turn", {true, unzipChain, chainUnzipPeak}},
                     {"tar -cf - SOURCE | cat (read)", c.tarRead},
                     {"tar -cf - SOURCE | pigz -5", c.tarPigz}};
    for (const auto& row : chainRows) {
        if (row.run.seconds > 0)
            PrintRun(row.name, row.run, c.bytes);
    }

    const bool manyCores = cores >= kManyCores;
    const double fullGoal = !manyCores        ? kFullBackupGoalFewCores
                            : smallFilesTree ? kSmallFilesBackupGoalManyCores
                                               : kFullBackupGoalManyCores;
    const double restoreGoal = manyCores ? kRestoreGoalManyCores : kRestoreGoalFewCores;
    const std::string fullWhat = "full backup / zip (" + std::to_string(cores) + " processors)";
    const std::string restoreWhat = "restore + verif. / unzip, RAM (" + std::to_string(cores) + " processors)";
    std::printf("Goals:\n");
    bool met = Goal(fullWhat.c_str(), zip.Measured(), Ratio(ourBackup.seconds, zip.seconds), fullGoal, "");
    met = Goal(restoreWhat.c_str(), unzipInRam.Measured(), Ratio(ourRestoreInRam.seconds, unzipInRam.seconds),
               restoreGoal, "") &&
          met;
    met = Goal("restore + verif. / (unzip, sync -f), disk", unzipSync.Measured(),
               Ratio(ourRestore.seconds, unzipSync.seconds), kDiskRestoreGoal, "") &&
          met;
    met = Goal("differential / (unzip full + tar read)", c.differential.seconds > 0,
               Ratio(c.differential.seconds, unzipFull + c.tarRead.seconds), kChangesGoal, "") &&
          met;
    met = Goal("incremental / (unzip of its parents + tar read)", c.incremental.seconds > 0,
               Ratio(c.incremental.seconds, unzipParents + c.tarRead.seconds), kChangesGoal, "") &&
          met;
    met = Goal("chain restore / unzip of the chain", c.restore.seconds > 0, Ratio(c.restore.seconds, unzipChain),
               kChangesGoal, "") &&
          met;

    const double files = static_cast<double>(std::max<uint64_t>(facts.files, 1));
    const auto perFile = [files](double peak, double base) { return (peak - base) * 1024.0 / files; };
    const double fullPeak = std::max(ourBackup.peakMib, c.full.peakMib);
    const struct {
        const char* what;
        double peak;
        double base;
    } memoryRows[] = {
        {"full backup peak per file above 1 file", fullPeak, baseline.full.peakMib},
        {"full restore peak per file above 1 file", ourRestore.peakMib, baselineRestoreMib},
        {"differential peak per file above 1 file", c.differential.peakMib, baseline.differential.peakMib},
        {"incremental peak per file above 1 file", c.incremental.peakMib, baseline.incremental.peakMib},
        {"chain restore peak per file above 1 file", c.restore.peakMib, baseline.restore.peakMib},
    };
    for (const auto& row : memoryRows)
        met = Goal(row.what, row.peak > 0 && row.base > 0, perFile(row.peak, row.base), kPerFileGoalKib, " KiB") &&
              met;
    met = Goal("full backup peak, 2 GiB file - 1 small", bigBackup.peakMib > 0,
               bigBackup.peakMib - baseline.full.peakMib, kFlatGoalMib, " MiB") &&
          met;
    met = Goal("full restore peak, 2 GiB file - 1 small", bigRestore.peakMib > 0,
               bigRestore.peakMib - baselineRestoreMib, kFlatGoalMib, " MiB") &&
          met;
    std::printf("%s\n", met ? "All goals met." : "Some goals NOT met.");
    return met;
}

struct Options {
    int runs = kDefaultRuns;
    int cores = 0;  // 0: every processor the bench may use
    bool diff = false;
    bool smallFiles = false;
    bool changesOnly = false;
    std::string work;
    std::string ram = "/dev/shm";
    std::string source;
};

[[noreturn]] void Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--diff] [--small-files] [--cores N] [--changes-only] [--work FOLDER] "
                 "[--ram FOLDER] [SOURCE]\n"
                 "       %s --backup|--differential|--incremental ENV SOURCE DESTINATION\n"
                 "       %s --restore|--restore-differential|--restore-incremental ENV SOURCE DESTINATION ARCHIVE TARGET\n",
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
        else if (argument == "--cores" && i + 1 < argc)
            options.cores = std::atoi(argv[++i]);
        else if (argument == "--diff")
            options.diff = true;
        else if (argument == "--small-files")
            options.smallFiles = true;
        else if (argument == "--changes-only")
            options.changesOnly = true;
        else if (argument == "--work" && i + 1 < argc)
            options.work = argv[++i];
        else if (argument == "--ram" && i + 1 < argc)
            options.ram = argv[++i];
        else if (argument.rfind("--", 0) != 0 && options.source.empty())
            options.source = argument;
        else
            Usage(argv[0]);
    }
    if (options.runs < 1 || options.cores < 0 || (options.smallFiles && !options.source.empty()))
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

// A new folder below `base` when that lies in a RAM folder (tmpfs); none
// otherwise, which leaves the rounds there out.
fs::path NewRamFolder(const std::string& base)
{
    constexpr long kTmpfsMagic = 0x01021994;
    struct statfs info {};
    if (::statfs(base.c_str(), &info) != 0 || static_cast<long>(info.f_type) != kTmpfsMagic) {
        std::printf("%s is no RAM folder (tmpfs): the restores there are left out\n", base.c_str());
        return fs::path();
    }
    return NewWorkFolder(base);
}

int RunBench(const Options& options)
{
    if (options.cores > 0)
        LimitCores(options.cores);
    const int cores = UsableCores();
    std::printf("Processors usable: %d; load average at the start: %s\n", cores, LoadAverage().c_str());
    const fs::path work = NewWorkFolder(options.work);
    WorkFolder() = work;
    RamWorkFolder().clear();  // made before the removal is registered: it outlives it
    std::atexit(RemoveWorkFolder);
    std::printf("Work folder: %s\n", work.c_str());
    PointEnvironmentInto(work / "env");
    for (const char* variable : {"ZIP", "ZIPOPT", "UNZIP", "UNZIPOPT", "GZIP", "PIGZ"})
        ::unsetenv(variable);  // the tools run with their plain defaults

    if (!options.changesOnly) {
        RamWorkFolder() = NewRamFolder(options.ram);
        if (!RamWorkFolder().empty())
            std::printf("RAM folder: %s\n", RamWorkFolder().c_str());
    }
    Bench bench(work, RamWorkFolder(), options.diff);
    bench.PrepareSource(options.source, options.smallFiles);
    if (!options.changesOnly)
        bench.RunRounds(options.runs);
    bench.RunChain();
    bench.RunBaseline();
    if (!options.changesOnly)
        bench.RunFlatness();
    return bench.Report(cores) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program does: a restore holds every archive of its chain open.
    platform::RaiseOpenFileLimit();
    if (const ChildOperation* operation = FindChildOperation(argc, argv))
        return RunChild(*operation, argc, argv);
    return RunBench(ParseOptions(argc, argv));
}
