// The job record: identity, lists without duplicates, schedules, catalogue,
// notes, status texts and folders.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/AppendUnlisted.h"
#include "core/Paths.h"
#include "jobs/Job.h"
#include "JobFieldsSupport.h"
#include "ScheduleTestSupport.h"
#include "support/CurrentFolderScope.h"
#include "support/TempDirTest.h"

namespace {

const wxString kSep(kPathSeparator);

// Path texts are built from this separator, not a literal slash, so every expected path follows
// kPathSeparator on whichever system the tests run.
Job BaseJob()
{
    // Each call builds an equal job, with both folders ending in the separator; the identity cases
    // compare two of these after changing one of them.
    Job job;
    job.SetTitle("Photos");
    job.SetDescription("Family photos");
    job.SetSource(kSep + "home" + kSep + "u" + kSep + "Photos" + kSep);
    job.SetDestination(kSep + "mnt" + kSep + "backup" + kSep);
    return job;
}

Schedule NamedSchedule(const wxString& title, bool enabled)
{
    // The description is fixed, so two schedules from this builder differ only by their title and
    // their enabled flag.
    Schedule schedule;
    schedule.SetTitle(title);
    schedule.SetDescription("at night");
    schedule.SetEnabled(enabled);
    return schedule;
}

// A job whose every field, run-time ones included, differs from a default
// job's and from the same builder's with another `tag`.
Job JobWithEveryField(const wxString& tag, int number)
{
    Job job;
    job.SetTitle("Title " + tag);
    job.SetDescription("Description " + tag);
    job.SetSource(kSep + "source" + tag);
    job.SetDestination(kSep + "destination" + tag);
    // The level stays within 1 to 9: tag number 1 gives 2 and tag number 2 gives 3, and both
    // differ from a new job's default of 5.
    job.SetCompressionLevel(number % 9 + 1);
    // Number 1 gives enum values 1 here and 2 for the comparison mode below; number 2 gives 2 and
    // 0, so the two builds differ in both fields.
    job.SetDataType(static_cast<JobDataType>(number % 3));
    job.SetComparisonMode(static_cast<FileComparisonMode>((number + 1) % 3));
    // Only odd numbers switch shadow copies on, so builds 1 and 2 differ here too.
    job.SetUseVss(number % 2 == 1);
    job.SetIncludedFileFilter("*.in" + tag);
    job.SetExcludedFileFilter("*.out" + tag);
    job.AddExcludedFile(kSep + "file" + tag);
    job.AddExcludedFolder(kSep + "folder" + tag);
    job.AddPreBackupAction("action: command:before " + tag);
    job.AddPostBackupAction("action: command:after " + tag);
    Schedule schedule = NamedSchedule("Schedule " + tag, true);
    // The hour wraps at 24 so it stays a valid time: number 1 gives a full backup daily at 01:00.
    schedule.full = quorvel::test::Daily({number % 24, 0, 0});
    job.AddSchedule(schedule);
    // The remainder picks one of the six statuses, 0 to 5, that StatusAndKindTexts names.
    job.SetStatus(static_cast<JobStatus>(number % 6));
    job.SetSourceSize(1000 + number);
    job.SetSourceFileCount(10 + number);
    job.SetBackupFile(kSep + "archive" + tag + ".zip");
    job.SetShadowCopyPath(kSep + "shadow" + tag);
    // The day stays within 1 to 28, which is valid in every month.
    job.AddBackup(quorvel::test::At(2016, 5, number % 28 + 1, 8, 0, 0), kSep + "b" + tag + ".zip", "Full");
    // The note names the same archive as the catalogue entry just added, so each tag's note is
    // tied to its own backup.
    job.SetBackupNote(kSep + "b" + tag + ".zip", "note " + tag);
    // Starting a timer here gives the job a run-time timer handle, so the copy test can compare
    // handles between copies.
    job.StartTimer(3600, BackupTypeNone);
    return job;
}

}  // namespace

TEST(JobTest, CopyingAndAssigningTakeEveryField)
{
    const Job original = JobWithEveryField("one", 1);
    const std::string expected = quorvel::test::AllFieldsText(original);
    // Both texts must differ from the original's before any equality below counts: a field the
    // text did not vary could otherwise match by chance.
    ASSERT_NE(expected, quorvel::test::AllFieldsText(JobWithEveryField("two", 2)));
    ASSERT_NE(expected, quorvel::test::AllFieldsText(Job()));

    const Job copied(original);
    EXPECT_EQ(quorvel::test::AllFieldsText(copied), expected);

    // The target already holds every field with other values, so any field the assignment skipped
    // would still show the "two" values in the text.
    Job assigned = JobWithEveryField("two", 2);
    assigned = original;
    EXPECT_EQ(quorvel::test::AllFieldsText(assigned), expected);
    EXPECT_EQ(assigned.GetTimer(), original.GetTimer()) << "every copy drives the same timer";

    Job fresh;
    // Assigning into a default job checks that fields the target never had are filled in as well.
    fresh = original;
    EXPECT_EQ(quorvel::test::AllFieldsText(fresh), expected);

    Job self = original;
    const Job& alias = self;
    // Self-assignment through a reference: an assignment that cleared the target before reading
    // the source would lose every field here.
    self = alias;
    EXPECT_EQ(quorvel::test::AllFieldsText(self), expected);
}

TEST(JobTest, TheEditorsFieldsAreTakenAndTheRunTimeFactsStay)
{
    Job listed = JobWithEveryField("listed", 1);
    // The run-time facts are captured before the edit, so the check after it shows that
    // TakeEditorFields left them alone.
    const std::string runTime = quorvel::test::RunTimeFieldsText(listed);
    const Job edited = JobWithEveryField("edited", 2);

    listed.TakeEditorFields(edited);

    // The texts written to the job file must now match the edited job's, because every one of
    // those fields comes from the editor.
    EXPECT_EQ(quorvel::test::JobFileText(listed), quorvel::test::JobFileText(edited));
    EXPECT_EQ(quorvel::test::RunTimeFieldsText(listed), runTime);
}

TEST(JobTest, IdentityIsTitleDescriptionAndFolders)
{
    // Each case changes a fresh BaseJob; `same` says whether the two jobs must still compare
    // equal.
    const struct {
        const char* what;
        std::function<void(Job&)> change;
        bool same;
    } cases[] = {
        {"source without its separator", [](Job& j) { j.SetSource(j.GetSource().BeforeLast(kPathSeparator)); }, true},
        {"destination without its separator",
         [](Job& j) { j.SetDestination(j.GetDestination().BeforeLast(kPathSeparator)); }, true},
        {"other schedules", [](Job& j) { j.AddSchedule(NamedSchedule("Nightly", true)); }, true},
        {"other filters", [](Job& j) { j.SetExcludedFileFilter(".tmp"); j.AddExcludedFile("/x"); }, true},
        {"other status", [](Job& j) { j.SetStatus(JobStatusFailed); }, true},
        {"other settings", [](Job& j) { j.SetCompressionLevel(9); j.SetUseVss(true); }, true},
        {"other title", [](Job& j) { j.SetTitle("photos"); }, false},
        {"other description", [](Job& j) { j.SetDescription("Family photos "); }, false},
        {"other source", [](Job& j) { j.SetSource(j.GetSource() + "2"); }, false},
        {"other destination", [](Job& j) { j.SetDestination(kSep + "mnt" + kSep); }, false},
    };
    const Job base = BaseJob();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Job other = BaseJob();
        c.change(other);
        // Both operand orders are checked so that a one-sided comparison cannot pass.
        EXPECT_EQ(other == base, c.same);
        EXPECT_EQ(base == other, c.same);
    }
}

TEST(JobTest, FolderGettersAddTheSeparatorWithoutWriting)
{
    Job job;
    job.SetSource(kSep + "data");
    const Job& reader = job;
    // The second read must give the same text, so the separator a getter adds does not pile up and
    // is not stored, since the job is read through a const reference.
    EXPECT_EQ(reader.GetSource(), kSep + "data" + kSep);
    EXPECT_EQ(reader.GetSource(), kSep + "data" + kSep);
    job.SetSource("");
    // An empty folder stays empty and gets no separator.
    EXPECT_EQ(reader.GetSource(), "");
    EXPECT_EQ(reader.GetDestination(), "");

    // An assigned job reads its folders with the separator; it keeps
    // everything, its identity included.
    job.SetSource(kSep + "a");
    job.SetDestination(kSep + "b");
    Job assigned;
    assigned = job;
    // The folders were set without a trailing separator; the assigned copy reads them with one,
    // just as the original does.
    EXPECT_EQ(assigned.GetDestination(), kSep + "b" + kSep);
    EXPECT_EQ(assigned.GetSource(), kSep + "a" + kSep);
    EXPECT_TRUE(assigned == job);
}

// Labelled "threads" by its suite's name: a getter that wrote to the shared
// job (say, to store the separator it adds) is a data race that the thread
// sanitizer run reports even when the values read happen to come out right.
TEST(JobThreads, SharedCopiesAreReadFromSeveralThreads)
{
    Job job = BaseJob();
    job.SetSource(kSep + "data");
    const Job shared = job;
    constexpr int kReaders = 4;
    // Counts the threads that have started; each one spins until all four have arrived.
    std::atomic<int> ready{0};
    // Mismatches are counted rather than asserted inside the threads, and checked once all threads
    // have joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            // All readers start together, so that their reads overlap.
            ++ready;
            while (ready < kReaders)
                std::this_thread::yield();
            for (int n = 0; n < 2000; ++n) {
                Job copy;
                // Each pass assigns from the shared job as well as reading it, so copying from it
                // also runs while the others read.
                copy = shared;
                if (shared.GetSource() != kSep + "data" + kSep || shared.GetTitle() != "Photos" ||
                    shared.GetDestination() != kSep + "mnt" + kSep + "backup" + kSep || !(copy == shared))
                    ++wrong;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(shared.GetSource(), kSep + "data" + kSep);
}

TEST(JobTest, ListsRefuseEqualTexts)
{
    // One job receives all four lists, so "a" added to one list must not block "a" in another.
    Job job;
    using Add = bool (Job::*)(const wxString&);
    for (Add add : {&Job::AddExcludedFile, &Job::AddExcludedFolder, &Job::AddPreBackupAction,
                    &Job::AddPostBackupAction}) {
        EXPECT_TRUE((job.*add)("a"));
        // The comparison is case-sensitive: "A" is taken after "a", and only an exact repeat is
        // refused, returning false.
        EXPECT_TRUE((job.*add)("A"));
        EXPECT_FALSE((job.*add)("a"));
    }
    EXPECT_EQ(job.GetExcludedFiles(), (std::vector<wxString>{"a", "A"}));
    EXPECT_EQ(job.GetExcludedFolders().size(), 2u);
    EXPECT_EQ(job.GetPreBackupActions().size(), 2u);
    EXPECT_EQ(job.GetPostBackupActions().size(), 2u);
}

TEST(JobTest, SchedulesAreAddedOnceAndEnabledByTitle)
{
    Job job;
    job.SetStatus(JobStatusDisabled);
    job.AddSchedule(NamedSchedule("Nightly", false));
    // An equal schedule added a second time is dropped, so the four calls leave two schedules.
    job.AddSchedule(NamedSchedule("Nightly", false));
    job.AddSchedule(NamedSchedule("Weekly", false));
    job.AddSchedule(NamedSchedule("Weekly", false));
    ASSERT_EQ(job.GetSchedules().size(), 2u);
    EXPECT_TRUE(job.IsDisabled());
    // With its status set to Disabled and no schedule enabled, the job reports "Disabled" as its
    // active schedule title.
    EXPECT_EQ(job.GetActiveScheduleTitle(), "Disabled");

    // Titles must match exactly: "weekly" finds nothing and returns false, and the status stays
    // Disabled.
    EXPECT_FALSE(job.EnableSchedule("weekly"));
    EXPECT_EQ(job.GetStatus(), JobStatusDisabled);
    EXPECT_TRUE(job.EnableSchedule("Weekly"));
    EXPECT_EQ(job.GetStatus(), JobStatusScheduled);
    // Enabling "Weekly" left the first schedule, "Nightly", disabled.
    EXPECT_FALSE(job.GetSchedules()[0].enabled);
    EXPECT_EQ(job.GetActiveScheduleTitle(), "Weekly");
    EXPECT_TRUE(job.EnableSchedule("Nightly"));
    // Once "Nightly" is enabled it is the active title, even though "Weekly" was enabled before
    // it.
    EXPECT_EQ(job.GetActiveScheduleTitle(), "Nightly");
}

namespace {

// Schedules that differ from one another in a single field each, in every
// field that makes two schedules different.
std::vector<Schedule> SchedulesDifferingInOneField()
{
    Schedule base = NamedSchedule("Nightly", true);
    base.description = "Every night";
    // Every part gets a start time, an interval and two days, so the swap, repeat and clear
    // changes below each yield a different part.
    for (SchedulePart* part : {&base.full, &base.differential, &base.incremental}) {
        *part = quorvel::test::Daily({8, 0, 0}, {1, 0, 0});
        part->jobDays = {"Monday", "Tuesday"};
    }
    // The first change does nothing, so the base schedule itself is in the list.
    const std::vector<std::function<void(Schedule&)>> changes = {
        [](Schedule&) {},
        [](Schedule& s) { s.title = "Weekly"; },
        [](Schedule& s) { s.description = ""; },
        [](Schedule& s) { s.enabled = false; },
    };
    const std::vector<std::function<void(SchedulePart&)>> partChanges = {
        [](SchedulePart& p) { p.daily = !p.daily; },
        [](SchedulePart& p) { p.certainDays = !p.certainDays; },
        [](SchedulePart& p) { p.weekly = !p.weekly; },
        [](SchedulePart& p) { p.onceDaily = !p.onceDaily; },
        [](SchedulePart& p) { p.intervals = !p.intervals; },
        [](SchedulePart& p) { p.enabled = !p.enabled; },
        [](SchedulePart& p) { p.SetHour(9); },
        [](SchedulePart& p) { p.SetMinute(1); },
        [](SchedulePart& p) { p.SetSecond(1); },
        [](SchedulePart& p) { p.SetIntervalHour(2); },
        [](SchedulePart& p) { p.SetIntervalMinute(1); },
        [](SchedulePart& p) { p.SetIntervalSecond(1); },
        [](SchedulePart& p) { std::swap(p.jobDays[0], p.jobDays[1]); },
        [](SchedulePart& p) { p.AddJobDay("Tuesday"); },
        [](SchedulePart& p) { p.jobDays.clear(); },
    };
    std::vector<Schedule> schedules;
    for (const auto& change : changes) {
        schedules.push_back(base);
        change(schedules.back());
    }
    // The same fifteen part changes are applied to each of the three parts through a member
    // pointer, giving 4 + 3 × 15 = 49 schedules.
    for (SchedulePart Schedule::*part : {&Schedule::full, &Schedule::differential, &Schedule::incremental}) {
        for (const auto& change : partChanges) {
            schedules.push_back(base);
            change(schedules.back().*part);
        }
    }
    return schedules;
}

}  // namespace

TEST(JobTest, SchedulesAddedTogetherAreThoseAddedOneByOne)
{
    const std::vector<Schedule> distinct = SchedulesDifferingInOneField();
    // Each distinct schedule several times over, and many more that differ
    // by title only.
    std::vector<Schedule> added;
    // Three reversed copies of all 49 make every schedule a repeat twice over, in an order unlike
    // the base list.
    for (int round = 0; round < 3; ++round)
        added.insert(added.end(), distinct.rbegin(), distinct.rend());
    for (int number = 0; number < 4000; ++number) {
        // Numbers 0 to 1999 each come twice: for 2049, 2049 % 2000 = 49 and 49 % 49 = 0, giving a
        // copy of the first schedule titled "Numbered 49".
        added.push_back(distinct[number % 2000 % distinct.size()]);
        added.back().title = wxString::Format("Numbered %d", number % 2000);
    }

    // The second start list already holds a repeat; it is kept, since it is assigned directly
    // rather than added.
    for (const std::vector<Schedule>& before : {std::vector<Schedule>{}, {distinct[3], distinct[3], distinct[7]}}) {
        Job oneByOne;
        oneByOne.GetSchedules() = before;
        for (const Schedule& schedule : added)
            oneByOne.AddSchedule(schedule);
        Job together;
        together.GetSchedules() = before;
        together.AddSchedules(added);

        // The new titles add 2000 schedules to the 49: an empty start ends at 2049, and the other
        // start ends at 3 + 49 + 2000 − 2 = 2050, because its two distinct schedules are already
        // listed.
        EXPECT_EQ(together.GetSchedules().size(), before.size() + distinct.size() + 2000 - (before.empty() ? 0 : 2));
        // Vector equality also checks order, so AddSchedules must keep the order that one-by-one
        // adding gives.
        EXPECT_TRUE(together.GetSchedules() == oneByOne.GetSchedules());
    }
}

TEST(JobTest, TextsAddedTogetherAreThoseAddedOneByOne)
{
    // Mixed case, empty texts, repeats and a text built from UTF-8 bytes, followed by 6000 paths
    // of which 2000 repeat.
    std::vector<wxString> added = {"b", "a", "B", "b", "", "a", wxString::FromUTF8("\xc3\xa9"), "", "c"};
    for (int number = 0; number < 6000; ++number)
        added.push_back(wxString::Format("/home/user/file %d", number % 4000));

    for (const std::vector<wxString>& before : {std::vector<wxString>{}, {"c", "x", "x"}}) {
        Job oneByOne;
        oneByOne.GetExcludedFiles() = before;
        for (const wxString& text : added)
            oneByOne.AddExcludedFile(text);
        std::vector<wxString> together = before;
        // AppendUnlisted is checked against AddExcludedFile: the "c" in the start list refuses the
        // added "c", while its own repeated "x" stays.
        AppendUnlisted(together, added);
        EXPECT_EQ(together, oneByOne.GetExcludedFiles());
    }
}

TEST(JobTest, SchedulesAndPartsCompareByValue)
{
    Schedule a = NamedSchedule("Nightly", true);
    Schedule b = a;
    EXPECT_TRUE(a == b);
    // Schedules compare their parts by value, days included, so adding a day breaks equality and
    // adding it to the other restores it.
    b.GetFull().AddJobDay("Monday");
    EXPECT_FALSE(a == b);
    a.GetFull().AddJobDay("Monday");
    EXPECT_TRUE(a == b);
    b.SetEnabled(false);
    EXPECT_FALSE(a == b);

    std::vector<Schedule> list = {NamedSchedule("x", false), a, a};
    // FindSchedule returns the first equal entry, index 1 rather than 2, and the end iterator when
    // no entry is equal.
    EXPECT_EQ(FindSchedule(list.begin(), list.end(), a) - list.begin(), 1);
    EXPECT_EQ(FindSchedule(list.begin(), list.end(), b), list.end());
}

TEST(JobTest, DayNamesAreTakenOnlyWhenExact)
{
    SchedulePart part;
    // A wrong case, an abbreviation and a leading space are all ignored without error.
    part.AddJobDay("monday");
    part.AddJobDay("Mon");
    part.AddJobDay(" Monday");
    EXPECT_TRUE(part.jobDays.empty());
    part.AddJobDay("Monday");
    part.AddJobDay("Monday");
    part.AddJobDay("Sunday");
    // Unlike the job's lists, a day's repeat is kept, so "Monday" appears twice.
    EXPECT_EQ(part.jobDays, (std::vector<wxString>{"Monday", "Monday", "Sunday"}));
    EXPECT_EQ(SchedulePart::GetWeekDayNames(),
              (std::vector<wxString>{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}));
}

TEST(JobTest, PartsCompareFlagsTimesAndDaysInOrder)
{
    SchedulePart a;
    a.daily = true;
    a.onceDaily = true;
    a.enabled = true;
    a.startTime = {8, 0, 0};
    a.interval = {1, 0, 0};
    a.AddJobDay("Monday");
    a.AddJobDay("Tuesday");

    const struct {
        const char* what;
        std::function<void(SchedulePart&)> change;
    } differences[] = {
        {"flag", [](SchedulePart& p) { p.weekly = true; }},
        {"enabled", [](SchedulePart& p) { p.enabled = false; }},
        {"start second", [](SchedulePart& p) { p.SetSecond(1); }},
        {"interval minute", [](SchedulePart& p) { p.SetIntervalMinute(1); }},
        {"day order", [](SchedulePart& p) { std::swap(p.jobDays[0], p.jobDays[1]); }},
        {"day repeated", [](SchedulePart& p) { p.AddJobDay("Tuesday"); }},
    };
    SchedulePart same = a;
    EXPECT_TRUE(same == a);
    for (const auto& d : differences) {
        SCOPED_TRACE(d.what);
        SchedulePart other = a;
        d.change(other);
        EXPECT_FALSE(other == a);
    }
}

TEST(JobTest, StatusAndKindTexts)
{
    const char* statuses[] = {"Enabled", "Disabled", "Failed", "Running", "Scheduled", "Warnings"};
    // Status texts are indexed 0 to 5; 6 and -1 fall outside and give an empty text.
    for (int status = 0; status <= 5; ++status)
        EXPECT_EQ(Job::StatusToString(status), statuses[status]);
    EXPECT_EQ(Job::StatusToString(6), "");
    EXPECT_EQ(Job::StatusToString(-1), "");

    EXPECT_EQ(BackupTypeName(BackupTypeFull), "Full Backup");
    EXPECT_EQ(BackupTypeName(BackupTypeDifferential), "Differential Backup");
    EXPECT_EQ(BackupTypeName(BackupTypeIncremental), "Incremental Backup");
    // The long name of BackupTypeNone is "Disabled", while its short name is empty.
    EXPECT_EQ(BackupTypeName(BackupTypeNone), "Disabled");
    EXPECT_EQ(BackupTypeName(4), "");
    EXPECT_EQ(BackupTypeName(-1), "");
    EXPECT_EQ(BackupTypeShortName(BackupTypeFull), "Full");
    EXPECT_EQ(BackupTypeShortName(BackupTypeDifferential), "Differential");
    EXPECT_EQ(BackupTypeShortName(BackupTypeIncremental), "Incremental");
    EXPECT_EQ(BackupTypeShortName(BackupTypeNone), "");
    EXPECT_EQ(BackupTypeShortName(-1), "");
}

TEST(JobTest, DefaultsOfANewJob)
{
    const Job job;
    EXPECT_EQ(job.GetCompressionLevel(), 5);
    EXPECT_EQ(job.GetDataType(), JobDataUnset);
    EXPECT_EQ(job.GetComparisonMode(), ComparisonUnset);
    EXPECT_EQ(job.GetStatus(), JobStatusScheduled);
    EXPECT_FALSE(job.GetUseVss());
    // A new job reports status Scheduled yet IsDisabled is true, so IsDisabled is not read from
    // the status alone.
    EXPECT_TRUE(job.IsDisabled());
    EXPECT_FALSE(job.GetTimer());
}

TEST(JobTest, CatalogueEntriesAreKeyedByDate)
{
    const wxDateTime first(1, wxDateTime::Mar, 2016, 10, 0, 0);
    const wxDateTime second(2, wxDateTime::Mar, 2016, 10, 0, 0);
    Job job;
    job.AddBackup(second, "b.zip", "Incremental");
    job.AddBackup(first, "a.zip", "Full");
    // A second backup at the same date replaces the first, so "a2.zip" holds the earliest date and
    // the count stays at two.
    job.AddBackup(first, "a2.zip", "Full");
    ASSERT_EQ(job.GetBackups().size(), 2u);
    EXPECT_EQ(job.GetBackups().begin()->second.first, "a2.zip");

    job.RemoveBackup("missing.zip");
    EXPECT_EQ(job.GetBackups().size(), 2u);
    // The Add call on the const date returns a new date, a day after the second entry, which gives
    // three entries, two of them named "a2.zip".
    job.AddBackup(second.Add(wxTimeSpan::Days(1)), "a2.zip", "Differential");
    // Only one entry is removed, the earliest "a2.zip": two entries remain, the first of which is
    // "b.zip".
    job.RemoveBackup("a2.zip");
    ASSERT_EQ(job.GetBackups().size(), 2u);
    EXPECT_EQ(job.GetBackups().begin()->second.first, "b.zip");
}

TEST(JobTest, NotesAreSetPerArchive)
{
    Job job;
    // An empty note for an unlisted archive adds nothing, and neither does an empty archive name.
    job.SetBackupNote("a.zip", "");
    EXPECT_TRUE(job.GetBackupNotes().empty());
    job.SetBackupNote("", "note");
    EXPECT_TRUE(job.GetBackupNotes().empty());
    job.SetBackupNote("a.zip", "first");
    job.SetBackupNote("b.zip", "second");
    ASSERT_EQ(job.GetBackupNotes().size(), 2u);
    // Clearing the note of a listed archive keeps its entry with an empty note, in its place.
    job.SetBackupNote("a.zip", "");
    EXPECT_EQ(job.GetBackupNotes()[0], std::make_pair(wxString("a.zip"), wxString()));
    EXPECT_EQ(job.GetBackupNotes()[1].second, "second");
}

class JobFolderTest : public quorvel::test::TempDirTest {};

TEST_F(JobFolderTest, FolderGettersNameTheFoldersAndMakeNone)
{
    Job job;
    job.SetTitle("Photos");
    job.SetDestination(PathOf("dest"));
    const wxString backupFolder = job.GetBackupFolder();
    // The backup folder is the destination followed by "Quorvel", then the title and a trailing
    // separator.
    EXPECT_EQ(backupFolder, PathOf("dest/Quorvel/Photos/"));
    EXPECT_EQ(job.GetNotesFolder(), NotesFolder() + "Photos" + kSep);
    EXPECT_EQ(job.GetBackupsListFolder(), BackupsFolder() + "Photos" + kSep);
    // The getters only compose paths: none of the three folders exists yet.
    EXPECT_FALSE(wxFileName::DirExists(PathOf("dest")));
    EXPECT_FALSE(wxFileName::DirExists(NotesFolder() + "Photos"));
    EXPECT_FALSE(wxFileName::DirExists(BackupsFolder() + "Photos"));

    ASSERT_TRUE(wxMkdir(PathOf("dest")));
    // Creation works once the destination folder is there, and again when the backup folder
    // already exists.
    EXPECT_TRUE(job.CreateBackupFolder());
    EXPECT_TRUE(wxFileName::DirExists(backupFolder));
    EXPECT_TRUE(job.CreateBackupFolder()) << "an existing folder will do";
}

// The backup folder is made below a destination folder that is there, a
// link to a folder included; the destination itself is never made, nor
// anything in its place or at a link's target.
TEST_F(JobFolderTest, TheBackupFolderIsMadeOnlyBelowADestinationFolderThatIsThere)
{
    ASSERT_TRUE(wxMkdir(PathOf("drive")));
    WriteFile("a file", "x");
    // One link points to the drive folder and one to a path that is never made.
    ASSERT_EQ(::symlink(PathOf("drive").fn_str(), PathOf("link to drive").fn_str()), 0);
    ASSERT_EQ(::symlink(PathOf("gone").fn_str(), PathOf("link to nothing").fn_str()), 0);
    const struct {
        const char* destination;
        bool there;
        const char* backupFolderMadeAt;  // nullptr: none made
    } cases[] = {
        {"drive", true, "drive/Quorvel/Photos"},
        {"link to drive", true, "drive/Quorvel/Photos"},
        {"unplugged", false, nullptr},
        {"unplugged/deeper", false, nullptr},
        {"a file", false, nullptr},
        {"link to nothing", false, nullptr},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.destination);
        Job job;
        job.SetTitle("Photos");
        job.SetDestination(PathOf(each.destination));
        EXPECT_EQ(job.HasDestinationFolder(), each.there);
        EXPECT_EQ(job.CreateBackupFolder(), each.there);
        if (each.backupFolderMadeAt) {
            EXPECT_TRUE(wxFileName::DirExists(PathOf(each.backupFolderMadeAt)));
            // The made folders are removed after each case, so the next case, which reaches the
            // same drive through the link, starts without them.
            ASSERT_TRUE(wxFileName::Rmdir(PathOf("drive/Quorvel"), wxPATH_RMDIR_RECURSIVE));
        }
    }
    // Nothing was made in place of the missing destinations or at the dangling link's target, and
    // the plain file is left as it was.
    EXPECT_FALSE(wxFileName::Exists(PathOf("unplugged"), wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW));
    EXPECT_FALSE(wxFileName::Exists(PathOf("gone"), wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW));
    EXPECT_TRUE(wxFileName::FileExists(PathOf("a file")));
    EXPECT_FALSE(wxFileName::Exists(PathOf("a file/Quorvel"), wxFILE_EXISTS_ANY));
}

// A destination that is not a full path would put the backups wherever the
// program was started: the job has no backup folder.
TEST_F(JobFolderTest, ADestinationThatIsNotAFullPathHasNoBackupFolder)
{
    const wxString here = PathOf("started-here");
    ASSERT_TRUE(wxMkdir(here));
    // The current folder is this empty folder while the scope lasts, so any relative destination
    // that made folders would leave them here.
    quorvel::test::CurrentFolderScope startedHere(here);
    // A "~" is not expanded, so "~/backups" counts as relative, just like "." and an empty text.
    for (const wxString& destination : {wxString(), wxString("relative"), wxString("relative/dest/"),
                                        wxString("~/backups"), wxString(".")}) {
        SCOPED_TRACE(destination.utf8_string());
        Job job;
        job.SetTitle("Photos");
        job.SetDestination(destination);
        EXPECT_FALSE(job.HasFullPathDestination());
        EXPECT_EQ(job.GetBackupFolder(), "");
        EXPECT_FALSE(job.CreateBackupFolder());
    }
    // The current folder still being empty shows that no case made anything.
    EXPECT_TRUE(quorvel::test::IsEmptyFolder(here));
    Job full;
    full.SetDestination(kSep + "mnt");
    EXPECT_TRUE(full.HasFullPathDestination());
}
