#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include "core/ui/NotificationExport.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

namespace {

using quorvel::test::ReadBytes;

const std::string kLine = "---------------------------------------------------------------------\r\n";

class NotificationExportTest : public quorvel::test::TempDirTest {};

}  // namespace

TEST_F(NotificationExportTest, TheDefaultNameCarriesTheTime)
{
    EXPECT_EQ(NotificationExport::DefaultFileName(wxDateTime(1, wxDateTime::May, 2016, 13, 45, 9)),
              "QuorvelNotifications-2016-05-01-13-45-09.txt");
}

TEST_F(NotificationExportTest, EachExportAddsItsBlockAfterWhatTheFileHolds)
{
    const wxString path = WriteFile("notes.txt", "kept\n");
    wxString why;
    ASSERT_TRUE(NotificationExport::AppendTo(path, {"one", wxString::FromUTF8("zwei ✓")}, why)) << why;
    ASSERT_TRUE(NotificationExport::AppendTo(path, {}, why)) << why;
    EXPECT_EQ(ReadBytes(path), "kept\n" + kLine + "one\r\nzwei ✓\r\n" + kLine + kLine + kLine);
}

TEST_F(NotificationExportTest, AnExportThatCannotBeWrittenWholeLeavesTheFileAsItWas)
{
    const std::string before(1000, 'o');
    const wxString path = WriteFile("notes.txt", before);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small {2000, limit.rlim_max};
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    wxString why;
    const bool written = NotificationExport::AppendTo(path, {std::string(4096, 'x')}, why);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadBytes(path), before);
}

// Exporting appends: a file whose old content cannot be read is left as it
// is, since writing the block alone would replace that content.
TEST_F(NotificationExportTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const std::string before = "an earlier export\r\n";
    const wxString path = WriteFile("notes.txt", before);
    ASSERT_EQ(::chmod(path.utf8_str().data(), 0200), 0);

    wxString why;
    EXPECT_FALSE(NotificationExport::AppendTo(path, {"one"}, why));
    EXPECT_FALSE(why.empty());

    ASSERT_EQ(::chmod(path.utf8_str().data(), 0600), 0);
    EXPECT_EQ(ReadBytes(path), before);
}
