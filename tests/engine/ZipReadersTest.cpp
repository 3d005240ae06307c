// The archives of every backup kind, large files among their entries, and
// an archive of times before 1970 and after 2038, read in the common zip
// tools without a warning; and archives whose local
// headers have the form earlier versions wrote (a zip64 field holding no
// sizes beside real 32-bit sizes) still restore.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <wx/filename.h>

#include "core/LittleEndian.h"
#include "core/ZipNames.h"
#include "ChangesFixture.h"

namespace {

using quorvel::test::ShellQuoted;

using namespace quorvel::test::changes;

constexpr size_t kMiB = size_t(1) << 20;

void PutLittle(std::string& bytes, size_t at, uint64_t value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Rewrites every local header that has a zip64 field into the form earlier
// versions wrote: the entry's sizes (from the central directory) in the
// 32-bit fields, the zip64 field's sizes left at 0. The archive must be
// below 4 GiB, with fewer than 65,535 entries. The number of headers
// rewritten.
int WriteLocalHeadersAsEarlierVersions(const wxString& archive)
{
    std::string bytes = ReadBytes(archive);
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos)
        return 0;
    const uint64_t entries = ReadLittleEndian(bytes, end + 10, 2);
    size_t central = static_cast<size_t>(ReadLittleEndian(bytes, end + 16, 4));
    int rewritten = 0;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t compressed = ReadLittleEndian(bytes, central + 20, 4);
        const uint64_t size = ReadLittleEndian(bytes, central + 24, 4);
        const size_t local = static_cast<size_t>(ReadLittleEndian(bytes, central + 42, 4));
        const size_t nameLength = static_cast<size_t>(ReadLittleEndian(bytes, local + 26, 2));
        const size_t extraLength = static_cast<size_t>(ReadLittleEndian(bytes, local + 28, 2));
        for (size_t field = local + 30 + nameLength; field + 4 <= local + 30 + nameLength + extraLength;) {
            const size_t length = static_cast<size_t>(ReadLittleEndian(bytes, field + 2, 2));
            if (ReadLittleEndian(bytes, field, 2) == 0x0001 && length == 16) {
                PutLittle(bytes, local + 18, compressed, 4);
                PutLittle(bytes, local + 22, size, 4);
                PutLittle(bytes, field + 4, 0, 8);
                PutLittle(bytes, field + 12, 0, 8);
                ++rewritten;
            }
            field += 4 + length;
        }
        central += 46 + static_cast<size_t>(ReadLittleEndian(bytes, central + 28, 2) + ReadLittleEndian(bytes, central + 30, 2) +
                                            ReadLittleEndian(bytes, central + 32, 2));
    }
    WriteBytes(archive, bytes);
    return rewritten;
}

// What a tool said of an archive: its exit status and everything it wrote.
struct ToolReport {
    int status = -1;
    std::string output;
};

class ZipReadersTest : public ChangesFixture {
protected:
    ToolReport RunTool(const std::string& tool, const std::string& command)
    {
        if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
            ADD_FAILURE() << tool << " is not installed (scripts/install-deps installs it)";
            return ToolReport();
        }
        const wxString out = PathOf(wxString::Format("tool-%d.txt", ++toolRuns));
        ToolReport report;
        report.status = std::system((command + " > " + ShellQuoted(out) + " 2>&1").c_str());
        report.output = ReadBytes(out);
        return report;
    }

    // Each of the four readers tests the archive whole.
    std::vector<std::pair<std::string, ToolReport>> ReadersOn(const wxString& archive)
    {
        const wxString script = PathOf("read.py");
        WriteBytes(script,
                   "import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                   "    bad = z.testzip()\n"
                   "    for i in z.infolist():\n"
                   "        with z.open(i) as f:\n"
                   "            while f.read(1 << 20): pass\n"
                   "sys.exit('damaged: %s' % bad if bad else 0)\n");
        return {
            {"unzip -t", RunTool("unzip", "unzip -t " + ShellQuoted(archive))},
            {"7z t", RunTool("7z", "7z t " + ShellQuoted(archive))},
            {"python3 zipfile", RunTool("python3", "python3 -W error " + ShellQuoted(script) + " " + ShellQuoted(archive))},
            {"bsdtar", RunTool("bsdtar", "bsdtar -xOf " + ShellQuoted(archive) + " > /dev/null")},
        };
    }

    // A full backup of a few large files and small ones, a differential
    // that adds a large file and changes another, an incremental that adds
    // one more: the archives and the trees they restore, in that order. In
    // each archive a large file is the first entry (no folder comes first).
    std::vector<ChainEntry> MakeChain(const Job& job)
    {
        const wxString src = job.GetSource();
        WriteBytes(src + "a-large-1.bin", Pattern(3 * kMiB, 1));
        WriteBytes(src + "large-2.bin", Pattern(kMiB, 2));
        WriteBytes(src + "small.txt", "small");
        WriteBytes(src + "empty.txt", "");
        std::vector<ChainEntry> chain;
        const auto backUp = [&](int type) {
            chain.push_back({type, BackUp(job, type), TreeOf(src), {}});
            EXPECT_FALSE(chain.back().archive.empty());
        };
        backUp(BackupTypeFull);
        WriteBytes(src + "added-large.bin", Pattern(2 * kMiB, 3));
        std::string changed = Pattern(3 * kMiB, 1);
        changed.replace(kMiB, 4096, Pattern(4096, 4));
        WriteBytes(src + "a-large-1.bin", changed);
        WriteBytes(src + "small.txt", "changed");
        backUp(BackupTypeDifferential);
        WriteBytes(src + "added-later.bin", Pattern(kMiB + 1, 5));
        backUp(BackupTypeIncremental);
        return chain;
    }

    int toolRuns = 0;
};

}  // namespace

TEST_F(ZipReadersTest, EveryBackupKindsArchiveReadsInTheCommonToolsWithoutAWarning)
{
    Job job = ListedJob("Readers", ComparisonCrc32Checksum);
    for (const ChainEntry& entry : MakeChain(job)) {
        SCOPED_TRACE(entry.archive.utf8_string());
        for (const auto& [reader, report] : ReadersOn(entry.archive)) {
            SCOPED_TRACE(reader);
            EXPECT_EQ(report.status, 0) << report.output;
            for (const char* warning : {"warning", "Warning", "WARNING", "Headers Error", "error:"})
                EXPECT_EQ(report.output.find(warning), std::string::npos) << report.output;
        }
    }
}

TEST_F(ZipReadersTest, ArchivesWithTheLocalHeadersOfEarlierVersionsStillRestore)
{
    Job job = ListedJob("Earlier", ComparisonCrc32Checksum);
    const std::vector<ChainEntry> chain = MakeChain(job);
    for (const ChainEntry& entry : chain) {
        SCOPED_TRACE(entry.archive.utf8_string());
        EXPECT_GT(WriteLocalHeadersAsEarlierVersions(entry.archive), 0);
    }
    // The rewritten headers are the ones the tools found fault with.
    for (const ChainEntry& entry : chain) {
        const ToolReport sevenZip = RunTool("7z", "7z t " + ShellQuoted(entry.archive));
        EXPECT_NE(sevenZip.output.find("Headers Error"), std::string::npos) << sevenZip.output;
    }

    for (const ChainEntry& entry : chain) {
        SCOPED_TRACE(entry.archive.utf8_string());
        ExpectSameTree(Restored(Restore(job, entry.type, entry.archive)), entry.expected);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
    }
}

// Files and folders dated before 1970 and after 2038: 7-Zip gives each its
// time to the second; unzip and bsdtar, which take only an extended time
// stamp's 32 bits, give the times from 1970 to 2038 to the second, and the
// others the entry's DOS date and time (within a day: each tool reads it
// its own way), never another time.
TEST_F(ZipReadersTest, FarTimesReadInTheCommonToolsWithoutAWarningAnd7ZipGivesThemBack)
{
    Job job = ListedJob("FarTimes", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    const std::vector<int64_t> times = {INT32_MIN, -1, 0, 1, 299678401, INT32_MAX, int64_t(INT32_MAX) + 1,
                                        2208988801, 7258118401};
    std::map<std::string, int64_t> dated;
    for (size_t i = 0; i < times.size(); ++i) {
        const std::string file = "f" + std::to_string(i) + ".txt";
        const std::string folder = "d" + std::to_string(i);
        WriteBytes(src + file, "file " + std::to_string(i));
        ASSERT_TRUE(wxMkdir(src + folder, 0755));
        for (const std::string& name : {file, folder}) {
            const timespec stamp[2] = {{static_cast<time_t>(times[i]), 0}, {static_cast<time_t>(times[i]), 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, wxString(src + name).fn_str(), stamp, 0), 0) << name;
            dated[name] = times[i];
        }
    }
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    for (const auto& [reader, report] : ReadersOn(full)) {
        SCOPED_TRACE(reader);
        EXPECT_EQ(report.status, 0) << report.output;
        for (const char* warning : {"warning", "Warning", "WARNING", "Headers Error", "error:"})
            EXPECT_EQ(report.output.find(warning), std::string::npos) << report.output;
    }

    std::vector<ZipDirectoryEntry> directory;
    ASSERT_TRUE(ReadZipDirectory(full, directory));
    std::map<std::string, int64_t> dosTimes;
    for (ZipDirectoryEntry entry : directory) {
        entry.hasUnixTime = false;
        entry.hasNtfsTime = false;
        dosTimes[entry.name.substr(0, entry.name.find_last_not_of('/') + 1)] = StampOfEntry(entry).modified;
    }
    struct Tool {
        std::string name;
        std::string extract;  // followed by the folder to unpack into
        bool givesEveryTime;
    };
    const std::vector<Tool> tools = {
        {"7z", "7z x -y " + ShellQuoted(full) + " -o", true},
        {"unzip", "unzip -qq " + ShellQuoted(full) + " -d ", false},
        {"bsdtar", "bsdtar -xpf " + ShellQuoted(full) + " -C ", false},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        const wxString out = PathOf("unpacked-" + tool.name + "/");
        ASSERT_TRUE(wxFileName::Mkdir(out, 0700, wxPATH_MKDIR_FULL));
        const ToolReport report = RunTool(tool.name, tool.extract + ShellQuoted(out));
        ASSERT_EQ(report.status, 0) << report.output;
        for (const auto& [name, time] : dated) {
            SCOPED_TRACE(name);
            struct stat status {};
            ASSERT_EQ(::lstat(wxString(out + name).fn_str(), &status), 0);
            const int64_t got = status.st_mtim.tv_sec;
            if (tool.givesEveryTime || (time >= 0 && time <= INT32_MAX)) {
                EXPECT_EQ(got, time);
            } else if (got != time) {
                EXPECT_LE(std::abs(got - dosTimes.at(name)), 86400) << got;
            }
        }
    }
}
