/*
 * Converts between a SchedulePart and the editor's KindPageState, keeps a page's controls
 * consistent, and runs Save's checks. Load and Store index everything by ScheduleGroup and match
 * days by their position in ScheduleDayNames. Update and ClickMode together make the three mode
 * boxes act as one exclusive choice. CheckScheduleSave stops at the first failing check, and its
 * store flags record how far it got, so a title or description that passed can be kept even when a
 * later check fails.
 */
#include "core/ui/SchedulePageModel.h"

#include <algorithm>

#include "core/Paths.h"
#include "core/XmlFile.h"
#include "core/ui/JobEditorRules.h"

const std::array<wxString, 7>& ScheduleDayNames()
{
    // The order is the index that days and weekday use, so Sunday must stay at 0.
    static const std::array<wxString, 7> names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
    return names;
}

namespace {

// The match is exact and case-sensitive, so "monday" or an unknown name gives -1 and is ignored by
// the callers.
int DayIndex(const wxString& name)
{
    const auto& names = ScheduleDayNames();
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

}  // namespace

KindPageState::KindPageState()
{
    // The pickers of a new page: noon and no interval.
    start.fill(TimeOfDay{12, 0, 0});
    interval.fill(TimeOfDay{0, 0, 0});
}

bool KindPageState::operator==(const KindPageState& other) const
{
    return enabled == other.enabled && modes == other.modes && days == other.days && weekday == other.weekday &&
           frequency == other.frequency && start == other.start && interval == other.interval;
}

KindPageState KindPageState::Load(const SchedulePart& part)
{
    KindPageState page;
    page.enabled = part.enabled;
    // Each call clears modes, so when a part sets more than one of daily, certainDays and weekly,
    // only the last one loaded (weekly, then certain days, then daily) stays ticked. The start and
    // frequency of the earlier groups stay filled in.
    const auto loadGroup = [&](ScheduleGroup group) {
        page.modes = {};
        page.modes[group] = true;
        page.start[group] = part.startTime.IsValid() ? part.startTime : TimeOfDay{12, 0, 0};
        if (part.onceDaily)
            page.frequency[group] = 0;
        // This runs after the onceDaily test, so a part with both flags set loads as Repeat
        // (frequency 1). A part with neither flag keeps the default 0.
        if (part.intervals) {
            page.frequency[group] = 1;
            page.interval[group] = part.interval.IsValid() ? part.interval : TimeOfDay{0, 0, 0};
        }
    };
    if (part.daily)
        loadGroup(EveryDayGroup);
    if (part.certainDays) {
        loadGroup(CertainDaysGroup);
        for (const wxString& name : part.jobDays) {
            if (const int index = DayIndex(name); index >= 0)
                page.days[index] = true;
        }
    }
    if (part.weekly) {
        loadGroup(OnceAWeekGroup);
        // The last day name of the list is the one chosen.
        for (const wxString& name : part.jobDays) {
            if (const int index = DayIndex(name); index >= 0)
                page.weekday = index;
        }
    }
    return page;
}

void KindPageState::Update()
{
    // The order matters: the Sunday fallback only applies when certain days is already ticked, and
    // the mode fallback comes before the clearing of days. So a page with no mode ends with every
    // day ticked and no days. Only frequency is reset on a disabled page; its start and interval
    // times stay.
    const bool anyDay = std::any_of(days.begin(), days.end(), [](bool day) { return day; });
    if (modes[CertainDaysGroup] && !anyDay)
        days[0] = true;
    if (!modes[EveryDayGroup] && !modes[CertainDaysGroup] && !modes[OnceAWeekGroup])
        modes[EveryDayGroup] = true;
    if (modes[EveryDayGroup] || modes[OnceAWeekGroup])
        days = {};
    if (!enabled)
        frequency = {};
}

void KindPageState::ClickMode(ScheduleGroup group, bool ticked)
{
    // Clearing the ticked box leaves no mode at all, and the next Update then ticks every day.
    modes = {};
    modes[group] = ticked;
}

void KindPageState::Store(SchedulePart& part) const
{
    if (!enabled) {
        part.daily = part.certainDays = part.weekly = part.onceDaily = part.intervals = part.enabled = false;
        part.jobDays.clear();
        return;
    }
    // Each call clears jobDays before its group adds days, so if several modes were ticked, the
    // last group's flags and days would win. The part's interval is only written when the group
    // repeats; otherwise it keeps its old value.
    const auto storeGroup = [&](ScheduleGroup group) {
        part.enabled = true;
        part.daily = group == EveryDayGroup;
        part.certainDays = group == CertainDaysGroup;
        part.weekly = group == OnceAWeekGroup;
        part.startTime = start[group];
        part.jobDays.clear();
        part.onceDaily = frequency[group] == 0;
        part.intervals = frequency[group] == 1;
        if (part.intervals)
            part.interval = interval[group];
    };
    if (modes[EveryDayGroup]) {
        storeGroup(EveryDayGroup);
        for (const wxString& name : ScheduleDayNames())
            part.AddJobDay(name);
    }
    if (modes[CertainDaysGroup]) {
        storeGroup(CertainDaysGroup);
        for (std::size_t i = 0; i < days.size(); ++i) {
            if (days[i])
                part.AddJobDay(ScheduleDayNames()[i]);
        }
    }
    if (modes[OnceAWeekGroup]) {
        storeGroup(OnceAWeekGroup);
        // The clamp keeps the index inside the array: a weekday of 9 stores "Saturday", and -1
        // stores "Sunday".
        part.AddJobDay(ScheduleDayNames()[static_cast<std::size_t>(std::clamp(weekday, 0, 6))]);
    }
}

bool KindPageState::RepeatsWithoutInterval(ScheduleGroup group) const
{
    // A zero interval matters only with Repeat; Once with 0:00:00 passes.
    return frequency[group] == 1 && interval[group] == TimeOfDay{0, 0, 0};
}

namespace {

using Placement = ScheduleSaveProblem::PagePlacement;

// The message of a group that repeats without an interval, by page (Full,
// Incremental, Differential) and group.
ScheduleSaveProblem ZeroIntervalProblem(int pageIndex, ScheduleGroup group)
{
    // Indexed by pageIndex in the order Full, Incremental, Differential; only the Full page calls
    // this group "every day".
    static const wxString everyDay[3] = {"Please select a valid every day repeat interval.",
                                         "Please select a valid daily repeat interval.",
                                         "Please select a valid daily repeat interval."};
    ScheduleSaveProblem problem;
    // Pages are reported from 1, so page 0 stays for problems that name no kind page.
    problem.page = pageIndex + 1;
    problem.placement = Placement::BeforeMessage;
    problem.caption = "Quorvel";
    switch (group) {
    case EveryDayGroup:
        problem.message = everyDay[pageIndex];
        break;
    case CertainDaysGroup:
        problem.message = "Please select a valid certain days repeat interval.";
        if (pageIndex == 1)
            problem.caption = "Quorvel.";
        break;
    case OnceAWeekGroup:
        problem.message = "Please select a valid weekly repeat interval.";
        break;
    }
    return problem;
}

ScheduleSaveProblem TextProblem(const wxString& caption, const wxString& message)
{
    // Title and description problems name no page, place the page after the message, and show no
    // program icon.
    ScheduleSaveProblem problem;
    problem.page = 0;
    problem.placement = Placement::AfterMessage;
    problem.caption = caption;
    problem.message = message;
    problem.withProgramIcon = false;
    return problem;
}

}  // namespace

ScheduleSaveCheck CheckScheduleSave(const wxString& title, const wxString& description, bool takenTitle,
                                    const std::array<KindPageState, 3>& pages)
{
    ScheduleSaveCheck check;
    if (takenTitle) {
        ScheduleSaveProblem problem;
        problem.page = 0;
        problem.placement = Placement::AfterMessage;
        problem.caption = "Quorvel";
        problem.message = "The schedule title you have entered already belongs to another schedule.";
        check.problem = problem;
        return check;
    }
    // Every group of every page is checked, ticked or not, and disabled pages are checked as well.
    // A disabled page only passes once Update has reset its frequency to 0.
    for (int pageIndex = 0; pageIndex < 3; ++pageIndex) {
        for (const ScheduleGroup group : {EveryDayGroup, CertainDaysGroup, OnceAWeekGroup}) {
            if (pages[static_cast<std::size_t>(pageIndex)].RepeatsWithoutInterval(group)) {
                check.problem = ZeroIntervalProblem(pageIndex, group);
                return check;
            }
        }
    }
    if (title.empty()) {
        check.problem = TextProblem("Error: No title entered", "Enter a title for the schedule.");
        return check;
    }
    if (HasInvalidFileNameChars(title)) {
        check.problem = TextProblem("Error: Invalid characters used in title",
                                    "The schedule title cannot contain the invalid characters:\n\t\t \"/:?*\"<>|\" .");
        return check;
    }
    if (!IsXmlText(title)) {
        check.problem =
            TextProblem("Error: Invalid characters used in title", HeldControlCharacterText("The schedule title"));
        return check;
    }
    // Set before the description checks. For example, a good title with an empty description
    // returns storeTitle true and storeDescription false.
    check.storeTitle = true;
    if (description.empty()) {
        check.problem = TextProblem("Error: Schedule description empty", "Enter a schedule description.");
        return check;
    }
    if (!IsXmlText(description)) {
        check.problem = TextProblem("Error: Invalid characters used in description",
                                    HeldControlCharacterText("The schedule description"));
        return check;
    }
    check.storeDescription = true;
    if (!std::any_of(pages.begin(), pages.end(), [](const KindPageState& page) { return page.enabled; })) {
        // This problem keeps the defaults: page 0, placement None, and the program icon.
        ScheduleSaveProblem problem;
        problem.caption = "Quorvel";
        problem.message = "Please select at least one(1) backup type to perform.";
        check.problem = problem;
        return check;
    }
    check.storePages = true;
    return check;
}

bool IsScheduleTitleTaken(const std::vector<Schedule>& schedules, const wxString& editedTitle,
                          const wxString& title)
{
    for (const Schedule& schedule : schedules) {
        // Every schedule titled editedTitle is skipped, even duplicates. So keeping or restoring
        // the title the editor opened with never counts as taken, even if another schedule shares
        // it.
        if (schedule.GetTitle() == editedTitle)
            continue;
        if (schedule.GetTitle() == title)
            return true;
    }
    return false;
}
