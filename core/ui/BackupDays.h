#pragma once

// What the two windows of a backup choice show, without the windows: which
// days of a month hold backups, the span of days that may be picked, the
// backups of one day as list rows, and the windows' texts. Dates are
// compared by their local day, month and year.

#include <list>
#include <set>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "jobs/Job.h"

// The texts of the day selector and of the list of one day's backups, for a
// restore or for a file's snapshots.
struct BackupChoiceTexts {
    wxString dayTitle;
    wxString dayHint;
    wxString listTitle;
    wxString listHint;
    wxString typeHeader;
    wxString timeHeader;
    wxString fileHeader;

    static BackupChoiceTexts For(bool snapshots);
};

// The creation dates of a set of backups, one per backup (several may fall
// on one day).
class BackupDays {
public:
    // Invalid dates are left out.
    explicit BackupDays(const std::list<wxDateTime>& dates);

    // The creation dates of `backups`, oldest first.
    static std::list<wxDateTime> DatesOf(const BackupCatalogue& backups);

    bool IsEmpty() const { return dates.empty(); }

    // The calendar's span: from one day before the earliest date (its time
    // of day kept) to the latest date. False, and nothing set, when there
    // are no dates.
    bool Range(wxDateTime& lower, wxDateTime& upper) const;

    // The days (1 to 31) of the month of `shown` that hold at least one date.
    std::set<int> DaysHeldIn(const wxDateTime& shown) const;

    // True when `day` falls on a day that holds at least one date.
    bool Holds(const wxDateTime& day) const;

private:
    std::list<wxDateTime> dates;
};

// One row of the list of a day's backups.
struct BackupRow {
    wxString kind;
    wxString creationTime;
    wxString archive;

    bool operator==(const BackupRow& other) const
    {
        return kind == other.kind && creationTime == other.creationTime && archive == other.archive;
    }
};

// The backups of `backups` made on the day of `day`, oldest first.
std::vector<BackupRow> BackupsOnDay(const BackupCatalogue& backups, const wxDateTime& day);

// A creation time as the list shows it: "2016-05-01-13:45:09".
wxString CreationTimeText(const wxDateTime& time);

// True when `a` and `b` fall on the same local day.
bool IsSameLocalDay(const wxDateTime& a, const wxDateTime& b);
