// A file over 4 GiB (sparse) changed past 4 GiB: the change is found and
// patched at its true offset.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filename.h>

#include "engine/ComparisonEngine.h"
#include "engine/PatchApplier.h"
#include "engine/PatchInfo.h"
#include "jobs/Job.h"
#include "support/EngineFixture.h"

namespace {

constexpr uint64_t kLength = (uint64_t{1} << 32) + 300000;
constexpr uint64_t kChangedAt = (uint64_t{1} << 32) + 1000;

// A sparse file of kLength bytes with a marker at its start and `byte` at
// kChangedAt.
void MakeSparse(const wxString& path, char byte)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
    const int fd = ::open(path.fn_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kLength)), 0);
    ASSERT_EQ(::pwrite(fd, "start", 5, 0), 5);
    ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(kChangedAt)), 1);
    ::close(fd);
}

char ByteAt(const wxString& path, uint64_t offset)
{
    char byte = 0;
    const int fd = ::open(path.fn_str(), O_RDONLY);
    EXPECT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(offset)), 1);
    ::close(fd);
    return byte;
}

class LargeFilePatchSlow : public quorvel::test::EngineFixture {};

}  // namespace

TEST_F(LargeFilePatchSlow, AChangePastFourGibibytesIsPatchedAtItsOffset)
{
    Job job = MakeJob("Large");
    job.SetComparisonMode(ComparisonByteByByte);
    const wxString reference = PathOf("reference/");
    const wxString work = PathOf("work/");
    MakeSparse(reference + "huge.bin", 'a');
    MakeSparse(job.GetSource() + "huge.bin", 'b');
    wxFileName::Mkdir(work, 0700, wxPATH_MKDIR_FULL);

    ComparisonEngine engine(reference, job.GetSource(), 1, &job);
    engine.SetTempFolder(work);
    engine.GenerateBackupInfo();
    engine.DetectFileChanges();

    wxArrayString infoFiles;
    wxDir::GetAllFiles(work + ".patchdata", &infoFiles, "*.qvpinf", wxDIR_FILES | wxDIR_HIDDEN);
    ASSERT_EQ(infoFiles.size(), 1u);
    PatchInfo info;
    ASSERT_TRUE(info.Load(infoFiles[0]));
    ASSERT_EQ(info.kind, PatchKind::Constant);
    ASSERT_EQ(info.blocks.size(), 1u);
    EXPECT_EQ(info.blocks[0].pos, kChangedAt / kPatchBlockSize * kPatchBlockSize);

    const wxString target = PathOf("target/huge.bin");
    MakeSparse(target, 'a');
    wxString why;
    ASSERT_TRUE(PatchApplier(target, infoFiles[0], work).Apply(&why)) << why;
    EXPECT_EQ(ByteAt(target, kChangedAt), 'b');
    EXPECT_EQ(ByteAt(target, kChangedAt & 0xffffffffu), '\0') << "nothing written at the offset cut to 32 bits";
    EXPECT_EQ(ByteAt(target, 0), 's');
    EXPECT_EQ(static_cast<uint64_t>(wxFileName::GetSize(target).GetValue()), kLength);
}
