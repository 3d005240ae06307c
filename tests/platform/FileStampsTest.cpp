/*
 * Checks that platform::ApplyStamp, StampOf, CopyStamp and AllowOwnerReadWrite act on real files
 * made in the fixture's temporary folder through WriteFile and PathOf. Each test sets a stamp or a
 * mode and reads the result back with lstat, so a symbolic link is seen as itself and not as its
 * target. Together the tests show that recorded permission bits and modification times are set,
 * that set-id and sticky bits are dropped, that a stamp with no mode keeps the file's own bits,
 * and that links are refused with their targets left unchanged.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileStamps.h"
#include "support/TempDirTest.h"

namespace {

class FileStampsTest : public quorvel::test::TempDirTest {};

// Uses lstat rather than stat so that a link reports its own status; the zero-initialized struct
// is what comes back if the call fails.
struct stat StatusOf(const wxString& path)
{
    struct stat status {};
    ::lstat(path.fn_str(), &status);
    return status;
}

}  // namespace

TEST_F(FileStampsTest, PermissionBitsAndTimeAreSetBackWithoutSetIdOrStickyBits)
{
    struct Case {
        uint32_t recorded;
        mode_t expected;
    };
    // The recorded values carry the S_IFREG type bits as a stamp holds them, and the expected
    // values are what should remain under the 07777 mask: 04755 gives 0755 and 01777 gives 0777,
    // because the set-id and sticky bits are dropped.
    const Case cases[] = {
        {S_IFREG | 0755, 0755}, {S_IFREG | 0640, 0640}, {S_IFREG | 0600, 0600},
        {S_IFREG | 04755, 0755}, {S_IFREG | 02750, 0750}, {S_IFREG | 01777, 0777},
        {S_IFREG | 0200, 0200},  {S_IFREG | 0, 0},
    };
    // The time is incremented before each use, so the first case gets 1000000001 and no two cases
    // share a time.
    int64_t when = 1000000000;
    for (const Case& c : cases) {
        // The file name holds the recorded value in octal, so each case writes a file of its own.
        const wxString file = PathOf(wxString::Format("file-%o", c.recorded));
        WriteFile(wxString::Format("file-%o", c.recorded), "x");
        platform::FileStamp stamp;
        stamp.mode = c.recorded;
        stamp.modified = ++when;
        // std::oct makes a failure message show the case in octal, the same form as the table.
        ASSERT_TRUE(platform::ApplyStamp(file, stamp)) << std::oct << c.recorded;
        const struct stat status = StatusOf(file);
        // The 07777 mask keeps the set-id and sticky bits, so one that was wrongly kept makes this
        // check fail.
        EXPECT_EQ(status.st_mode & 07777, c.expected) << std::oct << c.recorded;
        EXPECT_EQ(status.st_mtim.tv_sec, when);

        platform::FileStamp read;
        // Reading the stamp back with StampOf must give the same bits and time that lstat shows.
        ASSERT_TRUE(platform::StampOf(file, read));
        EXPECT_EQ(read.mode & 07777, c.expected);
        EXPECT_EQ(read.modified, when);
    }
}

TEST_F(FileStampsTest, ALinkIsNeverFollowedWhenAStampIsSet)
{
    WriteFile("target", "x");
    ASSERT_EQ(::chmod(PathOf("target").fn_str(), 0600), 0);
    ASSERT_EQ(::symlink(PathOf("target").fn_str(), PathOf("link").fn_str()), 0);
    platform::FileStamp stamp;
    stamp.mode = S_IFREG | 0777;
    stamp.modified = 12345;
    // ApplyStamp must refuse a link; the check that follows shows the target keeps its 0600 rather
    // than taking 0777.
    EXPECT_FALSE(platform::ApplyStamp(PathOf("link"), stamp));
    EXPECT_EQ(StatusOf(PathOf("target")).st_mode & 07777, 0600u);
}

TEST_F(FileStampsTest, CopyGivesTheSecondFileTheFirstOnesBitsAndTime)
{
    WriteFile("from", "a");
    WriteFile("to", "b");
    platform::FileStamp stamp;
    stamp.mode = S_IFREG | 0751;
    stamp.modified = 1500000000;
    ASSERT_TRUE(platform::ApplyStamp(PathOf("from"), stamp));
    // CopyStamp takes the bits and time that were just set on "from" and gives them to "to".
    ASSERT_TRUE(platform::CopyStamp(PathOf("from"), PathOf("to")));
    const struct stat status = StatusOf(PathOf("to"));
    EXPECT_EQ(status.st_mode & 07777, 0751u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1500000000);
}

TEST_F(FileStampsTest, AModeNotKnownLeavesTheFilesOwnAndSetsTheTime)
{
    WriteFile("file", "x");
    ASSERT_EQ(::chmod(PathOf("file").fn_str(), 0640), 0);
    platform::FileStamp stamp;
    // Only the time is set here; the mode is left unset, and the file keeps the 0640 it was given.
    stamp.modified = 1600000000;
    ASSERT_TRUE(platform::ApplyStamp(PathOf("file"), stamp));
    const struct stat status = StatusOf(PathOf("file"));
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1600000000);
}

TEST_F(FileStampsTest, TheOwnerMayReadAndWriteAFileWhateverItsMode)
{
    for (const mode_t mode : {0444, 0555, 0400, 0640}) {
        const wxString file = WriteFile(wxString::Format("file-%o", mode), "x");
        ASSERT_EQ(::chmod(file.fn_str(), mode), 0);
        ASSERT_TRUE(platform::AllowOwnerReadWrite(file)) << std::oct << mode;
        // Only the owner's read and write bits are added: 0444 becomes 0644 and 0555 becomes 0755,
        // while 0640 stays as it is.
        EXPECT_EQ(StatusOf(file).st_mode & 07777, mode | 0600) << std::oct << mode;
    }
    WriteFile("target", "x");
    ASSERT_EQ(::chmod(PathOf("target").fn_str(), 0444), 0);
    ASSERT_EQ(::symlink(PathOf("target").fn_str(), PathOf("link").fn_str()), 0);
    EXPECT_FALSE(platform::AllowOwnerReadWrite(PathOf("link")));
    EXPECT_EQ(StatusOf(PathOf("target")).st_mode & 07777, 0444u) << "a link is never followed";
}
