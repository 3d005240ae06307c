// A patched file written in one pass from its earlier version and the data of
// each patch gives the bytes that applying the patches one after the other
// in place gives, for every kind of patch and any sequence of them; an entry
// it reads that is damaged is named, also where later patches replaced all
// it gave.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "core/ExtractZip.h"
#include "engine/PatchApplier.h"
#include "engine/PatchInfo.h"
#include "engine/PatchedFile.h"
#include "platform/ConfinedFiles.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"

namespace {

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

    // Writes the patched file in one pass into "onepass/f.bin"; what became
    // of it.
    PatchedWrite WrittenInOnePass(const wxString& archivePath, const std::vector<Patch>& patches)
    {
        const ZipArchive archive(archivePath);
        EXPECT_TRUE(archive.IsOk());
        PatchedFile file;
        file.size = archive.Size(0);
        for (size_t i = 0; i < patches.size(); ++i) {
            PlannedPatch planned;
            planned.dataEntry = i + 1;
            wxString why;
            EXPECT_TRUE(PlanPatch(patches[i].info, file.size, planned.plan, &why)) << why;
            file.size = planned.plan.finalSize;
            file.patches.push_back(planned);
        }
        const wxString folder = PathOf("onepass/");
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        platform::ConfinedFolder opened;
        EXPECT_EQ(platform::ConfinedFolder::Open(folder, {}, 0700, opened), platform::ConfinedResult::Ok);
        platform::ConfinedNewFile out(opened, "f.bin");
        const PatchedWrite written = WritePatchedData({&archive}, 0, 0, file, out, nullptr);
        if (written.result == ZipEntryOutcome::Written)
            EXPECT_TRUE(out.Commit());
        return written;
    }

    // The file WrittenInOnePass made is that one.
    void ExpectWrittenAs(const std::string& expected)
    {
        const std::string written = ReadBytes(PathOf("onepass/f.bin"));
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
