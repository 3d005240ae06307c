/*
 * Exercises the rules the job editor applies before keeping a job, without any dialog. It covers
 * how the data-type and comparison checkboxes become stored values and a preset compression level,
 * the ordered checks on title, description and data type, the refusal of texts a job file cannot
 * hold, and title clashes that ignore case. It also covers copying schedules between jobs, where
 * copies arrive disabled and are renamed with a " - duplicate" suffix. The source and destination
 * checks run against real folders, files and symbolic links made under the temporary folder of
 * TempDirTest. Each check function returns its problem as a message together with the editor page
 * to show.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/filefn.h>

#include "core/ui/JobEditorRules.h"
#include "platform/ExactFileNames.h"

#include "support/CurrentFolderScope.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

// Each combination of ticked boxes picks one preset level; the table lists all eight combinations
// of the three boxes.
TEST(JobEditorRulesTest, DataTypesPresetTheCompressionLevel)
{
    // One row: the ticked boxes and the level the editor should preset for them.
    struct Case {
        DataTypeBoxes types;
        int level;
    };
    // The flags run audioVideo, documents, other, as the failure message prints them; every row
    // passes 7 as the level in force, and only the row with no box ticked expects 7 back.
    const std::vector<Case> cases = {
        {{true, true, false}, 6}, {{true, true, true}, 6},   {{true, false, true}, 5}, {{true, false, false}, 4},
        {{false, true, true}, 8}, {{false, true, false}, 9}, {{false, false, true}, 6}, {{false, false, false}, 7},
    };
    // Streaming the three flags labels a failing row, for example "101" when audio/video and other
    // are ticked.
    for (const Case& c : cases)
        EXPECT_EQ(PresetCompression(c.types, 7), c.level)
            << c.types.audioVideo << c.types.documents << c.types.other;
    // With several boxes ticked the highest type is stored.
    EXPECT_EQ((DataTypeBoxes{true, false, true}).Stored(), JobDataOther);
    // With no box ticked the stored type is JobDataUnset, the same value a file without a data
    // type is read as.
    EXPECT_EQ((DataTypeBoxes{}).Stored(), JobDataUnset);
    // StoredCompressionLevel turns 0 into 5 and keeps 9, the highest level, unchanged.
    EXPECT_EQ(StoredCompressionLevel(0), 5);
    EXPECT_EQ(StoredCompressionLevel(9), 9);
}

// Several ticked boxes still store a single comparison mode, chosen by a fixed priority.
TEST(JobEditorRulesTest, ComparisonBoxesStoreOneMode)
{
    // With no box ticked the byte-by-byte mode is stored.
    EXPECT_EQ((ComparisonBoxes{}).Stored(), ComparisonByteByByte);
    EXPECT_EQ((ComparisonBoxes{false, true, false}).Stored(), ComparisonSha1Hash);
    // The third box (crc) outranks the second (sha1), and the first box outranks both, as the
    // all-ticked row shows.
    EXPECT_EQ((ComparisonBoxes{false, true, true}).Stored(), ComparisonCrc32Checksum);
    EXPECT_EQ((ComparisonBoxes{true, true, true}).Stored(), ComparisonByteByByte);
    // Of rebuilds the boxes from a stored mode, starting from the boxes currently shown.
    const ComparisonBoxes unchanged{false, true, false};
    // ComparisonUnset leaves the given boxes as they were, so sha1 stays ticked.
    EXPECT_TRUE(ComparisonBoxes::Of(ComparisonUnset, unchanged).sha1);
    // A known mode ticks its own box; here crc becomes set.
    EXPECT_TRUE(ComparisonBoxes::Of(ComparisonCrc32Checksum, unchanged).crc);
}

// Each row expects only the first check that fails, so the table fixes the order: an empty title
// is reported even when description, data type and a taken title would also fail, and the
// description comes before the data type.
TEST(JobEditorRulesTest, BasicsAreCheckedInOrder)
{
    const DataTypeBoxes documents{false, true, false};
    struct Case {
        const char* title;
        const char* description;
        DataTypeBoxes types;
        // takenBy is the title of another job that already holds the entered title, or empty when
        // none does.
        const char* takenBy;
        const char* message;  // nullptr: passes
    };
    // Shared by the "|", "/" and "\\" rows; the "|" row fails here even with no description or
    // type, so the characters are checked before those.
    const char* const forbidden = "A job title can't contain these characters: /\\:?*\"<>| .";
    const char* const control = "A job title can't contain a tab, a line break or another control character.";
    // A title of three spaces passes, so blank titles are neither trimmed nor refused; "photos"
    // against "Photos" gives a message naming the other job's exact title.
    std::vector<Case> cases = {
        {"", "", {}, "Photos", "Please provide a title for the job."},
        {"a|b", "", {}, "", forbidden},
        {"a/b", "x", documents, "", forbidden},
        {"a\\b", "x", documents, "", forbidden},
        {"..", "x", documents, "", "A job title can't be \".\" or \"..\"."},
        {".", "x", documents, "", "A job title can't be \".\" or \"..\"."},
        {"a\x01b", "x", documents, "", control},
        {"tab\t", "x", documents, "", control},
        {"Photos", "", {}, "Photos", "The job title you have entered already belongs to another job."},
        {"photos", "", {}, "Photos",
         "The job title you have entered already belongs to another job as \"Photos\": on some drives titles that "
         "differ only in case share one folder."},
        {"Photos", "", {}, "", "Please provide a job description."},
        {"Photos", "x", {}, "", "Please select the type of data being backed up."},
        {"   ", "x", documents, "", nullptr},
        {"Photos", "x", documents, "", nullptr},
    };
    // 214 single-byte characters are the longest title accepted and 215 are refused; the limit
    // counts bytes, so characters outside ASCII reach it sooner.
    const std::string longest(214, 'a');
    // The row keeps a pointer into the string; both strings live to the end of the test, which
    // keeps those pointers valid through the loop.
    cases.push_back({longest.c_str(), "x", documents, "", nullptr});
    const std::string tooLong(215, 'a');
    cases.push_back({tooLong.c_str(), "x", documents, "",
                     "A job title can't be longer than 214 bytes (a character outside plain ASCII takes 2 to 4)."});
    // Titles go through FromUTF8, so the control bytes and plain ASCII in the rows reach the check
    // unchanged.
    for (const Case& c : cases) {
        const auto problem =
            CheckJobBasics(wxString::FromUTF8(c.title), c.description, c.types, wxString::FromUTF8(c.takenBy));
        if (!c.message) {
            EXPECT_FALSE(problem) << c.title;
            continue;
        }
        // ASSERT ends the row before the problem is read, since an absent problem cannot be
        // dereferenced.
        ASSERT_TRUE(problem) << c.title;
        EXPECT_EQ(problem->message, c.message);
        // Every basic check points the editor at page 0.
        EXPECT_EQ(problem->page, 0);
    }
}

// Every text a job file holds; a character XML cannot hold would make the
// file unreadable at the next start.
TEST(JobEditorRulesTest, TextsAJobFileCannotHoldAreRefusedOnTheirPages)
{
    // Character 7 is a control character that XML 1.0 does not allow, so a text holding it must be
    // refused unless it is a path.
    const wxString bell = wxString("a") + wxUniChar(7);
    // Builds a schedule with only a title and a description, so either one can carry the refused
    // character.
    const auto scheduleTitled = [](const wxString& title, const wxString& description) {
        Schedule schedule;
        schedule.SetTitle(title);
        schedule.SetDescription(description);
        return schedule;
    };
    // what labels the trace, set puts one text into an otherwise valid job, field starts the
    // expected message, and page is where the editor opens: 0 for the description, 1 for
    // schedules, 2 for actions, 3 for filters.
    const struct {
        const char* what;
        std::function<void(Job&)> set;
        const char* field;  // nullptr: passes
        int page;
    } cases[] = {
        {"description", [&](Job& job) { job.SetDescription(bell); }, "The job description", 0},
        {"schedule title", [&](Job& job) { job.AddSchedule(scheduleTitled(bell, "x")); }, "A schedule's title", 1},
        {"schedule description", [&](Job& job) { job.AddSchedule(scheduleTitled("Nightly", bell)); },
         "A schedule's description", 1},
        {"pre-backup action", [&](Job& job) { job.AddPreBackupAction("action: command:" + bell); },
         "A pre-backup action", 2},
        {"post-backup action", [&](Job& job) { job.AddPostBackupAction("action: command:" + bell); },
         "A post-backup action", 2},
        {"include filter", [&](Job& job) { job.SetIncludedFileFilter(bell); }, "The include file filters", 3},
        {"exclude filter", [&](Job& job) { job.SetExcludedFileFilter(bell); }, "The exclude file filters", 3},
        // The file holds folders and files of any name, in their recorded form.
        {"excluded file", [&](Job& job) { job.AddExcludedFile("/data/" + bell); }, nullptr, 0},
        {"excluded folder", [&](Job& job) { job.AddExcludedFolder("/data/" + bell + "/"); }, nullptr, 0},
        {"source", [&](Job& job) { job.SetSource("/data/" + bell + "/"); }, nullptr, 0},
        {"destination", [&](Job& job) { job.SetDestination("/backups/" + bell + "/"); }, nullptr, 0},
        {"source of Latin-1", [&](Job& job) { job.SetSource(platform::NameOfBytes("/data/d\xE9t\xE9/")); }, nullptr,
         0},
        {"not a character", [&](Job& job) { job.SetDescription(wxString(wxUniChar(0xFFFF))); },
         "The job description", 0},
        {"tab and line breaks", [&](Job& job) { job.SetDescription("a\tb\r\nc"); }, nullptr, 0},
        {"a nul", [&](Job& job) { job.SetIncludedFileFilter(wxString("*.txt") + wxUniChar(0)); },
         "The include file filters", 3},
        {"the first page first",
         [&](Job& job) {
             // The destination here holds the refused character yet passes, so the pre-backup
             // action on page 2 is the problem reported.
             job.SetDestination("/backups/" + bell + "/");
             job.AddPreBackupAction("action: command:" + bell);
         },
         "A pre-backup action", 2},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // The title, description, source and destination set below pass by themselves, so any
        // problem comes only from what the row adds.
        Job job;
        job.SetTitle("Documents");
        job.SetDescription("Letters");
        job.SetSource("/data/");
        job.SetDestination("/backups/");
        each.set(job);
        // Rows also show 0xFFFF and a NUL are refused, while a tab, a carriage return and a line
        // feed are accepted.
        const auto problem = CheckJobTexts(job);
        if (!each.field) {
            EXPECT_FALSE(problem);
            continue;
        }
        ASSERT_TRUE(problem);
        // The row's field prefix is followed by one fixed sentence.
        EXPECT_EQ(problem->message, wxString(each.field) + " can't contain control characters other than tabs and "
                                                           "line breaks.");
        EXPECT_EQ(problem->page, each.page);
    }
}

// Titles that differ only in case name one folder on some drives: another
// job's title is taken in any case, but the edited job may change the case
// of its own. Two jobs stored before that rule keep their titles.
TEST(JobEditorRulesTest, ATitleOfAnotherJobIsTakenIgnoringCaseWhenEditingToo)
{
    // Three jobs already listed; the third title has characters outside ASCII, so matching that
    // ignores case is checked beyond plain letters.
    std::vector<Job> jobs(3);
    jobs[0].SetTitle("Photos");
    jobs[1].SetTitle("Music");
    jobs[2].SetTitle(wxString::FromUTF8("\xC3\x89t\xC3\xA9"));  // "Été"
    // edited is the title of the job open in the editor, empty for a new job; title is what the
    // user entered; takenBy is the job expected to own it, or empty.
    const struct {
        const char* edited;
        const char* title;
        const char* takenBy;
    } cases[] = {
        {"", "Photos", "Photos"},
        {"", "photos", "Photos"},
        {"", "PHOTOS", "Photos"},
        {"", "\xC3\xA9T\xC3\x89", "\xC3\x89t\xC3\xA9"},
        {"", "Photo", ""},
        {"", "Photos ", ""},
        {"Photos", "Photos", ""},
        {"Photos", "photos", ""},
        {"Photos", "MUSIC", "Music"},
        {"Music", "photoS", "Photos"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.edited) + " -> " + each.title);
        // "Photo" and "Photos " are free because the whole title must match and is not trimmed;
        // editing "Photos" may switch its own case but not take "MUSIC", which Music owns.
        EXPECT_EQ(JobTitleTakenBy(jobs, wxString::FromUTF8(each.edited), wxString::FromUTF8(each.title)),
                  wxString::FromUTF8(each.takenBy));
    }

    // Stored before the rule: each keeps its title, neither takes the other's.
    std::vector<Job> stored(2);
    // Two jobs whose titles differ only in case.
    stored[0].SetTitle("Photos");
    stored[1].SetTitle("photos");
    // Keeping one's own title exactly is never refused, even though the other job's title matches
    // it when case is ignored.
    EXPECT_EQ(JobTitleTakenBy(stored, "Photos", "Photos"), "");
    EXPECT_EQ(JobTitleTakenBy(stored, "photos", "photos"), "");
    // "photos" and "PHOTOS" now differ from the edited job's own title, so the other job,
    // "photos", owns them.
    EXPECT_EQ(JobTitleTakenBy(stored, "Photos", "photos"), "photos");
    EXPECT_EQ(JobTitleTakenBy(stored, "Photos", "PHOTOS"), "photos");
}

namespace {

// Schedules start enabled so the tests can see that copies arrive disabled.
Schedule Titled(const char* title, const char* description)
{
    Schedule schedule;
    schedule.SetTitle(title);
    schedule.SetDescription(description);
    schedule.SetEnabled(true);
    return schedule;
}

// Titles as UTF-8 std::strings compare against plain literals and print readably when a check
// fails.
std::vector<std::string> TitlesOf(const Job& job)
{
    std::vector<std::string> titles;
    for (const Schedule& schedule : job.GetSchedules())
        titles.push_back(schedule.GetTitle().utf8_string());
    return titles;
}

}  // namespace

TEST(JobEditorRulesTest, CopiedSchedulesAreDisabledAndRenamedOnce)
{
    // daily differs from the target's own "Daily" only in its description.
    Schedule daily = Titled("Daily", "Every day");
    Job target;
    target.AddSchedule(Titled("Daily", "Mine"));
    // The copied "Daily" clashes with the target's and is renamed with " - duplicate"; "Weekly"
    // keeps its title.
    CopySchedulesInto(target, {daily, Titled("Weekly", "Sundays")});
    EXPECT_EQ(TitlesOf(target), (std::vector<std::string>{"Daily", "Daily - duplicate", "Weekly"}));
    // The target's own schedule stays enabled, while both copies come in disabled.
    EXPECT_TRUE(target.GetSchedules()[0].enabled);
    EXPECT_FALSE(target.GetSchedules()[1].enabled);
    EXPECT_FALSE(target.GetSchedules()[2].enabled);
    // The same copy again equals the one already there.
    CopySchedulesInto(target, {daily});
    // The count stays at three; no second duplicate is made.
    EXPECT_EQ(target.GetSchedules().size(), 3u);
}

TEST(JobEditorRulesTest, CopiedSchedulesKeepTitlesOfTheirOwn)
{
    // Three schedules titled "Daily" that differ only in description: the target's own and one
    // each from two other jobs.
    const Schedule own = Titled("Daily", "Mine");
    const Schedule fromPhotos = Titled("Daily", "Photos at noon");
    const Schedule fromMusic = Titled("Daily", "Music at night");
    // copies lists the CopySchedulesInto calls made in turn and titles the target's titles
    // afterwards; a second clash is numbered 2, and in the row with a hand-made "Daily - duplicate
    // 2", fromPhotos takes the free "Daily - duplicate" while fromMusic skips the taken 2 and
    // becomes "Daily - duplicate 3".
    const struct {
        const char* what;
        std::vector<std::vector<Schedule>> copies;
        std::vector<std::string> titles;
    } cases[] = {
        {"two jobs' schedules of one title", {{fromPhotos}, {fromMusic}},
         {"Daily", "Daily - duplicate", "Daily - duplicate 2"}},
        {"copying again adds nothing", {{fromPhotos}, {fromMusic}, {fromMusic}, {fromPhotos}},
         {"Daily", "Daily - duplicate", "Daily - duplicate 2"}},
        {"two schedules of one title from one job", {{fromPhotos, fromMusic, fromMusic}},
         {"Daily", "Daily - duplicate", "Daily - duplicate 2"}},
        {"a numbered title already taken", {{Titled("Daily - duplicate 2", "By hand")}, {fromPhotos}, {fromMusic}},
         {"Daily", "Daily - duplicate 2", "Daily - duplicate", "Daily - duplicate 3"}},
        {"a title the job did not have, copied twice", {{Titled("Evenings", "At six")}, {Titled("Evenings", "At six")}},
         {"Daily", "Evenings"}},
        {"the same job's schedules copied twice", {{fromPhotos, Titled("Evenings", "At six")},
                                                   {fromPhotos, Titled("Evenings", "At six")}},
         {"Daily", "Daily - duplicate", "Evenings"}},
    };
    // A schedule equal to one already copied adds nothing, whether it comes in a later call or
    // twice within one call.
    for (const auto& each : cases) {
        Job target;
        // Each row starts from a target holding only its own "Daily".
        target.AddSchedule(own);
        for (const std::vector<Schedule>& copy : each.copies)
            CopySchedulesInto(target, copy);
        EXPECT_EQ(TitlesOf(target), each.titles) << each.what;
    }
}

TEST(JobEditorRulesTest, ASchedulesCopyTickedSinceIsNotCopiedAgain)
{
    const Schedule evenings = Titled("Evenings", "At six");
    // own is the target's schedule before the first copy, and titles what it holds after the
    // second.
    const struct {
        const char* what;
        Schedule own;
        std::vector<std::string> titles;
    } cases[] = {
        {"copied under its own title", Titled("Daily", "Mine"), {"Daily", "Evenings"}},
        {"copied under a duplicate's title", Titled("Evenings", "Mine"), {"Evenings", "Evenings - duplicate"}},
        {"the job's own ticked schedule", evenings, {"Evenings"}},
    };
    // When own equals evenings even the first copy adds nothing; when own is an "Evenings" with
    // another description, the copy becomes "Evenings - duplicate" and is still recognised after
    // being ticked.
    for (const auto& each : cases) {
        Job target;
        target.AddSchedule(each.own);
        CopySchedulesInto(target, {evenings});
        // The user ticks the copy, saves the job and copies again.
        for (Schedule& schedule : target.GetSchedules())
            schedule.SetEnabled(true);
        CopySchedulesInto(target, {evenings});
        EXPECT_EQ(TitlesOf(target), each.titles) << each.what;
    }
}

// Fixture over TempDirTest, whose PathOf, WriteFile and Root give the location tests a private
// folder.
class JobEditorLocationsTest : public quorvel::test::TempDirTest {};

// The source must exist; the destination may be missing (the editor then
// asks whether to make it), but nothing other than a folder may stand there.
TEST_F(JobEditorLocationsTest, TheSourceMustExistAndTheDestinationBeAFolderOrNothing)
{
    // A real source folder, a plain file, a link to that folder and a link whose target "gone"
    // does not exist.
    const wxString existing = PathOf("source");
    ASSERT_TRUE(wxMkdir(existing));
    WriteFile("a file", "x");
    ASSERT_EQ(::symlink(existing.fn_str(), PathOf("link to a folder").fn_str()), 0);
    ASSERT_EQ(::symlink(PathOf("gone").fn_str(), PathOf("link to nothing").fn_str()), 0);
    // Both calls give a valid destination, so only the source can be at fault; empty and missing
    // get the same text.
    EXPECT_EQ(CheckJobLocations("", existing)->message, "Please provide a valid backup source.");
    EXPECT_EQ(CheckJobLocations(PathOf("missing"), existing)->message, "Please provide a valid backup source.");
    // refused is whether CheckJobLocations reports the destination, missing is what
    // IsMissingDestination says; a dangling link counts as missing and is not refused, while a
    // file, or any path below a file, is refused and is not missing.
    const struct {
        const char* destination;
        bool refused;
        bool missing;
    } cases[] = {
        {"source", false, false},
        {"link to a folder", false, false},
        {"missing", false, true},
        {"missing/deeper/", false, true},
        {"link to nothing", false, true},
        {"a file", true, false},
        {"a file/below", true, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.destination);
        const auto problem = CheckJobLocations(existing, PathOf(each.destination));
        EXPECT_EQ(problem.has_value(), each.refused);
        if (problem) {
            EXPECT_EQ(problem->message, "Please provide a valid backup destination.");
            // Location problems point the editor at page 5.
            EXPECT_EQ(problem->page, 5);
        }
        EXPECT_EQ(IsMissingDestination(PathOf(each.destination)), each.missing);
    }
}

// A missing destination is made with its parents; one that cannot be made
// is told with the system's reason.
TEST_F(JobEditorLocationsTest, AMissingDestinationIsMadeWithItsParentsOrTheReasonIsGiven)
{
    // why receives the system's reason text when a folder cannot be made.
    wxString why;
    // Three missing levels are made at once, and a trailing separator is accepted.
    EXPECT_TRUE(MakeDestinationFolder(PathOf("drive/backups/mine/"), why)) << why;
    EXPECT_TRUE(wxDirExists(PathOf("drive/backups/mine")));
    // A folder already there counts as success, with or without the trailing separator.
    EXPECT_TRUE(MakeDestinationFolder(PathOf("drive/backups/mine"), why)) << "an existing folder will do";

    // A dangling link occupies the name, so making a folder there fails with the EEXIST text "File
    // exists" and the link's target is not created.
    ASSERT_EQ(::symlink(PathOf("gone").fn_str(), PathOf("link to nothing").fn_str()), 0);
    EXPECT_FALSE(MakeDestinationFolder(PathOf("link to nothing"), why));
    EXPECT_EQ(why, "File exists");
    EXPECT_FALSE(wxDirExists(PathOf("gone"))) << "a link's target is not made";
    // Both texts quote the path as given, trailing separator included; the second ends with the
    // reason and a full stop.
    EXPECT_EQ(MissingDestinationQuestion("/media/usb/backups/"),
              "The destination folder \"/media/usb/backups/\" does not exist. Create it?");
    EXPECT_EQ(DestinationNotMadeText("/media/usb/backups/", "Permission denied"),
              "The destination folder \"/media/usb/backups/\" could not be created: Permission denied.");
}

// Permissions hold for the user: a folder that the user may not write in
// gets no destination made below it.
TEST_F(JobEditorLocationsTest, ADestinationInAFolderTheUserMayNotWriteIsNotMade)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    // Mode 0500 lets the owner read and enter the folder but not create entries in it, so making a
    // folder below it fails with EACCES, "Permission denied".
    ASSERT_TRUE(wxMkdir(PathOf("read-only"), 0500));
    wxString why;
    // The destination still counts as missing; only making it fails.
    EXPECT_TRUE(IsMissingDestination(PathOf("read-only/backups")));
    EXPECT_FALSE(MakeDestinationFolder(PathOf("read-only/backups/mine"), why));
    EXPECT_EQ(why, "Permission denied");
    // Not even the first level, "backups", is left behind.
    EXPECT_FALSE(wxDirExists(PathOf("read-only/backups")));
}

// A folder that is not a full path is refused even when a folder of that
// name lies in the folder the program was started from.
TEST_F(JobEditorLocationsTest, BothFoldersMustBeFullPaths)
{
    const wxString existing = PathOf("source");
    ASSERT_TRUE(wxMkdir(existing));
    // A folder literally named "~" is made, so "~" and "~/../source" name real folders below
    // Root().
    ASSERT_TRUE(wxMkdir(PathOf("~")));
    quorvel::test::CurrentFolderScope inRoot(Root());
    // Each relative form names an existing folder from the current folder, as the assertion
    // confirms, so being relative is the only ground for refusal; each is tried as source and as
    // destination.
    for (const wxString relative : {"source", "./source", "source/", "~", "~/../source"}) {
        ASSERT_TRUE(wxDirExists(relative)) << relative;
        const auto source = CheckJobLocations(relative, existing);
        ASSERT_TRUE(source) << relative;
        EXPECT_EQ(source->message, "Please provide a valid backup source.");
        // The source and destination problems both use page 5.
        EXPECT_EQ(source->page, 5);
        const auto destination = CheckJobLocations(existing, relative);
        ASSERT_TRUE(destination) << relative;
        EXPECT_EQ(destination->message, "Please provide a valid backup destination.");
        EXPECT_EQ(destination->page, 5);
    }
}
