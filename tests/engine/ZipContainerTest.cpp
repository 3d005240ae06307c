#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/wfstream.h>

#include "core/ZipNames.h"
#include "engine/ZipContainer.h"
#include "support/TempDirTest.h"

namespace {

class ZipContainerTest : public quorvel::test::TempDirTest {
protected:
    wxString Archive(size_t count)
    {
        const wxString path = PathOf(wxString::Format("archive-%zu.zip", count));
        wxFileOutputStream file(path);
        ZipContainer zip(file);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(zip.BeginEntry("f/" + std::to_string(i), 5, true, true));
            EXPECT_TRUE(zip.EndEntry(0, 0));
        }
        EXPECT_TRUE(zip.Close());
        return path;
    }
};

}  // namespace

// From 65,535 entries on, the end of the archive needs zip64 records: without
// them unzip reports an error and the program's own reader refuses the
// archive, so a large backup could not be restored.
TEST_F(ZipContainerTest, ArchivesOfEveryEntryCountAreReadWhole)
{
    for (const size_t count : {size_t(65534), size_t(65535), size_t(70000)}) {
        SCOPED_TRACE(count);
        const wxString archive = Archive(count);
        std::vector<ZipDirectoryEntry> entries;
        ASSERT_TRUE(ReadZipDirectory(archive, entries));
        ASSERT_EQ(entries.size(), count);
        EXPECT_EQ(entries.back().name, "f/" + std::to_string(count - 1));
        const std::string test = "unzip -tqq '" + std::string(archive.utf8_str()) + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(test.c_str()), 0);
    }
}
