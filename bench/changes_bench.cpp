// Change detection of differential and incremental backups grows with the
// number of files, not with its square: the detector runs over trees of
// 10,000, 20,000 and 40,000 small files (a tenth of them changed, added or
// deleted) and the time per file is compared across the sizes.
//
//   changes_bench [--work FOLDER]
//       Everything it writes lies in a new folder below FOLDER (default:
//       TMPDIR), removed at the end. Exits 3 when the time per file of the
//       largest tree is over twice that of the smallest, 1 when a step fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "engine/ComparisonEngine.h"
#include "jobs/Job.h"
#include "platform/ExactFileNames.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGrowthGoal = 2.0;  // time per file, largest tree over smallest
const int kSizes[] = {10000, 20000, 40000};
constexpr int kFilesPerFolder = 100;

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "changes_bench: %s\n", message.c_str());
    std::exit(1);
}

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file)
        Fail("cannot write " + path.string());
}

// `count` files in folders of kFilesPerFolder below both roots; the source
// differs from the reference in every tenth file, and each tree has files
// the other lacks.
void MakeTrees(const fs::path& reference, const fs::path& source, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string name = "d" + std::to_string(i / kFilesPerFolder) + "/f" + std::to_string(i) + ".txt";
        const std::string content = "file " + std::to_string(i);
        if (i % 30 != 1)
            Write(reference / name, content);
        if (i % 30 != 2)
            Write(source / name, i % 10 == 0 ? content + " changed" : content);
    }
}

double DetectionSeconds(const fs::path& root, int count)
{
    const fs::path reference = root / "reference";
    const fs::path source = root / "source";
    const fs::path work = root / "work";
    MakeTrees(reference, source, count);
    fs::create_directories(work);

    Job job;
    job.SetTitle("Bench");
    job.SetSource(source.string() + "/");
    job.SetDestination((root / "destination").string() + "/");
    job.SetComparisonMode(ComparisonCrc32Checksum);

    const Clock::time_point start = Clock::now();
    ComparisonEngine engine(reference.string() + "/", source.string() + "/", 1, &job);
    engine.SetTempFolder(work.string() + "/");
    engine.GenerateBackupInfo();
    engine.DetectFileChanges();
    engine.DetectFolderChanges();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(reference);
    fs::remove_all(source);
    fs::remove_all(work);
    return seconds;
}

class BenchApp : public wxAppConsole {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    fs::path base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    if (argc == 3 && std::string(argv[1]) == "--work")
        base = argv[2];
    else if (argc != 1)
        Fail("usage: changes_bench [--work FOLDER]");
    char pattern[] = "changes-bench-XXXXXX";
    const fs::path root = base / pattern;
    std::string made = root.string();
    if (!::mkdtemp(made.data()))
        Fail("cannot create a folder below " + base.string());
    const fs::path work(made);
    ::setenv("HOME", made.c_str(), 1);
    ::setenv("XDG_DATA_HOME", made.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", made.c_str(), 1);

    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        Fail("cannot start the wx application");
    platform::InstallExactFileNames();
    Manager::Instance()->GetConfigManager()->LoadDefaults();

    std::vector<double> perFile;
    for (const int count : kSizes) {
        const double seconds = DetectionSeconds(work / std::to_string(count), count);
        perFile.push_back(seconds / count);
        std::printf("%6d files: %7.3f s, %6.1f us per file\n", count, seconds, 1e6 * seconds / count);
    }
    fs::remove_all(work);
    wxEntryCleanup();
    const double growth = perFile.back() / perFile.front();
    std::printf("time per file, %d over %d files: %.2f (goal: at most %.1f)\n", kSizes[2], kSizes[0], growth,
                kGrowthGoal);
    return growth <= kGrowthGoal ? 0 : 3;
}
