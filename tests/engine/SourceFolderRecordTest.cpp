// What a manifest records of the source folder itself: its permission bits
// in octal, the set-id and sticky bits among them, and its time in seconds,
// each taken only when its whole text is such a number.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sys/stat.h>

#include "engine/ManifestFiles.h"
#include "engine/SourceFolderRecord.h"

namespace {

// The record of a manifest whose header holds the element with these
// attributes.
std::optional<platform::FileStamp> RecordOf(const std::string& mode, const std::string& modified)
{
    const std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <" +
                                 std::string(kSourceFolderElement) + " Mode=\"" + mode + "\" Modified=\"" +
                                 modified + "\"/>\n  <File name=\"a.txt\" checksum=\"00000000\"/>\n</BackupInfo>\n";
    bool given = false;
    return ReadSourceFolderRecord([&](const char*& data, size_t& size) {
        if (given)
            return false;
        data = manifest.data();
        size = manifest.size();
        given = true;
        return true;
    });
}

}  // namespace

TEST(SourceFolderRecordTest, AModeAndATimeAreTakenOnlyWhenEachIsAWholeNumberInItsRange)
{
    const struct {
        const char* mode;
        const char* modified;
        bool taken;
        unsigned expectedMode;
        int64_t expectedModified;
    } cases[] = {
        {"0700", "1734300000", true, 0700, 1734300000},
        {"0755", "0", true, 0755, 0},
        {"1777", "1734300000", true, 01777, 1734300000},  // sticky, as /tmp
        {"2770", "1734300000", true, 02770, 1734300000},  // set-group-id, a shared folder
        {"7777", "1734300000", true, 07777, 1734300000},
        {"0755", "-86400", true, 0755, -86400},           // before 1970
        {"0755", "4102444800", true, 0755, 4102444800},   // 2100
        {"10000", "1734300000", false, 0, 0},             // no permission bits
        {"-1", "1734300000", false, 0, 0},
        {"0758", "1734300000", false, 0, 0},              // not octal
        {"0755x", "1734300000", false, 0, 0},
        {"0755 ", "1734300000", false, 0, 0},
        {"", "1734300000", false, 0, 0},
        {"0755", "1734300000x", false, 0, 0},
        {"0755", "17343e5", false, 0, 0},
        {"0755", "1734300000.5", false, 0, 0},
        {"0755", "99999999999999999999", false, 0, 0},  // beyond any time
        {"0755", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Mode=\"") + c.mode + "\" Modified=\"" + c.modified + "\"");
        const std::optional<platform::FileStamp> record = RecordOf(c.mode, c.modified);
        ASSERT_EQ(record.has_value(), c.taken);
        if (!c.taken)
            continue;
        EXPECT_EQ(record->mode, S_IFDIR | c.expectedMode);
        EXPECT_EQ(record->modified, c.expectedModified);
    }
}
