#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/dir.h>

#include "core/ExtractZip.h"
#include "support/Cancelled.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"

namespace {

class ExtractZipTest : public quorvel::test::TempDirTest {
protected:
    wxString MakeZip(const quorvel::test::ZipBuilder& zip) { return WriteFile("archive.zip", zip.Bytes()); }

    size_t FilesBelow(const wxString& folder)
    {
        wxArrayString files;
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        return files.size();
    }
};

}  // namespace

TEST_F(ExtractZipTest, UnpacksNestedAndNonAsciiNamesIntoANewFolder)
{
    std::setlocale(LC_ALL, "C");
    const std::string accented = "d\xc3\xa9j\xc3\xa0 vu/\xe6\x97\xa5\xe6\x9c\xac.txt";
    const wxString zip = MakeZip(quorvel::test::ZipBuilder()
                                     .Add("top.txt", "top")
                                     .Add("a/b/c/deep.bin", std::string("\0\1\2", 3))
                                     .Add("empty-folder/", "")
                                     .Add("empty.txt", "")
                                     .Add(accented, "unicode"));
    const wxString destination = PathOf("new/dest");
    std::vector<wxString> refused;
    ASSERT_TRUE(ExtractZip(zip, destination, &refused));
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/top.txt"), "top");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/a/b/c/deep.bin"), std::string("\0\1\2", 3));
    EXPECT_TRUE(wxDirExists(destination + "/empty-folder"));
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/empty.txt"), "");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/" + wxString::FromUTF8(accented)), "unicode");
}

TEST_F(ExtractZipTest, EntriesThatWouldLandOutsideAreRefused)
{
    const wxString zip = MakeZip(quorvel::test::ZipBuilder()
                                     .Add("../escaped-parent", "x")
                                     .Add("/tmp/escaped-absolute", "x")
                                     .Add("a/../../escaped-nested", "x")
                                     .Add("..\\escaped-backslash", "x")
                                     .Add("inside.txt", "kept"));
    const wxString destination = PathOf("jail/dest");
    std::vector<wxString> refused;
    ExtractZip(zip, destination, &refused);

    EXPECT_EQ(refused.size(), 3u);
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/inside.txt"), "kept");
    // The zip reader takes an absolute name relative to the archive's root,
    // so it lands inside the destination like any other entry.
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/tmp/escaped-absolute"), "x");
    EXPECT_EQ(FilesBelow(destination), 2u);
    for (const char* name : {"jail/escaped-parent", "escaped-parent", "jail/escaped-nested", "escaped-backslash"})
        EXPECT_FALSE(wxFileExists(PathOf(name))) << name;
    EXPECT_FALSE(wxFileExists("/tmp/escaped-absolute"));
}

TEST_F(ExtractZipTest, DamagedArchivesReportFailure)
{
    const std::string whole = quorvel::test::ZipBuilder().Add("one.txt", std::string(5000, 'x')).Bytes();
    EXPECT_FALSE(ExtractZip(PathOf("missing.zip"), PathOf("out1")));
    EXPECT_FALSE(ExtractZip(WriteFile("truncated.zip", whole.substr(0, 2000)), PathOf("out2")));
    EXPECT_FALSE(ExtractZip(WriteFile("garbage.zip", "this is not a zip archive"), PathOf("out3")));
}

TEST_F(ExtractZipTest, ACancelledThreadStopsBeforeTheNextEntry)
{
    const wxString zip = MakeZip(quorvel::test::ZipBuilder().Add("one", "1").Add("two", "2"));
    EXPECT_TRUE(quorvel::test::RunCancelled([&] { ExtractZip(zip, PathOf("out")); }));
    EXPECT_FALSE(wxFileExists(PathOf("out/one")));
}
