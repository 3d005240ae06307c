// Unpacking on several threads: what became of each entry comes in archive
// order, whatever thread finished first; a damaged entry among many spoils
// only itself; entries whose names meet keep the outcome of unpacking in
// archive order; a cancel part-way leaves no partial file.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/wfstream.h>
#include <zlib.h>

#include "core/ExtractZip.h"
#include "engine/ParallelExtract.h"
#include "engine/ZipContainer.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"
#include "support/ZipBuilder.h"

namespace {

// Test fixture for the threaded unpacking tests. It builds archives with the program's own writer,
// spoils one entry's bytes on disk and lists the files an extraction left behind; PathOf puts
// every path inside the fixture's folder.
class ParallelExtractThreads : public quorvel::test::TempDirTest {
protected:
    // One entry to write: its name in the archive and its plain data; `stored` keeps the data
    // uncompressed instead of passing it through RawDeflate.
    struct Entry {
        std::string name;
        std::string data;
        bool stored = false;
    };

    // Writes `entries` through the program's own archive writer, deflated
    // unless stored.
    wxString WriteArchive(const wxString& name, const std::vector<Entry>& entries)
    {
        const wxString path = PathOf(name);
        wxFFileOutputStream file(path);
        ZipContainer zip(file);
        for (const Entry& entry : entries) {
            // EXPECT rather than ASSERT throughout, because gtest's ASSERT macros can only be used
            // in functions returning void, and this one returns the path.
            EXPECT_TRUE(zip.BeginEntry(entry.name, platform::FileStamp(), 6, entry.stored));
            // The writer receives bytes already compressed, while EndEntry gets the plain size and
            // CRC, so a reader can find damage only after inflating and checking them.
            EXPECT_TRUE(zip.Write(entry.stored ? entry.data : RawDeflate(entry.data)));
            // CRC-32 of the plain data, started from 0 as zip requires, whatever form the entry is
            // stored in.
            const uint32_t crc = static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
            EXPECT_TRUE(zip.EndEntry(entry.data.size(), crc));
        }
        EXPECT_TRUE(zip.Close());
        return path;
    }

    static std::string RawDeflate(const std::string& data)
    {
        z_stream stream{};
        // Negative window bits give a raw deflate stream with no zlib header or trailer, the form
        // a zip entry holds.
        deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound is large enough that the single Z_FINISH call below completes the stream;
        // total_out then trims the buffer to what was produced.
        std::string out(deflateBound(&stream, data.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

    // Changes a byte in the middle of the data of entry `index`.
    void DamageEntry(const wxString& archive, size_t index)
    {
        std::vector<ZipDirectoryEntry> directory;
        // The central directory gives each entry's local header offset and compressed size; ASSERT
        // is allowed here since the method returns void.
        ASSERT_TRUE(ReadZipDirectory(archive, directory));
        std::string bytes = quorvel::test::ReadBytes(archive);
        const ZipDirectoryEntry& entry = directory.at(index);
        // A local header is 30 fixed bytes; the name length sits little-endian at offset 26 and
        // the extra field length at 28, and the entry data follows both.
        const size_t nameLength = static_cast<unsigned char>(bytes[entry.localHeader + 26]) |
                                  static_cast<unsigned char>(bytes[entry.localHeader + 27]) << 8;
        const size_t extraLength = static_cast<unsigned char>(bytes[entry.localHeader + 28]) |
                                   static_cast<unsigned char>(bytes[entry.localHeader + 29]) << 8;
        // XOR-ing one byte in the middle of the data makes the CRC check fail for stored and
        // deflated entries alike; with a 12-byte name, no extra field and 400 compressed bytes,
        // the byte at header + 30 + 12 + 200 changes.
        bytes[entry.localHeader + 30 + nameLength + extraLength + entry.compressedSize / 2] ^= 0x5a;
        quorvel::test::WriteBytes(archive, bytes);
    }

    static std::vector<wxString> FilesBelow(const wxString& folder)
    {
        wxArrayString files;
        // wxDIR_DIRS makes the listing recurse into subfolders, but only files are returned, so
        // empty folders are not counted.
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        return std::vector<wxString>(files.begin(), files.end());
    }
};

// Text that deflates, different for every index; some entries span several
// of the chunks an entry is unpacked in.
std::string Content(size_t index)
{
    // Every 97th index, index 0 included, gets a long text of 700 KiB plus the index; the others
    // get 1 to 5000 bytes, e.g. index 3 gives 1 + 111 = 112 bytes.
    const size_t length = index % 97 == 0 ? 700 * 1024 + index : 1 + index * 37 % 5000;
    std::string text;
    while (text.size() < length)
        text += "line " + std::to_string(text.size() * 31 + index) + " of entry " + std::to_string(index) + "\n";
    text.resize(length);
    return text;
}

// What one callback of the extraction was given, in the order the callbacks came.
struct Reported {
    size_t index;
    wxString name;
    ZipEntryOutcome outcome;
};

}  // namespace

TEST_F(ParallelExtractThreads, ManyEntriesAreReportedInArchiveOrderAndADamagedOneSpoilsOnlyItself)
{
    constexpr size_t kCount = 1500;
    // Entry 777 is a short one (777 % 97 is 1, so 3750 bytes) and deflated (777 % 11 is 7).
    constexpr size_t kDamaged = 777;
    // Threads take runs of entries of one folder: entries whose folders
    // change at every entry, and long runs of one folder.
    const struct {
        const char* what;
        std::string (*name)(size_t index);
    } layouts[] = {
        {"folders taken in turn",
         [](size_t i) {
             // Consecutive entries always differ in folder: entry 777 becomes d10/e2/f777.txt.
             return "d" + std::to_string(i % 13) + "/e" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt";
         }},
        {"folders one after the other",
         [](size_t i) { return "d" + std::to_string(i / 300) + "/e" + std::to_string(i / 150) + "/f" + std::to_string(i); }},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        std::vector<Entry> entries;
        for (size_t i = 0; i < kCount; ++i)
            entries.push_back({layout.name(i), Content(i), i % 11 == 0});
        const wxString archive = WriteArchive(wxString(layout.what) + ".zip", entries);
        DamageEntry(archive, kDamaged);
        // A destination folder per layout, so the two rounds never see each other's files.
        const wxString destination = PathOf(wxString(layout.what) + "/");
        // What stood at the damaged entry's name is kept.
        quorvel::test::WriteBytes(destination + entries[kDamaged].name, "older version");

        ZipArchive zip(archive);
        ASSERT_TRUE(zip.IsOk());
        std::vector<Reported> reported;
        // The callback appends in the order it is called, so the checks below compare call order
        // with archive index.
        const ZipExtraction extraction = ExtractZipArchive(
            zip, destination, [&](size_t index, const StoredZipName& name, const ZipEntryResult& result) {
                reported.push_back({index, name.name, result.outcome});
            });

        ASSERT_EQ(reported.size(), kCount);
        for (size_t i = 0; i < kCount; ++i) {
            SCOPED_TRACE(entries[i].name);
            EXPECT_EQ(reported[i].index, i);
            EXPECT_EQ(reported[i].name, wxString::FromUTF8(entries[i].name));
            EXPECT_EQ(reported[i].outcome, i == kDamaged ? ZipEntryOutcome::Damaged : ZipEntryOutcome::Written);
            EXPECT_EQ(quorvel::test::ReadBytes(destination + wxString::FromUTF8(entries[i].name)),
                      i == kDamaged ? "older version" : entries[i].data);
        }
        EXPECT_EQ(extraction.damaged, std::vector<wxString>{wxString::FromUTF8(entries[kDamaged].name)});
        // Every entry but the damaged one counts as written.
        EXPECT_EQ(extraction.filesWritten, static_cast<int>(kCount - 1));
        EXPECT_TRUE(extraction.refused.empty());
        EXPECT_TRUE(extraction.notWritten.empty());
        // 1499 written files plus the kept older version make exactly kCount; a temporary file
        // left by the damaged entry would add one.
        EXPECT_EQ(FilesBelow(destination).size(), kCount) << "no partial file is left";
    }
}

TEST_F(ParallelExtractThreads, EntriesWhoseNamesMeetKeepTheOutcomeOfArchiveOrder)
{
    // Many small pairs, so that racing workers would soon reverse one.
    std::vector<Entry> entries;
    std::vector<ZipEntryOutcome> expected;
    // 150 groups of six entries, 900 in all, with one expected outcome per entry.
    for (size_t k = 0; k < 150; ++k) {
        const std::string n = std::to_string(k);
        // One name twice: the later data win.
        entries.push_back({"same" + n, "first " + n});
        entries.push_back({"same" + n, "second " + n});
        // A file, then an entry below it: no folder can be made there.
        entries.push_back({"file" + n, "a file " + n});
        entries.push_back({"file" + n + "/inner", "below a file"});
        // A folder, then a file of its name: the folder stays.
        entries.push_back({"folder" + n + "/", ""});
        entries.push_back({"folder" + n, "a file where a folder is"});
        expected.insert(expected.end(), {ZipEntryOutcome::Written, ZipEntryOutcome::Written, ZipEntryOutcome::Written,
                                         ZipEntryOutcome::NotWritten, ZipEntryOutcome::Written,
                                         ZipEntryOutcome::NotWritten});
    }
    const wxString destination = PathOf("out/");
    ZipArchive zip(WriteArchive("meeting.zip", entries));
    std::vector<ZipEntryOutcome> outcomes;
    // Only the outcomes are compared; the returned summary is not looked at.
    ExtractZipArchive(zip, destination,
                      [&](size_t, const StoredZipName&, const ZipEntryResult& result) {
                          outcomes.push_back(result.outcome);
                      });

    ASSERT_EQ(outcomes, expected);
    for (size_t k = 0; k < 150; ++k) {
        const wxString n = wxString::Format("%zu", k);
        EXPECT_EQ(quorvel::test::ReadBytes(destination + "same" + n), "second " + n.utf8_string());
        EXPECT_EQ(quorvel::test::ReadBytes(destination + "file" + n), "a file " + n.utf8_string());
        EXPECT_TRUE(wxDirExists(destination + "folder" + n));
    }
}

// EntriesInOrder gives one flag per entry. By these cases it is set only where two entries unpack
// to the same place, or where a file's path leads through another entry's path. Folder entries
// above their own files, and repeated folder entries, stay unflagged.
TEST_F(ParallelExtractThreads, OnlyEntriesWhoseNamesMeetAreUnpackedInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<bool> inOrder;
    };
    const std::vector<Case> cases = {
        {"distinct names", {"a.txt", "b/a.txt", "b/c/a.txt"}, {false, false, false}},
        {"a folder entry and files below it", {"a/", "a/x", "a/y", "a/"}, {false, false, false, false}},
        {"one name twice", {"dup", "other", "dup"}, {true, false, true}},
        {"a file on the way to another entry", {"x", "x/y", "z"}, {true, true, false}},
        {"the same, the deeper entry first", {"u/v/w", "u/v", "u/z"}, {true, true, false}},
        {"a folder and a file of one name", {"f/", "f"}, {true, true}},
        {"names that unpack to one place", {"./p//q", "p/q"}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quorvel::test::ZipBuilder builder;
        for (const std::string& name : c.names)
            builder.Add(name, "data");
        // ZipBuilder makes the archive bytes in memory; WriteFile puts them in the fixture's
        // folder.
        ZipArchive zip(WriteFile(wxString(c.what) + ".zip", builder.Bytes()));
        ASSERT_EQ(zip.Count(), c.names.size());
        EXPECT_EQ(ParallelExtract::EntriesInOrder(zip), c.inOrder);
    }
}

TEST_F(ParallelExtractThreads, ACancelPartWayStopsTheWorkersAndLeavesNoPartialFile)
{
    // 4000 entries, 42 of them 700 KiB long, so the workers are still busy when the callback
    // throws at index 20.
    constexpr size_t kCount = 4000;
    std::vector<Entry> entries;
    for (size_t i = 0; i < kCount; ++i)
        entries.push_back({"f" + std::to_string(i), Content(i)});
    ZipArchive zip(WriteArchive("many.zip", entries));
    const wxString destination = PathOf("out/");
    bool interrupted = false;
    // The extraction runs on its own thread so that the thrown thread_interrupted can be caught
    // there and recorded.
    boost::thread worker([&] {
        try {
            ExtractZipArchive(zip, destination, [](size_t index, const StoredZipName&, const ZipEntryResult&) {
                if (index == 20)
                    throw boost::thread_interrupted();  // as a cancel at the next interruption point
            });
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    worker.join();
    EXPECT_TRUE(interrupted);
    const std::vector<wxString> files = FilesBelow(destination);
    EXPECT_LT(files.size(), kCount) << "the workers stopped well before the end";
    for (const wxString& file : files) {
        // A finished file is named f<index>; any other name means a leftover, and a file that is
        // cut short fails the content check.
        const wxString name = file.AfterLast('/');
        ASSERT_TRUE(name.StartsWith("f")) << "a partial file is left: " << name;
        EXPECT_EQ(quorvel::test::ReadBytes(file), Content(std::stoul(name.Mid(1).utf8_string())));
    }
}

TEST_F(ParallelExtractThreads, ChosenEntriesAfterLongRunsOfOthersAreUnpackedOnFewThreads)
{
    // A restore of a chain takes from an archive only the entries that no
    // later backup replaced: long runs of entries may lie between two it
    // takes, far more than the workers may run ahead of it.
    constexpr size_t kCount = 3000;
    std::vector<Entry> entries;
    for (size_t i = 0; i < kCount; ++i)
        entries.push_back({wxString::Format("a/f%04zu", i).utf8_string(), "data " + std::to_string(i)});
    ZipArchive zip(WriteArchive("chain.zip", entries));
    const struct {
        const char* what;
        bool (*wanted)(size_t index);
    } choices[] = {
        {"only the last few", [](size_t i) { return i >= kCount - 5; }},
        {"one in seven hundred", [](size_t i) { return i % 700 == 699; }},
        {"the first and the last", [](size_t i) { return i == 0 || i == kCount - 1; }},
    };
    for (unsigned threads : {1u, 2u}) {
        for (const auto& choice : choices) {
            SCOPED_TRACE(wxString::Format("%s, %u thread(s)", choice.what, threads).utf8_string());
            ZipEntryTargets targets;
            // One flag per entry, filled from the chosen predicate; only flagged entries are to be
            // unpacked.
            targets.wanted.assign(kCount, false);
            for (size_t i = 0; i < kCount; ++i)
                targets.wanted[i] = choice.wanted(i);
            const wxString destination = PathOf(wxString::Format("out-%u-%s/", threads, choice.what));
            ASSERT_TRUE(wxFileName::Mkdir(destination, 0700, wxPATH_MKDIR_FULL));
            std::vector<size_t> written;
            // The consumer takes entries on a thread of its own so that a stalled extraction is
            // bounded by the wait limit instead of hanging the test; after a timeout it is
            // interrupted and joined before failing.
            boost::thread consumer([&] {
                ParallelExtract unpacked(zip, destination, threads, &targets);
                for (size_t i = 0; i < kCount; ++i) {
                    // Take is called only for chosen entries and in ascending order; the skipped
                    // runs between them must never count against how far the workers may run
                    // ahead, or the consumer waits forever.
                    if (targets.wanted[i] && unpacked.Take(i) == ZipEntryOutcome::Written)
                        written.push_back(i);
                }
            });
            if (!consumer.try_join_for(boost::chrono::milliseconds(quorvel::test::EventWaitLimit().count()))) {
                consumer.interrupt();
                consumer.join();
                FAIL() << "the extraction never ended";
            }
            std::vector<size_t> expected;
            for (size_t i = 0; i < kCount; ++i) {
                if (targets.wanted[i])
                    expected.push_back(i);
            }
            EXPECT_EQ(written, expected);
            // The folder holds just the chosen files, so skipped entries left nothing behind.
            EXPECT_EQ(FilesBelow(destination).size(), expected.size()) << "only the chosen files";
            for (size_t i : expected)
                EXPECT_EQ(quorvel::test::ReadBytes(destination + wxString::FromUTF8(entries[i].name)), entries[i].data);
        }
    }
}

// The workers run ahead of a consumer that holds back, up to the 8 MiB one
// worker thread may unpack ahead of it; each entry the consumer takes gives
// its share back, and the workers get ahead again by as much. The entries
// are of 1 MiB each, each in a folder of its own, so each is a run of its
// own.
TEST_F(ParallelExtractThreads, EachTakenEntryLetsTheWorkersGetAheadAgainUpToTheLimit)
{
    constexpr size_t kMiB = 1 << 20;
    // 8 MiB ahead at 1 MiB per entry is eight entries; twice as many entries make the workers hit
    // the limit and then be released one entry at a time.
    constexpr size_t kAhead = 8;
    constexpr size_t kCount = 2 * kAhead;
    std::vector<Entry> entries;
    for (size_t i = 0; i < kCount; ++i)
        entries.push_back({"d" + std::to_string(i) + "/f", std::string(kMiB, static_cast<char>('a' + i)), true});
    ZipArchive zip(WriteArchive("ahead.zip", entries));
    const wxString destination = PathOf("out/");
    ASSERT_TRUE(wxFileName::Mkdir(destination, 0700, wxPATH_MKDIR_FULL));
    // Runs the event loop until the entry's file exists; a false result means the wait ran out.
    const auto unpacked = [&](size_t index) {
        return quorvel::test::RunEventLoopUntil(
            [&] { return wxFileExists(destination + wxString::FromUTF8(entries[index].name)); });
    };

    ParallelExtract extraction(zip, destination, 1);
    // Before anything is taken, entries 0 to 7 (8 MiB) should be unpacked.
    ASSERT_TRUE(unpacked(kAhead - 1)) << "the workers ran ahead of the consumer";
    for (size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(extraction.Take(i), ZipEntryOutcome::Written);
        EXPECT_EQ(quorvel::test::ReadBytes(destination + wxString::FromUTF8(entries[i].name)), entries[i].data);
        if (i + kAhead < kCount) {
            // After Take(i), entry i + 8 should appear: taking entry 0 releases entry 8, and the
            // last check, at i = 7, waits for entry 15.
            ASSERT_TRUE(unpacked(i + kAhead)) << "taking an entry let the workers get ahead by one more";
        }
    }
}
