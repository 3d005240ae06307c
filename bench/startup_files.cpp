// Writes the data files of one start-up case into the program's data folder
// (below XDG_DATA_HOME), for bench/run-startup-bench, which then starts the
// program on them and times its main window.
//
//   startup_files CASE WORK
//       WORK holds the job's source and destination. Every case has one
//       valid job "Docs" with one backup; the cases add one large or damaged
//       file (about 50 MB where a size is named):
//         plain                 nothing more
//         settings-attribute    Settings.cfg with one 50 MB attribute value
//         settings-text         Settings.cfg with 50 MB of element text
//         settings-nesting      Settings.cfg nested 1,000,000 elements deep
//         job-attribute         a second job file with a 50 MB description
//         job-schedules         a second job file with 36,000 distinct schedules
//         job-excluded          a second job file with 1,000,000 excluded files
//         catalogue-attribute   Docs' Backups.qvpb with a 50 MB path
//         catalogue-many        Docs' Backups.qvpb with 300,000 entries
//         notes-attribute       Docs' BackupNotes.qvn with a 50 MB note
//         notes-many            Docs' BackupNotes.qvn with 600,000 notes
//         manifest-attribute    a second archive of Docs whose manifest holds
//                               a 50 MB attribute value
//         directory-declared    a sparse file of 4 GiB among Docs' backups
//                               whose end record declares a directory of
//                               nearly 4 GiB
//         directory-many        an archive among Docs' backups whose
//                               directory holds 2,000,000 entries and no
//                               manifest
//       Prints the size of the file that the case adds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "HostileArchives.h"
#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "jobs/Job.h"
#include "platform/ExactFileNames.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLargeValue = 50u * 1000u * 1000u;
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "startup_files: %s\n", message.c_str());
    std::exit(1);
}

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file)
        Fail("cannot write " + path.string());
    std::printf("%s: %.1f MB\n", path.filename().c_str(), bytes.size() / 1e6);
}

std::string Manifest(const Job& job, const std::string& date, const std::string& extra)
{
    return kDeclaration + "<BackupInfo>\n  <JobSource Source=\"" + Utf8(job.GetSource()) +
           "\"/>\n  <JobType Type=\"Full\"/>\n  <DateTime>\n    <JobCreationDate Date=\"" + date +
           "\"/>\n  </DateTime>\n" + extra + "</BackupInfo>\n";
}

void WriteArchive(const wxString& path, const std::string& manifest)
{
    fs::create_directories(fs::path(path.fn_str().data()).parent_path());
    wxFFileOutputStream file(path);
    wxZipOutputStream zip(file);
    zip.PutNextEntry("a.txt");
    zip.Write("abc", 3);
    zip.PutNextEntry(".quorvelinfo");
    zip.Write(manifest.data(), manifest.size());
    if (!zip.Close() || !file.Close())
        Fail("cannot write " + Utf8(path));
}

Job NewJob(const wxString& title, const fs::path& work)
{
    Job job;
    job.SetTitle(title);
    job.SetSource((work / "source").string() + "/");
    job.SetDestination((work / "destination").string() + "/");
    job.SetDataType(JobDataDocuments);
    job.SetComparisonMode(ComparisonCrc32Checksum);
    job.SetDescription("Bench job");
    return job;
}

void SaveJob(const Job& job)
{
    const wxString path = SettingsFileParser::JobFilePath(job.GetTitle());
    if (!SettingsFileParser::SaveJobDocument(job, path))
        Fail("cannot write " + Utf8(path));
    std::printf("%s: %.1f MB\n", Utf8(job.GetTitle()).c_str(),
                static_cast<double>(fs::file_size(path.fn_str().data())) / 1e6);
}

// Writes the job's file and replaces a part of it: the toolkit's writer
// would take long over a very large job, and the program's own writer reads
// every file back.
void ReplaceInJobFile(const Job& job, const std::string& part, const std::string& replacement)
{
    SaveJob(job);
    const fs::path path(SettingsFileParser::JobFilePath(job.GetTitle()).fn_str().data());
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(part);
    if (at == std::string::npos)
        Fail("no " + part + " in " + path.string());
    Write(path, text.replace(at, part.size(), replacement));
}

Schedule NumberedSchedule(int number)
{
    Schedule schedule;
    schedule.SetTitle(wxString::Format("Schedule %d", number));
    schedule.SetEnabled(number == 0);
    SchedulePart& full = schedule.GetFull();
    full.enabled = true;
    full.daily = true;
    full.onceDaily = true;
    full.SetHour(number % 24);
    full.SetMinute(number / 24 % 60);
    full.SetSecond(number / 1440 % 60);
    for (const wxString& day : SchedulePart::GetWeekDayNames())
        full.AddJobDay(day);
    return schedule;
}

fs::path CatalogueFile(const Job& job)
{
    return fs::path((BackupsFolder() + job.GetTitle()).fn_str().data()) / "Backups.qvpb";
}

fs::path NotesFile(const Job& job)
{
    return fs::path((NotesFolder() + job.GetTitle()).fn_str().data()) / "BackupNotes.qvn";
}

std::string CatalogueLine(const std::string& path, const std::string& date)
{
    return "  <Backup Path=\"" + path + "\" Type=\"Full\" Date=\"" + date + "\"/>\n";
}

std::string NoteLine(const std::string& file, const std::string& note)
{
    return "  <Note file=\"" + file + "\" note=\"" + note + "\"/>\n";
}

using Case = std::function<void(const Job& docs, const fs::path& work)>;

const std::map<std::string, Case>& Cases()
{
    static const std::map<std::string, Case> cases = {
        {"plain", [](const Job&, const fs::path&) {}},
        {"settings-attribute",
         [](const Job&, const fs::path&) {
             Write(fs::path(SettingsFileParser::SettingsFilePath().fn_str().data()),
                   kDeclaration + "<Settings>\n  <CurrentLayout option=\"" + std::string(kLargeValue, 'x') +
                       "\"/>\n</Settings>\n");
         }},
        {"settings-text",
         [](const Job&, const fs::path&) {
             Write(fs::path(SettingsFileParser::SettingsFilePath().fn_str().data()),
                   kDeclaration + "<Settings>\n  <CurrentLayout>" + std::string(kLargeValue, 'x') +
                       "</CurrentLayout>\n</Settings>\n");
         }},
        {"settings-nesting",
         [](const Job&, const fs::path&) {
             std::string text = kDeclaration + "<Settings>";
             for (int i = 0; i < 1000000; ++i)
                 text += "<a>";
             for (int i = 0; i < 1000000; ++i)
                 text += "</a>";
             Write(fs::path(SettingsFileParser::SettingsFilePath().fn_str().data()), text + "</Settings>\n");
         }},
        {"job-attribute",
         [](const Job&, const fs::path& work) {
             Job big = NewJob("Big", work);
             big.SetDescription("LONG");
             ReplaceInJobFile(big, "\"LONG\"", "\"" + std::string(kLargeValue, 'x') + "\"");
         }},
        {"job-schedules",
         [](const Job&, const fs::path& work) {
             Job big = NewJob("Big", work);
             for (int number = 0; number < 36000; ++number)
                 big.GetSchedules().push_back(NumberedSchedule(number));
             SaveJob(big);
         }},
        {"job-excluded",
         [](const Job&, const fs::path& work) {
             std::string files = "<ExcludedFiles>";
             for (int number = 1; number <= 1000000; ++number) {
                 const std::string item = "File" + std::to_string(number);
                 files += "<" + item + " option=\"/home/user/excluded/file " + std::to_string(number) + "\"/>";
             }
             ReplaceInJobFile(NewJob("Big", work), "<ExcludedFiles/>", files + "</ExcludedFiles>");
         }},
        {"catalogue-attribute",
         [](const Job& docs, const fs::path&) {
             Write(CatalogueFile(docs), kDeclaration + "<Backups>\n" +
                                            CatalogueLine(std::string(kLargeValue, 'x'), "2016-05-01T10:00:00") +
                                            "</Backups>\n");
         }},
        {"catalogue-many",
         [](const Job& docs, const fs::path&) {
             std::string text = kDeclaration + "<Backups>\n";
             const std::string folder = Utf8(docs.GetBackupFolder());
             for (int number = 0; number < 300000; ++number) {
                 const std::string date = Utf8(wxDateTime(static_cast<time_t>(1400000000 + number * 60))
                                                   .FormatISOCombined('T'));
                 text += CatalogueLine(folder + "Full Backup - Docs - " + std::to_string(number) + ".zip", date);
             }
             Write(CatalogueFile(docs), text + "</Backups>\n");
         }},
        {"notes-attribute",
         [](const Job& docs, const fs::path&) {
             Write(NotesFile(docs), kDeclaration + "<BackupNotes>\n" +
                                        NoteLine(Utf8(docs.GetBackupFolder()) + "a.zip", std::string(kLargeValue, 'x')) +
                                        "</BackupNotes>\n");
         }},
        {"notes-many",
         [](const Job& docs, const fs::path&) {
             std::string text = kDeclaration + "<BackupNotes>\n";
             const std::string folder = Utf8(docs.GetBackupFolder());
             for (int number = 0; number < 600000; ++number)
                 text += NoteLine(folder + std::to_string(number) + ".zip", "note " + std::to_string(number));
             Write(NotesFile(docs), text + "</BackupNotes>\n");
         }},
        {"manifest-attribute",
         [](const Job& docs, const fs::path&) {
             const std::string extra = "  <File name=\"" + std::string(kLargeValue, 'x') + "\"/>\n";
             WriteArchive(docs.GetBackupFolder() + "damaged.zip", Manifest(docs, "2016-05-02T10:00:00", extra));
             std::printf("damaged.zip: manifest of %.1f MB\n", (extra.size() + 300) / 1e6);
         }},
        {"directory-declared",
         [](const Job& docs, const fs::path&) {
             if (!WriteDeclaredDirectoryArchive(fs::path(Utf8(docs.GetBackupFolder())) / "_fDocs_2026-01-01-00-00-00.zip"))
                 Fail("cannot write the archive of a declared directory");
         }},
        {"directory-many",
         [](const Job& docs, const fs::path&) {
             if (!WriteManyEntriesArchive(fs::path(Utf8(docs.GetBackupFolder())) / "_fDocs_2026-01-01-00-00-00.zip"))
                 Fail("cannot write the archive of many entries");
         }},
    };
    return cases;
}

class BenchApp : public wxAppConsole {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || !Cases().count(argv[1])) {
        std::string names;
        for (const auto& entry : Cases())
            names += " " + entry.first;
        Fail("usage: startup_files CASE WORK; cases:" + names);
    }
    const fs::path work = fs::absolute(argv[2]);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        Fail("cannot start the wx application");
    platform::InstallExactFileNames();

    const Job docs = NewJob("Docs", work);
    Write(work / "source" / "a.txt", "abc");
    SaveJob(docs);
    WriteArchive(docs.GetBackupFolder() + "Full.zip", Manifest(docs, "2016-05-01T10:00:00", std::string()));
    Cases().at(argv[1])(docs, work);

    wxEntryCleanup();
    return 0;
}
