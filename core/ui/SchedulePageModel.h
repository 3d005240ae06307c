#pragma once

// What the schedule editor shows and checks, without the windows: the state
// of one backup-kind page (Full, Incremental, Differential) as loaded from a
// schedule part, the rules that keep the page consistent while the user
// works, how it is stored back, and the checks of Save in their order with
// their texts.

#include <array>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "jobs/Schedule.h"

// The three groups of a kind page, each with its mode box.
enum ScheduleGroup { EveryDayGroup = 0, CertainDaysGroup = 1, OnceAWeekGroup = 2 };

// The controls of one kind page as values. Days are indexed Sunday first.
struct KindPageState {
    bool enabled = false;
    std::array<bool, 3> modes{};          // by ScheduleGroup
    std::array<bool, 7> days{};           // the certain-days boxes, Sunday first
    int weekday = 0;                      // the once-a-week choice, 0 Sunday
    std::array<int, 3> frequency{};       // 0 "Once", 1 "Repeat", by group
    std::array<TimeOfDay, 3> start{};     // the time pickers
    std::array<TimeOfDay, 3> interval{};  // the interval pickers

    KindPageState();

    bool operator==(const KindPageState& other) const;

    // The part as the page loads it; a part without a mode leaves the
    // groups as a new page has them.
    static KindPageState Load(const SchedulePart& part);
    // The page's rules, run whenever the page is redrawn: a certain-days
    // choice without a day ticks Sunday, no mode ticks every day, every day
    // and once a week clear the days, and a disabled page repeats nothing.
    void Update();
    // A click on a mode box: the box as the click set it, the other two
    // cleared.
    void ClickMode(ScheduleGroup group, bool ticked);
    // Writes the page into the part: a disabled page clears its flags and
    // days (the times stay); otherwise the ticked mode with its days, start
    // time and frequency.
    void Store(SchedulePart& part) const;
    // True when the group repeats with an interval of 0:00:00.
    bool RepeatsWithoutInterval(ScheduleGroup group) const;
};

// The English day names the schedule stores, Sunday first, by page index.
const std::array<wxString, 7>& ScheduleDayNames();

// A check of Save that failed.
struct ScheduleSaveProblem {
    enum class PagePlacement { None, BeforeMessage, AfterMessage };
    int page = 0;
    PagePlacement placement = PagePlacement::None;
    wxString caption;
    wxString message;
    // The messages of the title, interval and kind checks carry the
    // program's icon; those of the title and description texts do not.
    bool withProgramIcon = true;
};

// What Save found. The title is stored before the description is checked,
// and both before the check for an enabled kind, as the editor does.
struct ScheduleSaveCheck {
    std::optional<ScheduleSaveProblem> problem;
    bool storeTitle = false;
    bool storeDescription = false;
    bool storePages = false;
};

// Runs the checks of Save in their order. `pages` are Full, Incremental,
// Differential; `takenTitle` tells whether another schedule of the job has
// the typed title.
ScheduleSaveCheck CheckScheduleSave(const wxString& title, const wxString& description, bool takenTitle,
                                    const std::array<KindPageState, 3>& pages);

// True when a schedule of `schedules` other than the edited one (which is
// skipped by `editedTitle`, its title when the editor opened) has exactly
// `title`.
bool IsScheduleTitleTaken(const std::vector<Schedule>& schedules, const wxString& editedTitle,
                          const wxString& title);
