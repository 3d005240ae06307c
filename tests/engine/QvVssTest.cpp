// The shadow-copy helper program as the engine runs it.

#include <gtest/gtest.h>

#include <wx/arrstr.h>
#include <wx/utils.h>

#include "support/TempDirTest.h"

namespace {

// The helper runs against folders made under the fixture's temporary directory, so the test never
// touches real volumes other than the root.
class QvVssTest : public quorvel::test::TempDirTest {
protected:
    // One helper run: its exit status and what it printed, one array element per line of standard
    // output and of standard error.
    struct Run {
        long exitCode;
        wxArrayString output;
        wxArrayString errors;
    };

    // Runs the helper with the arguments (quoted for the toolkit's split).
    static Run RunHelper(const wxString& arguments)
    {
        Run run;
        // The toolkit splits the command line at blanks, so the helper's path is wrapped in single
        // quotes to stay one argument; wxEXEC_SYNC waits for the helper and yields its exit code,
        // and wxEXEC_NOEVENTS keeps GUI events from being handled while waiting.
        run.exitCode = wxExecute(wxString("'") + QUORVEL_SHADOW_COPY_HELPER + "' " + arguments, run.output,
                                 run.errors, wxEXEC_SYNC | wxEXEC_NOEVENTS);
        return run;
    }
};

}  // namespace

TEST_F(QvVssTest, ReportsTheVolumeAsItsOwnShadowCopyAndDeletesNothing)
{
    const wxString folder = PathOf("volume");
    WriteFile("volume/kept.txt", "kept");
    // Each case is a set of arguments and the one line expected on standard output.
    const struct {
        wxString arguments;
        wxString output;  // "" : none
    } successes[] = {
        {"-c /", "CREATED in-place /"},
        {"-c '" + folder + "'", "CREATED in-place " + folder},
        {"-d /", ""},
        {"-d '" + folder + "'", ""},
        // Deletes nothing, whatever it is given in the form -c prints.
        {"-d /no/such/shadow", ""},
    };
    for (const auto& c : successes) {
        const Run run = RunHelper(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments;
        EXPECT_TRUE(run.errors.empty()) << c.arguments << ": nothing on the error channel";
        // The count is checked before the content, so a missing line gives one failure instead of
        // indexing an empty array.
        EXPECT_EQ(run.output.size(), c.output.empty() ? 0u : 1u) << c.arguments;
        if (!c.output.empty() && !run.output.empty()) {
            EXPECT_EQ(run.output[0], c.output) << c.arguments;
        }
    }
    // The file survives the deletions above, including the one aimed at its own folder.
    EXPECT_EQ(quorvel::test::ReadBytes(folder + "/kept.txt"), "kept");
}

TEST_F(QvVssTest, RefusesWhatItCannotReportWithAnErrorLine)
{
    // The folder with a blank in its name and its file exist, so both are refused for their form
    // and not because they are missing.
    WriteFile("with blank/x", "");
    const wxString refused[] = {
        "-c relative/folder", "-c /no/such/volume", "-c '" + PathOf("with blank") + "'", "-c '" + PathOf("with blank/x") + "'",
        "-d relative",        "-d '/snap shot'",    "-d ''",
        "-c",                 "-d",                 "",
        "-x /",               "-c / extra",
    };
    for (const wxString& arguments : refused) {
        const Run run = RunHelper(arguments);
        EXPECT_NE(run.exitCode, 0) << arguments;
        EXPECT_EQ(run.errors.size(), 1u) << arguments;
        EXPECT_TRUE(run.output.empty()) << arguments;
    }
}
