// A patched file written in one pass from its earlier version and the data of
// each patch gives the bytes that applying the patches one after the other
// in place gives, for every kind of patch and any sequence of them; an entry
// it reads that is damaged is named, also where later patches replaced all
// it gave.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <wx/filename.h>

#include "core/ExtractZip.h"
#include "engine/PatchApplier.h"
#include "engine/PatchInfo.h"
#include "engine/PatchedFile.h"
#include "platform/ConfinedFiles.h"
#include "support/SparseFiles.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"

namespace {

using quorvel::test::AllocatedBytes;
using quorvel::test::BytesOfDataBlocks;
using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;
using quorvel::test::ZipBuilder;

constexpr uint64_t kBlock = kPatchBlockSize;

std::string Bytes(size_t size, std::mt19937& random)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// One patch as its records and its data file hold it.
struct Patch {
    PatchInfo info;
    std::string data;
};

// A patch of `kind` that turns a file of `size` bytes into one of
// `finalSize` (ignored where the kind keeps the length), replacing the
// blocks whose indexes `changed` gives where they lie in the result.
Patch MakePatch(PatchKind kind, uint64_t size, uint64_t finalSize, const std::vector<uint64_t>& changed,
                std::mt19937& random)
{
    Patch patch;
    patch.info.AddPatchType(kind);
    if (kind == PatchKind::Constant)
        finalSize = size;
    if (kind != PatchKind::Constant)
        patch.info.AddFinalFileSize(finalSize);
    if (kind == PatchKind::ReductionEqual)
        return patch;
    patch.info.AddBinaryPatchData(".patchdata/data");
    if (kind == PatchKind::IncreaseEqual) {
        patch.data = Bytes(static_cast<size_t>(finalSize - size), random);
        return patch;
    }
    const uint64_t limit = kind == PatchKind::Constant ? size : finalSize;
    std::vector<uint64_t> blocks = changed;
    // A grown file's last block reaches its new end.
    if (kind == PatchKind::IncreaseNotEqual && finalSize > size)
        blocks.push_back((finalSize - 1) / kBlock);
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (const uint64_t block : blocks) {
        const uint64_t pos = block * kBlock;
        if (pos >= limit)
            continue;
        const uint64_t length = std::min(kBlock, limit - pos);
        patch.info.AddPatchData(pos, length);
        patch.data += Bytes(static_cast<size_t>(length), random);
    }
    return patch;
}

// The patch with every byte of its data zero.
Patch Zeroed(Patch patch)
{
    std::fill(patch.data.begin(), patch.data.end(), '\0');
    return patch;
}

class PatchedFileTest : public quorvel::test::TempDirTest {
protected:
    // The file that applying `patches` in place to `base` gives.
    std::string AppliedInPlace(const std::string& base, const std::vector<Patch>& patches)
    {
        const wxString where = PathOf(wxString::Format("inplace%d/", ++applied));
        const wxString target = where + "f.bin";
        WriteBytes(target, base);
        for (size_t i = 0; i < patches.size(); ++i) {
            const wxString folder = where + wxString::Format("patch%zu/", i);
            WriteBytes(folder + ".patchdata/data", patches[i].data);
            EXPECT_TRUE(patches[i].info.Save(folder + "f.qvpinf"));
            wxString why;
            EXPECT_TRUE(PatchApplier(target, folder + "f.qvpinf", folder).Apply(&why)) << why;
        }
        return ReadBytes(target);
    }

    // The archive of the earlier version ("base", its first entry) and each
    // patch's data ("data<i>"), as `spoil` leaves its bytes.
    wxString Archive(const std::string& base, const std::vector<Patch>& patches,
                     const std::function<void(std::string&)>& spoil = nullptr)
    {
        ZipBuilder builder;
        builder.Add("base", base);
        for (size_t i = 0; i < patches.size(); ++i)
            builder.Add("data" + std::to_string(i), patches[i].data);
        std::string bytes = builder.Bytes();
        if (spoil)
            spoil(bytes);
        const wxString path = PathOf(wxString::Format("archive%d.zip", ++archives));
        WriteBytes(path, bytes);
        return path;
    }

    // The archives of a chain: the first holds the earlier version
    // ("base"), each next one an entry of its own and then the data of one
    // patch ("data"); `spoil` leaves the bytes of archive `spoiled` as it
    // makes them.
    std::vector<wxString> ChainArchives(const std::string& base, const std::vector<Patch>& patches,
                                        size_t spoiled = SIZE_MAX,
                                        const std::function<void(std::string&)>& spoil = nullptr)
    {
        std::vector<wxString> paths;
        for (size_t i = 0; i <= patches.size(); ++i) {
            ZipBuilder builder;
            if (i == 0)
                builder.Add("base", base);
            else
                builder.Add("f.qvpinf", "patch information").Add("data", patches[i - 1].data);
            std::string bytes = builder.Bytes();
            if (i == spoiled && spoil)
                spoil(bytes);
            paths.push_back(PathOf(wxString::Format("chain%d-%zu.zip", archives, i)));
            WriteBytes(paths.back(), bytes);
        }
        ++archives;
        return paths;
    }

    // Writes the patched file into "onepass/<name>" from the archives at
    // `paths`: its earlier version is the first entry of the first, the
    // data of patch i the entry `dataOf(i)` gives (archive, entry); what
    // became of it.
    PatchedWrite WrittenFrom(const std::vector<wxString>& paths, const std::vector<Patch>& patches,
                             const std::function<std::pair<size_t, size_t>(size_t)>& dataOf,
                             const wxString& name = "f.bin")
    {
        std::vector<std::unique_ptr<ZipArchive>> opened;
        std::vector<const ZipArchive*> chain;
        for (const wxString& path : paths) {
            opened.push_back(std::make_unique<ZipArchive>(path));
            EXPECT_TRUE(opened.back()->IsOk());
            chain.push_back(opened.back().get());
        }
        PatchedFile file;
        file.size = chain[0]->Size(0);
        for (size_t i = 0; i < patches.size(); ++i) {
            PlannedPatch planned;
            std::tie(planned.archive, planned.dataEntry) = dataOf(i);
            wxString why;
            EXPECT_TRUE(PlanPatch(patches[i].info, file.size, planned.plan, &why)) << why;
            file.size = planned.plan.finalSize;
            file.patches.push_back(planned);
        }
        const wxString folder = PathOf("onepass/");
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        platform::ConfinedFolder into;
        EXPECT_EQ(platform::ConfinedFolder::Open(folder, {}, 0700, into), platform::ConfinedResult::Ok);
        platform::ConfinedNewFile out(into, name);
        const PatchedWrite written = WritePatchedData(chain, 0, 0, file, out, nullptr);
        if (written.result == ZipEntryOutcome::Written) {
            EXPECT_TRUE(out.Commit());
        }
        return written;
    }

    // The same from one archive that holds every source (Archive).
    PatchedWrite WrittenInOnePass(const wxString& archivePath, const std::vector<Patch>& patches)
    {
        return WrittenFrom({archivePath}, patches, [](size_t i) { return std::pair<size_t, size_t>(0, i + 1); });
    }

    // The same from a chain's archives (ChainArchives).
    PatchedWrite WrittenFromChain(const std::vector<wxString>& paths, const std::vector<Patch>& patches,
                                  const wxString& name = "f.bin")
    {
        return WrittenFrom(
            paths, patches, [](size_t i) { return std::pair<size_t, size_t>(i + 1, 1); }, name);
    }

    // The file WrittenFrom made is that one.
    void ExpectWrittenAs(const std::string& expected, const wxString& name = "f.bin")
    {
        const std::string written = ReadBytes(PathOf("onepass/" + name));
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected) << "the bytes differ";
    }

    int archives = 0;
    int applied = 0;
};

}  // namespace

TEST_F(PatchedFileTest, OnePassGivesWhatEachPatchInPlaceGives)
{
    std::mt19937 random(20261216);
    const uint64_t b = kBlock;
    struct Step {
        PatchKind kind;
        uint64_t finalSize;
        std::vector<uint64_t> changed;
    };
    const struct {
        const char* what;
        uint64_t size;
        std::vector<Step> steps;
    } cases[] = {
        {"a block changed in place", 3 * b + 100, {{PatchKind::Constant, 0, {1}}}},
        {"the last, short block changed", 2 * b + 7, {{PatchKind::Constant, 0, {2}}}},
        {"cut to a prefix", 2 * b + 5, {{PatchKind::ReductionEqual, b + 3, {}}}},
        {"cut and changed", 3 * b, {{PatchKind::ReductionNotEqual, b + 10, {0, 1}}}},
        {"a line appended", 1000, {{PatchKind::IncreaseEqual, 1100, {}}}},
        {"grown past a block with zero bytes between", 100, {{PatchKind::IncreaseNotEqual, 2 * b + 50, {}}}},
        {"an empty file grown", 0, {{PatchKind::IncreaseEqual, 300, {}}}},
        {"emptied", b, {{PatchKind::ReductionEqual, 0, {}}}},
        {"only the mode and time", 500, {{PatchKind::Constant, 0, {}}}},
        {"appended twice", 700,
         {{PatchKind::IncreaseEqual, 800, {}}, {PatchKind::IncreaseEqual, 950, {}}}},
        {"cut, then grown again over what was cut", 3 * b,
         {{PatchKind::ReductionEqual, b / 2, {}}, {PatchKind::IncreaseNotEqual, 3 * b - 9, {}}}},
        {"changed, cut, changed again and appended", 4 * b,
         {{PatchKind::Constant, 0, {0, 3}}, {PatchKind::ReductionNotEqual, 2 * b + 1, {1}},
          {PatchKind::Constant, 0, {0, 2}}, {PatchKind::IncreaseEqual, 2 * b + 9000, {}}}},
        {"every byte replaced by the last patch", 2 * b, {{PatchKind::Constant, 0, {0}}, {PatchKind::Constant, 0, {0, 1}}}},
        {"grown with zero bytes, then cut inside them", 100,
         {{PatchKind::IncreaseNotEqual, 3 * b + 50, {}}, {PatchKind::ReductionEqual, b + 10, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = Bytes(static_cast<size_t>(c.size), random);
        std::vector<Patch> patches;
        uint64_t size = c.size;
        for (const Step& step : c.steps) {
            patches.push_back(MakePatch(step.kind, size, step.finalSize, step.changed, random));
            size = step.kind == PatchKind::Constant ? size : step.finalSize;
        }
        const std::string expected = AppliedInPlace(base, patches);
        ASSERT_EQ(WrittenInOnePass(Archive(base, patches), patches).result, ZipEntryOutcome::Written);
        ExpectWrittenAs(expected);
    }

    // Sequences drawn at random, of every kind, around the block boundaries.
    const PatchKind kinds[] = {PatchKind::Constant, PatchKind::ReductionEqual, PatchKind::ReductionNotEqual,
                               PatchKind::IncreaseEqual, PatchKind::IncreaseNotEqual};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        uint64_t size = random() % (3 * b);
        const std::string base = Bytes(static_cast<size_t>(size), random);
        std::vector<Patch> patches;
        for (int k = 1 + static_cast<int>(random() % 4); k > 0; --k) {
            const PatchKind kind = kinds[random() % 5];
            const bool shrinks = kind == PatchKind::ReductionEqual || kind == PatchKind::ReductionNotEqual;
            const bool grows = kind == PatchKind::IncreaseEqual || kind == PatchKind::IncreaseNotEqual;
            if (shrinks && size == 0)
                continue;
            const uint64_t finalSize = shrinks ? random() % size : grows ? size + 1 + random() % (b + b / 2) : size;
            std::vector<uint64_t> changed;
            for (uint64_t block = 0; block * b < std::max(size, finalSize); ++block) {
                if (random() % 2)
                    changed.push_back(block);
            }
            patches.push_back(MakePatch(kind, size, finalSize, changed, random));
            size = finalSize;
        }
        const std::string expected = AppliedInPlace(base, patches);
        ASSERT_EQ(WrittenInOnePass(Archive(base, patches), patches).result, ZipEntryOutcome::Written);
        ExpectWrittenAs(expected);
        if (HasFailure())
            return;
    }
}

TEST_F(PatchedFileTest, ADamagedEntryIsNamedWhereverItLies)
{
    std::mt19937 random(7);
    const std::string base = Bytes(1000, random);
    // The second patch replaces every byte the earlier version and the first
    // patch gave: their entries are still read, and found damaged.
    const std::vector<Patch> patches = {MakePatch(PatchKind::Constant, 1000, 0, {0}, random),
                                        MakePatch(PatchKind::Constant, 1000, 0, {0}, random)};
    const struct {
        const char* what;
        std::string spoiled;  // the bytes of the entry spoiled
        size_t entry;         // the entry then named
    } cases[] = {{"the earlier version", base, 0}, {"the first patch's data", patches[0].data, 1},
                 {"the last patch's data", patches[1].data, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString archive = Archive(base, patches, [&](std::string& bytes) {
            const size_t at = bytes.find(c.spoiled);
            ASSERT_NE(at, std::string::npos);
            bytes[at + 10] = static_cast<char>(bytes[at + 10] ^ 1);
        });
        const PatchedWrite written = WrittenInOnePass(archive, patches);
        EXPECT_EQ(written.result, ZipEntryOutcome::Damaged);
        EXPECT_EQ(written.archive, 0u);
        EXPECT_EQ(written.entry, c.entry);
        EXPECT_FALSE(wxFileExists(PathOf("onepass/f.bin")));
    }
}

// A file patched at many steps, each patch's data in the archive of its own
// step, the file many chunks of reading long: its pieces interleave across
// many sources, each read once forward. It grows and shrinks, and its runs
// of zero blocks stay holes: those of the earlier version, those a growth
// left, and blocks whose new data happen to be zeros. Several such files are
// written at once, each on a thread of its own, as the restore's workers
// write them.
TEST_F(PatchedFileTest, ALongChainsInterleavedPiecesGiveWhatEachPatchInPlaceGives)
{
    std::mt19937 random(5150);
    const uint64_t b = kBlock;
    const std::string base = Bytes(5 * b + 100, random) + std::string(10 * b, '\0') + Bytes(4 * b + 7, random);
    std::vector<Patch> patches;
    uint64_t size = base.size();
    const auto someBlocks = [&](uint64_t length) {
        std::vector<uint64_t> blocks;
        for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k)
            blocks.push_back(random() % ((length + b - 1) / b));
        return blocks;
    };
    for (int step = 0; step < 60; ++step) {
        switch (step % 10) {
        case 3:  // a tail appended
            patches.push_back(MakePatch(PatchKind::IncreaseEqual, size, size + 1 + random() % b, {}, random));
            break;
        case 6: {  // cut, with blocks changed
            const uint64_t to = size - b - random() % b;
            patches.push_back(MakePatch(PatchKind::ReductionNotEqual, size, to, someBlocks(to), random));
            break;
        }
        case 8:  // grown by zero bytes up to a new last block
            patches.push_back(
                MakePatch(PatchKind::IncreaseNotEqual, size, size + 2 * b + random() % b, someBlocks(size), random));
            break;
        case 9:  // blocks whose new data are zeros
            patches.push_back(Zeroed(MakePatch(PatchKind::Constant, size, 0, someBlocks(size), random)));
            break;
        default:
            patches.push_back(MakePatch(PatchKind::Constant, size, 0, someBlocks(size), random));
        }
        PatchPlan plan;
        wxString why;
        ASSERT_TRUE(PlanPatch(patches.back().info, size, plan, &why)) << why;
        size = plan.finalSize;
    }
    const std::string expected = AppliedInPlace(base, patches);
    ASSERT_GT(expected.size() - BytesOfDataBlocks(expected), uint64_t(1) << 20) << "runs of zero blocks to keep";

    const std::vector<wxString> chain = ChainArchives(base, patches);
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("onepass"), 0700, wxPATH_MKDIR_FULL));
    std::vector<PatchedWrite> written(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < written.size(); ++t) {
        threads.emplace_back(
            [&, t] { written[t] = WrittenFromChain(chain, patches, wxString::Format("f%zu.bin", t)); });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < written.size(); ++t) {
        SCOPED_TRACE(t);
        const wxString name = wxString::Format("f%zu.bin", t);
        ASSERT_EQ(written[t].result, ZipEntryOutcome::Written);
        ExpectWrittenAs(expected, name);
        EXPECT_LE(AllocatedBytes(PathOf("onepass/" + name)), BytesOfDataBlocks(expected) + (256 << 10))
            << "zero blocks took room";
    }
}

// A damaged entry anywhere in a long chain is named with its archive: the
// earlier version's, that of a patch whose bytes a later patch replaced,
// one in the middle, the last.
TEST_F(PatchedFileTest, ADamagedEntryOfALongChainIsNamedWithItsArchive)
{
    std::mt19937 random(99);
    const std::string base = Bytes(4 * kBlock + 50, random);
    // The second patch replaces every byte the first gave.
    std::vector<Patch> patches = {MakePatch(PatchKind::Constant, base.size(), 0, {0}, random),
                                  MakePatch(PatchKind::Constant, base.size(), 0, {0}, random)};
    while (patches.size() < 24)
        patches.push_back(MakePatch(PatchKind::Constant, base.size(), 0, {random() % 5}, random));
    const struct {
        const char* what;
        size_t archive;  // damaged, and then named
        size_t entry;    // named
    } cases[] = {{"the earlier version", 0, 0},
                 {"a patch whose bytes a later patch replaced", 1, 1},
                 {"a patch in the middle", 12, 1},
                 {"the last patch", 24, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& spoiled = c.archive == 0 ? base : patches[c.archive - 1].data;
        const std::vector<wxString> chain = ChainArchives(base, patches, c.archive, [&](std::string& bytes) {
            const size_t at = bytes.find(spoiled);
            ASSERT_NE(at, std::string::npos);
            bytes[at + spoiled.size() / 2] = static_cast<char>(bytes[at + spoiled.size() / 2] ^ 1);
        });
        const PatchedWrite written = WrittenFromChain(chain, patches);
        EXPECT_EQ(written.result, ZipEntryOutcome::Damaged);
        EXPECT_EQ(written.archive, c.archive);
        EXPECT_EQ(written.entry, c.entry);
        EXPECT_FALSE(wxFileExists(PathOf("onepass/f.bin")));
    }
}
