#include <gtest/gtest.h>

#include <set>
#include <string>

#include <wx/filefn.h>

#include "platform/ProcessStart.h"
#include "support/EventLoop.h"
#include "support/FolderNames.h"
#include "support/TempDirTest.h"

namespace {

class ProcessStartTest : public quorvel::test::TempDirTest {};

}  // namespace

// The names reach the program as they are: none of them is read by a shell,
// so only files with exactly these names appear and nothing else runs.
TEST_F(ProcessStartTest, EachArgumentReachesTheProgramAsItIs)
{
    const wxString folder = PathOf("made");
    ASSERT_TRUE(wxMkdir(folder));
    const std::set<std::string> names = {
        "two words", "x; touch pwned", "$(touch pwned)", "`touch pwned`", "it's", "say \"hi\"", "back\\slash",
        "a && touch pwned", "a | tee pwned", "$HOME", "*", "~", "tab\there", "new\nline", "-qvsource",
    };
    std::vector<wxString> arguments{"touch", "--"};
    for (const std::string& name : names)
        arguments.push_back(folder + "/" + wxString::FromUTF8(name));
    wxString why;
    ASSERT_TRUE(platform::StartProcess(arguments, &why)) << why;
    const auto made = [&folder] { return quorvel::test::NamesIn(folder.utf8_string()); };
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return made().size() >= names.size(); },
                                                 std::chrono::seconds(30)));
    EXPECT_EQ(made(), names);
}

TEST_F(ProcessStartTest, AProgramThatCannotBeStartedIsReported)
{
    for (const std::vector<wxString>& arguments :
         {std::vector<wxString>{PathOf("no-such-program")}, std::vector<wxString>{"no-such-program-anywhere", "x"},
          std::vector<wxString>{}, std::vector<wxString>{""}}) {
        wxString why;
        EXPECT_FALSE(platform::StartProcess(arguments, &why));
        EXPECT_FALSE(why.empty());
    }
}
