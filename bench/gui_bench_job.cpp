// Writes the one job of bench/run-gui-bench into the program's data folder
// (below XDG_DATA_HOME), through the program's own job files:
//
//   gui_bench_job TITLE SOURCE DESTINATION
//       A job backing the folder SOURCE up into DESTINATION at compression
//       level 5, compared by CRC-32, with no schedule. Prints the folder its
//       backups go to. Exits 1 when the job file could not be written.
#include <cstdio>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "core/SettingsFileParser.h"
#include "jobs/Job.h"
#include "platform/ExactFileNames.h"

namespace {

class BenchApp : public wxAppConsole {
public:
    bool OnInit() override { return true; }
};

wxString Folder(const char* path)
{
    wxFileName name = wxFileName::DirName(wxString::FromUTF8(path));
    name.MakeAbsolute();
    return name.GetFullPath();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: gui_bench_job TITLE SOURCE DESTINATION\n");
        return 1;
    }
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "gui_bench_job: cannot start the wx application\n");
        return 1;
    }
    platform::InstallExactFileNames();
    Job job;
    job.SetTitle(wxString::FromUTF8(argv[1]));
    job.SetDescription("GUI benchmark");
    job.SetSource(Folder(argv[2]));
    job.SetDestination(Folder(argv[3]));
    job.SetCompressionLevel(5);
    job.SetDataType(JobDataOther);
    job.SetComparisonMode(ComparisonCrc32Checksum);
    job.SetStatus(JobStatusDisabled);
    const bool saved = SettingsFileParser::SaveJobFile(job);
    if (saved)
        std::printf("%s\n", job.GetBackupFolder().utf8_string().c_str());
    else
        std::fprintf(stderr, "gui_bench_job: cannot write the job \"%s\"\n", argv[1]);
    wxEntryCleanup();
    return saved ? 0 : 1;
}
