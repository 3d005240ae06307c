// What reading a job's backups costs as the job's backups and files grow:
// the check made when a backup is deleted from the main window (which of
// the job's later backups need it, EffectsOfDeleting) over a year of daily
// backups and over ten years, and an incremental backup made beside a year
// of the job's backups.
//
//   dependents_bench [--files N]... [--work FOLDER]
//       For each N (default 2,000, 20,000 and 200,000): makes a tree of N
//       small files, backs it up with a full backup, changes a file and
//       makes an incremental backup, each through `backup_bench` (beside
//       this program) in a process of its own. From those two real archives
//       it makes the backups of a job's year: copies of the incremental, each
//       with a manifest that names the copy before it as its parent and a
//       date a day later (its records copied as they were deflated), and
//       links to the full one where a year has a full backup. Two years'
//       shapes: one full backup and 364 incrementals; a full backup every 30
//       days with incrementals between. Up to 20,000 files, each is also
//       made ten times as long. For each, it times the check for the oldest
//       backup and for the newest (the best of five runs). It also times
//       the reading of the catalogues that F5 and All Jobs make on the GUI
//       thread, for a listed job with a year of backups: the first, none of
//       them listed yet (once), then all listed, then beside an archive
//       whose manifest unpacks to 900 MiB of blank lines before its header
//       ends (the best of three readings each); up to 20,000 files, for ten
//       years too.
//       Then, for the largest N, an incremental backup of the tree (one
//       file changed since the full backup) through backup_bench, beside the
//       full backup alone, beside the year of backups, beside the full
//       backup and a small archive whose manifest unpacks to 900 MiB of one
//       line repeated, beside the full backup and a sparse file of 4 GiB
//       whose end record declares a directory of nearly 4 GiB, and beside
//       the full backup and an archive whose directory holds 2,000,000
//       entries and no manifest: the best time of three runs each, and the
//       peak memory.
//
// Goals: for a year, each check takes at most 1 s; ten years take at most
// 12 times a year's time (10 times, with room for the machine's noise); each
// reading of a year's catalogue at most 0.1 s; an
// incremental beside the year, or beside the archive of 900 MiB, takes at
// most 1.1 times its time and memory beside the full backup alone; beside
// the declared directory of 4 GiB, or the 2,000,000 entries, at most 10 s
// and 64 MiB more. Exits 3
// when a goal is missed, 1 when a step fails. Everything it writes, and
// HOME, XDG_* and TMPDIR, lie in a new folder below --work (default TMPDIR),
// removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/datetime.h>
#include <wx/init.h>
#include <zlib.h>

#include "core/ConfigManager.h"
#include "core/LittleEndian.h"
#include "core/Manager.h"
#include "core/ZipNames.h"
#include "HostileArchives.h"
#include "engine/BackupEngine.h"
#include "engine/DependentBackups.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "platform/ExactFileNames.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kJobTitle = "Bench";
const char* const kManifestName = ".quorvelinfo";
constexpr double kYearGoalSeconds = 1.0;
constexpr double kGrowthGoal = 12.0;
constexpr double kBesideGoal = 1.1;
constexpr int kMostFilesForTenYears = 20000;
constexpr uint64_t kLargeManifestBytes = 900ull * 1024 * 1024;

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

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        Fail("cannot read " + path.string());
    return bytes;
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

// The time a process took and its peak memory.
struct ProcessRun {
    double seconds = 0;
    double peakMiB = 0;
};

// One operation of backup_bench (beside this program) in a process of its
// own, its output left out.
ProcessRun RunBackup(const char* flag, const fs::path& environment, const fs::path& source, const fs::path& backups)
{
    const fs::path program = fs::canonical("/proc/self/exe").parent_path() / "backup_bench";
    const Clock::time_point started = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // Its own lines (each operation's times) would hide the bench's.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet < 0 || ::dup2(quiet, STDOUT_FILENO) < 0)
            std::_Exit(126);
        ::execl(program.c_str(), program.c_str(), flag, environment.c_str(), source.c_str(), backups.c_str(),
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(std::string("backup_bench ") + flag + " failed (build it: ninja -C build backup_bench)");
    ProcessRun run;
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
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

// ---------------------------------------------------------------------------
// Zip records and deflated data, written byte by byte.

uint32_t CrcOf(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const Bytef*>(text.data());
    return static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(text.size())));
}

// Deflates (raw) a stream in pieces: a piece ended by a full flush stands
// on its own, so its bytes may follow any other such piece as they are.
class Deflater {
public:
    Deflater()
    {
        if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            Fail("cannot start zlib");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string Piece(const std::string& text, int flush)
    {
        std::string out(deflateBound(&stream, text.size()) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream, flush) == Z_STREAM_ERROR || stream.avail_in != 0)
            Fail("cannot deflate");
        out.resize(out.size() - stream.avail_out);
        return out;
    }

private:
    z_stream stream{};
};

std::string Inflated(const std::string& deflated, uint64_t size)
{
    std::string out(size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        Fail("cannot start zlib");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END || stream.avail_out != 0)
        Fail("cannot inflate a manifest");
    return out;
}

// A deflated entry's bytes with what they unpack to.
struct DeflatedData {
    std::string bytes;
    uint32_t crc = 0;
    uint64_t size = 0;

    // Appends a piece that stands on its own (Deflater::Piece).
    void Append(const std::string& piece, uint32_t pieceCrc, uint64_t pieceSize)
    {
        bytes += piece;
        crc = static_cast<uint32_t>(crc32_combine(crc, pieceCrc, static_cast<z_off_t>(pieceSize)));
        size += pieceSize;
    }
};

// The local header of a deflated entry `name` whose local header lies at
// `offset`, and its directory record.
struct EntryRecords {
    std::string local;
    std::string central;
};

EntryRecords RecordsOf(const std::string& name, const DeflatedData& data, uint32_t dosDateTime, uint64_t offset)
{
    if (data.bytes.size() >= 0xffffffffu || data.size >= 0xffffffffu || offset >= 0xffffffffu)
        Fail("an archive too large for the bench's plain zip records");
    // What both records hold, from the zip version needed to the length of
    // the extra field.
    std::string common;
    PutLittleEndian(common, 20, 2);
    PutLittleEndian(common, 0x0800, 2);  // UTF-8 names
    PutLittleEndian(common, 8, 2);       // deflated
    PutLittleEndian(common, dosDateTime, 4);
    PutLittleEndian(common, data.crc, 4);
    PutLittleEndian(common, data.bytes.size(), 4);
    PutLittleEndian(common, data.size, 4);
    PutLittleEndian(common, name.size(), 2);
    PutLittleEndian(common, 0, 2);
    EntryRecords records;
    PutLittleEndian(records.local, 0x04034b50, 4);
    records.local += common + name;
    PutLittleEndian(records.central, 0x02014b50, 4);
    PutLittleEndian(records.central, (3 << 8) | 20, 2);  // made on Unix
    records.central += common;
    PutLittleEndian(records.central, 0, 6);  // no comment, disk 0, no internal attributes
    PutLittleEndian(records.central, 0100644u << 16, 4);
    PutLittleEndian(records.central, offset, 4);
    records.central += name;
    return records;
}

// Copies of a model archive whose last entry is its manifest, each with the
// manifest's header written anew (its date and parent); the records after
// the header are deflated once and their bytes follow every copy's header.
class ArchiveCopier {
public:
    explicit ArchiveCopier(const fs::path& model)
    {
        std::vector<ZipDirectoryEntry> entries;
        if (!ReadZipDirectory(model.string(), entries) || entries.empty() || entries.back().name != kManifestName)
            Fail("the model " + model.string() + " does not end with its manifest");
        const std::string bytes = ReadWhole(model);
        const ZipDirectoryEntry& manifest = entries.back();
        const uint64_t directoryStart = ReadLittleEndian(bytes, bytes.size() - 22 + 16, 4);
        if (entries.size() >= 0xffff || ReadLittleEndian(bytes, bytes.size() - 22, 4) != 0x06054b50 ||
            directoryStart >= bytes.size())
            Fail("the model " + model.string() + " is no plain small archive");
        prefix = bytes.substr(0, manifest.localHeader);
        otherEntries = entries.size() - 1;
        for (size_t at = directoryStart, i = 0; i < otherEntries; ++i) {
            const size_t length =
                46 + ReadLittleEndian(bytes, at + 28, 2) + ReadLittleEndian(bytes, at + 30, 2) + ReadLittleEndian(bytes, at + 32, 2);
            otherRecords += bytes.substr(at, length);
            at += length;
        }
        dosDateTime = manifest.dosDateTime;
        const size_t dataAt = manifest.localHeader + 30 + ReadLittleEndian(bytes, manifest.localHeader + 26, 2) +
                              ReadLittleEndian(bytes, manifest.localHeader + 28, 2);
        const std::string text = Inflated(bytes.substr(dataAt, manifest.compressedSize), manifest.size);
        const size_t headerEnd = text.find('\n', text.find("<AssociatedParentBackup")) + 1;
        if (headerEnd == 0)
            Fail("the model's manifest records no parent");
        header = text.substr(0, headerEnd);
        const std::string records = text.substr(headerEnd);
        Deflater deflater;
        recordsDeflated = deflater.Piece(records, Z_FINISH);
        recordsCrc = CrcOf(records);
        recordsSize = records.size();
    }

    // The job's source as the manifest records it.
    std::string Source() const
    {
        const std::string opening = "<JobSource Source=\"";
        const size_t start = header.find(opening);
        if (start == std::string::npos)
            Fail("the model's manifest records no source");
        const size_t from = start + opening.size();
        return header.substr(from, header.find('"', from) - from);
    }

    void Copy(const fs::path& copy, const wxDateTime& created, const std::string& parent) const
    {
        std::string head = WithAttribute(header, "Date", created.FormatISOCombined('T').ToStdString());
        head = WithAttribute(head, "ParentBackup", parent);
        DeflatedData manifest;
        Deflater deflater;
        manifest.Append(deflater.Piece(head, Z_FULL_FLUSH), CrcOf(head), head.size());
        manifest.Append(recordsDeflated, recordsCrc, recordsSize);
        const EntryRecords records = RecordsOf(kManifestName, manifest, dosDateTime, prefix.size());
        const uint64_t directoryStart = prefix.size() + records.local.size() + manifest.bytes.size();
        std::ofstream out(copy, std::ios::binary);
        out << prefix << records.local << manifest.bytes << otherRecords << records.central
            << hostile_archives::EndRecord(otherEntries + 1, otherRecords.size() + records.central.size(),
                                           directoryStart);
        if (!out.flush())
            Fail("cannot write " + copy.string());
    }

private:
    std::string prefix;        // the model's bytes before the manifest's local header
    std::string otherRecords;  // the directory records of the other entries
    uint64_t otherEntries = 0;
    uint32_t dosDateTime = 0;
    std::string header;  // the manifest up to its records
    std::string recordsDeflated;
    uint32_t recordsCrc = 0;
    uint64_t recordsSize = 0;
};

// The header of a manifest that records the job's source and an old date.
std::string OldHeader(const std::string& source)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"" + std::string(kJobTitle) +
           "\"/>\n  <JobSource Source=\"" + source +
           "\"/>\n  <JobType Type=\"Incremental\"/>\n  <DateTime>\n    <JobCreationDate "
           "Date=\"2019-01-01T03:00:00\"/>\n  </DateTime>\n  <AssociatedParentBackup "
           "ParentBackup=\"/nowhere/parent.zip\"/>\n";
}

const std::string kRecordLine = "  <File name=\"folder0/file0.txt\" checksum=\"352441c2\"/>\n";

// A small archive whose manifest is `header`, then unpacks to 900 MiB of
// `line` repeated: a block of lines is deflated once and its bytes
// repeated.
void WriteLargeManifestArchive(const fs::path& archive, const std::string& header, const std::string& line)
{
    std::string block;
    while (block.size() + line.size() <= 1024 * 1024)
        block += line;
    Deflater deflater;
    DeflatedData manifest;
    manifest.Append(deflater.Piece(header, Z_FULL_FLUSH), CrcOf(header), header.size());
    const std::string deflatedBlock = deflater.Piece(block, Z_FULL_FLUSH);
    const uint32_t blockCrc = CrcOf(block);
    while (manifest.size < kLargeManifestBytes)
        manifest.Append(deflatedBlock, blockCrc, block.size());
    const std::string end = "</BackupInfo>\n";
    manifest.Append(deflater.Piece(end, Z_FINISH), CrcOf(end), end.size());
    const EntryRecords records = RecordsOf(kManifestName, manifest, 0, 0);
    std::ofstream out(archive, std::ios::binary);
    out << records.local << manifest.bytes << records.central
        << hostile_archives::EndRecord(1, records.central.size(), records.local.size() + manifest.bytes.size());
    if (!out.flush())
        Fail("cannot write " + archive.string());
}

// ---------------------------------------------------------------------------
// The check of later backups.

// The two real archives of a job of `files` files and the tree they hold.
struct Models {
    int files = 0;
    fs::path source;
    fs::path full;
    fs::path incremental;
};

Models MakeModels(int files)
{
    Models models;
    models.files = files;
    const fs::path folder = WorkFolder() / ("files" + std::to_string(files));
    models.source = folder / "source";
    const fs::path backups = folder / "backups";
    WriteTree(models.source, files);
    fs::create_directories(backups);
    const ProcessRun full = RunBackup("--backup", folder / "env", models.source, backups);
    WriteText(models.source / "folder0" / "file0.txt", "changed\n");
    const ProcessRun incremental = RunBackup("--incremental", folder / "env", models.source, backups);
    models.full = ArchiveNamed(backups, "_f");
    models.incremental = ArchiveNamed(backups, "_i");
    std::printf("%d files a backup (made: full backup %.1f s, incremental %.1f s, %.1f MB)\n", files, full.seconds,
                incremental.seconds, static_cast<double>(fs::file_size(models.incremental)) / 1e6);
    std::fflush(stdout);
    return models;
}

// A job's backups, one a day: a full backup on the days where `isFull` says
// so, else an incremental one on the day before. Returns the job, its
// catalogue filled.
Job MakeYears(const fs::path& folder, const Models& models, const ArchiveCopier& incremental, int days,
              bool (*isFull)(int day), const std::string& title = kJobTitle)
{
    Job job;
    job.SetTitle(title);
    job.SetDestination(folder.string());
    const fs::path backups = job.GetBackupFolder().ToStdString();
    fs::create_directories(backups);
    const wxDateTime first(1, wxDateTime::Jan, 2020, 3, 0, 0);
    std::string previous;
    for (int day = 0; day < days; ++day) {
        const wxDateTime created = first + wxDateSpan::Days(day);
        const bool fullDay = day == 0 || isFull(day);
        const fs::path archive = backups / (std::string(fullDay ? "_f" : "_i") + title + "_" +
                                            created.Format("%Y%m%d%H%M%S").ToStdString() + ".zip");
        // A full backup records no parent, and the check reads no date from
        // it: each is the model itself, under a name of its own.
        if (fullDay)
            fs::create_hard_link(models.full, archive);
        else
            incremental.Copy(archive, created, previous);
        job.AddBackup(created, archive.string(), fullDay ? "Full" : "Incremental");
        previous = archive.string();
    }
    return job;
}

// The best time of `rounds` runs of `work`: other work on the machine only
// adds.
double BestSeconds(int rounds, const std::function<void()>& work)
{
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point started = Clock::now();
        work();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        best = round == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// The best time of five checks.
double SecondsOfCheck(const Job& job, const wxString& archive, size_t& unrestorable)
{
    return BestSeconds(5, [&] { unrestorable = EffectsOfDeleting(job, archive).unrestorable.size(); });
}

struct Shape {
    const char* name;
    bool (*isFull)(int day);
};

const Shape kShapes[] = {
    {"one full, then incrementals", [](int) { return false; }},
    {"a full every 30 days", [](int day) { return day % 30 == 0; }},
};

// The times of the checks for the oldest and the newest backup of the shape
// over `days`; the longer of the two.
double TimeShape(const Shape& shape, const Models& models, const ArchiveCopier& incremental, int days)
{
    const fs::path folder = WorkFolder() / "years" / (std::string(shape.name) + std::to_string(days));
    const Job job = MakeYears(folder, models, incremental, days, shape.isFull);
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

// The checks over the job's years; false when a goal was missed.
bool CheckYears(const Models& models, const ArchiveCopier& incremental)
{
    std::printf("The check of later backups that need a deleted one, %d files a backup:\n", models.files);
    bool met = true;
    for (const Shape& shape : kShapes) {
        const double year = TimeShape(shape, models, incremental, 365);
        const bool tenYearsToo = models.files <= kMostFilesForTenYears;
        const double tenYears = tenYearsToo ? TimeShape(shape, models, incremental, 3650) : 0;
        const bool yearMet = year <= kYearGoalSeconds;
        const bool growthMet = tenYears <= kGrowthGoal * year;
        std::printf("  goal: a year within %.1f s: %s", kYearGoalSeconds, yearMet ? "met" : "MISSED");
        if (tenYearsToo)
            std::printf("; ten years within %.0fx a year (%.1fx): %s", kGrowthGoal, tenYears / year,
                        growthMet ? "met" : "MISSED");
        std::printf("\n");
        met = met && yearMet && growthMet;
    }
    return met;
}

// ---------------------------------------------------------------------------
// The reading of the catalogue.

// The best time of three readings of the listed jobs' catalogues, as F5 and
// All Jobs make them on the GUI thread (BackupEngine::LoadBackupCatalogue).
double SecondsOfCatalogueRead()
{
    return BestSeconds(3, [] { BackupEngine::LoadBackupCatalogue(); });
}

// The catalogue read of a listed job with `days` daily backups: none of
// them in the job's catalogue yet (a new data folder: each archive's header
// is read, and the catalogue written), all of them, and all of them beside
// an archive that is no backup (its manifest unpacks to 900 MiB of blank
// lines before its header ends: read again, in part, at each reading).
// False when, for a year, one took longer than a tenth of a second.
bool CheckCatalogueRead(const Models& models, const ArchiveCopier& incremental, int days)
{
    constexpr double kGoalSeconds = 0.1;
    // A job of its own, whose catalogue holds nothing yet.
    const std::string title = "Catalogue " + std::to_string(models.files) + " " + std::to_string(days);
    const fs::path folder = WorkFolder() / title;
    const Job job = MakeYears(folder, models, incremental, days, kShapes[0].isFull, title);
    JobManager* jobs = Manager::Instance()->GetJobManager();
    if (!jobs->AddToJobsList(job))
        Fail("cannot list the job");
    const double unlisted = BestSeconds(1, [] { BackupEngine::LoadBackupCatalogue(); });
    const double listed = SecondsOfCatalogueRead();
    WriteLargeManifestArchive(fs::path(job.GetBackupFolder().ToStdString()) / ("_i" + title + "_20190101030000.zip"),
                              "<BackupInfo>\n  <JobType Type=\"Incremental\"/>\n", "    \n");
    const double besideDamaged = SecondsOfCatalogueRead();
    jobs->DeleteJob(-1, job);
    std::error_code error;
    fs::remove_all(folder, error);
    const bool met = days > 365 || std::max({unlisted, listed, besideDamaged}) <= kGoalSeconds;
    std::printf("  %5d backups: none listed %.3f s, all listed %.3f s, beside an archive that is no backup %.3f s",
                days, unlisted, listed, besideDamaged);
    if (days <= 365)
        std::printf("; goal: within %.1f s: %s", kGoalSeconds, met ? "met" : "MISSED");
    std::printf("\n");
    return met;
}

// ---------------------------------------------------------------------------
// An incremental backup beside the job's other backups.

// A destination whose job's backup folder holds the model's full backup.
fs::path DestinationWithFull(const std::string& name, const Models& models)
{
    const fs::path destination = WorkFolder() / "beside" / name;
    Job job;
    job.SetTitle(kJobTitle);
    job.SetDestination(destination.string());
    const fs::path backups = job.GetBackupFolder().ToStdString();
    fs::create_directories(backups);
    fs::create_hard_link(models.full, backups / models.full.filename());
    return destination;
}

std::set<fs::path> FilesBelow(const fs::path& folder)
{
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.insert(entry.path());
    return files;
}

// An incremental backup of the model's tree into `destination`, in a new
// environment each time, the archive it made removed after it.
ProcessRun IncrementalInto(const fs::path& destination, const Models& models, int round)
{
    const std::set<fs::path> before = FilesBelow(destination);
    const fs::path environment = WorkFolder() / "beside" / ("env" + std::to_string(round));
    const ProcessRun run = RunBackup("--incremental", environment, models.source, destination);
    for (const fs::path& file : FilesBelow(destination)) {
        if (!before.count(file))
            fs::remove(file);
    }
    std::error_code error;
    fs::remove_all(environment, error);
    return run;
}

// The job's backup folder in `destination`.
fs::path BackupFolderIn(const fs::path& destination)
{
    Job job;
    job.SetTitle(kJobTitle);
    job.SetDestination(destination.string());
    return job.GetBackupFolder().ToStdString();
}

// The incremental beside the full backup alone, beside a year of backups,
// beside a manifest of 900 MiB, beside a declared directory of 4 GiB and
// beside 2,000,000 entries; false when a goal was missed.
bool CheckIncrementalBeside(const Models& models)
{
    constexpr double kMostSecondsMore = 10;
    constexpr double kMostMiBMore = 64;
    struct Place {
        const char* name;
        fs::path destination;
        bool absoluteGoal;  // at most kMostSecondsMore and kMostMiBMore more, not kBesideGoal times
        ProcessRun best;
    };
    std::vector<Place> places = {
        {"beside the full backup alone", DestinationWithFull("alone", models), false, {}},
        {"beside a year of backups", WorkFolder() / "beside" / "year", false, {}},
        {"beside a manifest of 900 MiB", DestinationWithFull("large", models), false, {}},
        {"beside a 4 GiB directory declared", DestinationWithFull("declared", models), true, {}},
        {"beside 2,000,000 entries", DestinationWithFull("many", models), true, {}}};
    const ArchiveCopier incremental(models.incremental);
    MakeYears(places[1].destination, models, incremental, 365, kShapes[0].isFull);
    WriteLargeManifestArchive(BackupFolderIn(places[2].destination) / "_iBench_20190101030000.zip",
                              OldHeader(incremental.Source()), kRecordLine);
    for (const auto& [place, write] : {std::pair{3, &WriteDeclaredDirectoryArchive}, {4, &WriteManyEntriesArchive}}) {
        const fs::path archive = BackupFolderIn(places[place].destination) / "_fBench_2026-01-01-00-00-00.zip";
        if (!write(archive))
            Fail("cannot write " + archive.string());
    }
    int round = 0;
    for (int pass = 0; pass < 3; ++pass) {
        for (Place& place : places) {
            const ProcessRun run = IncrementalInto(place.destination, models, ++round);
            place.best.seconds = pass == 0 ? run.seconds : std::min(place.best.seconds, run.seconds);
            place.best.peakMiB = std::max(place.best.peakMiB, run.peakMiB);
        }
    }
    std::printf("An incremental backup of %d files (best of three, peak memory):\n", models.files);
    bool met = true;
    const ProcessRun& alone = places[0].best;
    for (const Place& place : places) {
        const double time = place.best.seconds / alone.seconds;
        const double memory = place.best.peakMiB / alone.peakMiB;
        const double secondsMore = place.best.seconds - alone.seconds;
        const double mibMore = place.best.peakMiB - alone.peakMiB;
        const bool placeMet = place.absoluteGoal ? secondsMore <= kMostSecondsMore && mibMore <= kMostMiBMore
                                                 : time <= kBesideGoal && memory <= kBesideGoal;
        std::printf("  %-34s %7.2f s (%.2fx, %+.2f s), %7.1f MiB (%.2fx, %+.1f MiB)%s\n", place.name,
                    place.best.seconds, time, secondsMore, place.best.peakMiB, memory, mibMore,
                    placeMet ? "" : ": goal MISSED");
        met = met && placeMet;
    }
    std::printf("  goal: within %.1fx the time and memory beside the full backup alone; beside the declared "
                "directory and the many entries, at most %.0f s and %.0f MiB more: %s\n",
                kBesideGoal, kMostSecondsMore, kMostMiBMore, met ? "met" : "MISSED");
    return met;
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
    std::vector<int> sizes;
    fs::path work = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--files" && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            sizes.push_back(std::atoi(argv[++i]));
        else if (option == "--work" && i + 1 < argc)
            work = argv[++i];
        else
            Fail("usage: dependents_bench [--files N]... [--work FOLDER]");
    }
    if (sizes.empty())
        sizes = {2000, 20000, 200000};
    std::string pattern = (work / "dependents-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        Fail("cannot make a folder in " + work.string());
    WorkFolder() = pattern;
    std::atexit(RemoveWorkFolder);

    PointEnvironmentInto(WorkFolder() / "env");
    wxInitializer wx;
    if (!wx.IsOk())
        Fail("cannot start wxWidgets");
    platform::InstallExactFileNames();
    Manager::Instance()->GetConfigManager()->LoadDefaults();

    bool met = true;
    Models largest;
    for (const int files : sizes) {
        const Models models = MakeModels(files);
        const ArchiveCopier incremental(models.incremental);
        met = CheckYears(models, incremental) && met;
        std::printf("The catalogue read on F5 and All Jobs (on the GUI thread):\n");
        met = CheckCatalogueRead(models, incremental, 365) && met;
        if (files <= kMostFilesForTenYears)
            CheckCatalogueRead(models, incremental, 3650);
        if (files >= largest.files)
            largest = models;
    }
    met = CheckIncrementalBeside(largest) && met;
    return met ? 0 : 3;
}
