// Times the opening of the list of a job's past operations for a job with
// many of them (5,000 by default): the window is built, filled from the
// job's index (every log file checked against the clean-up limits) and
// shown. Run under a display:
//
//   xvfb-run -a build/bench/past_operations_bench [COUNT]
//
// Works in a temporary folder of its own (XDG_DATA_HOME points into it) and
// prints the time of each of five openings and their median.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "gui/dialogs/LogListDialog.h"
#include "jobs/Job.h"
#include "platform/ExactFileNames.h"

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

bool WriteText(const wxString& path, const std::string& text)
{
    wxFFile file(path, "wb");
    return file.IsOpened() && file.Write(text.data(), text.size()) == text.size() && file.Close();
}

// The job's log folder with `count` log files and an index naming them.
bool MakeLogs(const wxString& folder, int count)
{
    if (!wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL))
        return false;
    std::string index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RecentLogs>\n  <Logs>\n";
    for (int i = 0; i < count; ++i) {
        const wxString file = folder + wxString::Format("2016-05-01-13-45-%05d.txt", i);
        if (!WriteText(file, "Searching for files in /home/user/Documents\r\nSaving backup.\r\n"))
            return false;
        index += "    <Log Began=\"2016-05-01-13:45:00\" Execution=\"Incremental Backup Creation\" "
                 "Duration=\"00:00:03\" Status=\"Completed Successfully\" File=\"" +
                 std::string(file.utf8_str()) + "\"/>\n";
    }
    return WriteText(folder + "recent.qvr", index + "  </Logs>\n</RecentLogs>\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    char pattern[] = "/tmp/quorvel-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const wxString root = wxString::FromUTF8(pattern) + "/";
    wxSetEnv("XDG_DATA_HOME", root + "data");
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "past_operations_bench: cannot start the wx application (no display?)\n");
        return 1;
    }
    platform::InstallExactFileNames();
    Manager::Instance()->GetConfigManager()->SetString("LogsFolder", root + "Logs");
    Manager::Instance()->GetConfigManager()->SetInt("DeleteLogsOlderThan", 3650);
    Manager::Instance()->GetConfigManager()->SetInt("DeleteLogsLargerThan", 100);
    Job job;
    job.SetTitle("Documents");
    if (!MakeLogs(root + "Logs/Documents/", count)) {
        std::fprintf(stderr, "past_operations_bench: cannot write the logs\n");
        return 1;
    }

    {
        const auto start = std::chrono::steady_clock::now();
        RecentIndexCleaner index(RecentIndexCleaner::JobLogFolder(job.GetTitle()));
        const size_t rows = index.Fill(LogCleanupLimits::FromSettings(), wxDateTime::Now()).size();
        std::printf("index alone (%zu rows): %.3f s\n", rows,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    std::vector<double> seconds;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        auto* list = new LogListDialog(nullptr, job);
        list->Show();
        wxYield();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::printf("opening %d: %.3f s\n", run + 1, seconds.back());
        list->Destroy();
        wxYield();
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%d past operations: median %.3f s\n", count, seconds[seconds.size() / 2]);

    wxEntryCleanup();
    wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
    return 0;
}
