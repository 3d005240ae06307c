#include <gtest/gtest.h>

#include <set>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "platform/ProcessStart.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"

namespace {

class ProcessStartTest : public quorvel::test::TempDirTest {
protected:
    std::set<wxString> NamesIn(const wxString& folder) const
    {
        std::set<wxString> names;
        wxDir dir(folder);
        wxString name;
        for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name))
            names.insert(name);
        return names;
    }
};

}  // namespace

// The names reach the program as they are: none of them is read by a shell,
// so only files with exactly these names appear and nothing else runs.
TEST_F(ProcessStartTest, EachArgumentReachesTheProgramAsItIs)
{
    const wxString folder = PathOf("made");
    ASSERT_TRUE(wxMkdir(folder));
    const std::set<wxString> names = {
        "two words", "x; touch pwned", "$(touch pwned)", "`touch pwned`", "it's", "say \"hi\"", "back\\slash",
        "a && touch pwned", "a | tee pwned", "$HOME", "*", "~", "tab\there", "new\nline", "-qvsource",
    };
    std::vector<wxString> arguments{"touch", "--"};
    for (const wxString& name : names)
        arguments.push_back(folder + "/" + name);
    wxString why;
    ASSERT_TRUE(platform::StartProcess(arguments, &why)) << why;
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return NamesIn(folder).size() >= names.size(); },
                                                 std::chrono::seconds(30)));
    EXPECT_EQ(NamesIn(folder), names);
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
