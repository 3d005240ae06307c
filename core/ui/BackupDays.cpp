/*
 * Derives what the backup-choice windows show from a list of creation dates. The constructor keeps
 * only the valid dates; Range, DaysHeldIn and Holds answer the calendar's questions from them.
 * BackupsOnDay turns one day's catalogue entries into list rows. Days match by local year, month
 * and day of month, so two times on one local date match whatever their hours.
 */
#include "core/ui/BackupDays.h"

#include <algorithm>

namespace {

bool IsSameLocalMonth(const wxDateTime& a, const wxDateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth();
}

bool EarlierThan(const wxDateTime& a, const wxDateTime& b)
{
    // Orders by the instant, in milliseconds since 1970, not by local fields.
    return a.GetValue() < b.GetValue();
}

}  // namespace

BackupChoiceTexts BackupChoiceTexts::For(bool snapshots)
{
    BackupChoiceTexts texts;
    if (snapshots) {
        texts.dayTitle = "Select any snapshots to restore:";
        texts.dayHint = "Highlighted days indicate that snapshots have been made on those days.";
        texts.listTitle = "Select any snapshots to restore:";
        texts.listHint = "The following snapshots are available:";
        texts.typeHeader = "Snapshot Type";
    } else {
        texts.dayTitle = "Select a backup day";
        texts.dayHint = "Highlighted days indicate that backups have been made on those days.";
        texts.listTitle = "Select any available backup to restore:";
        texts.listHint = "The following backups are available:";
        texts.typeHeader = "Backup Type";
    }
    texts.timeHeader = "Creation Time";
    texts.fileHeader = "Backup File";
    return texts;
}

BackupDays::BackupDays(const std::list<wxDateTime>& given)
{
    std::copy_if(given.begin(), given.end(), std::back_inserter(dates),
                 [](const wxDateTime& date) { return date.IsValid(); });
}

std::list<wxDateTime> BackupDays::DatesOf(const BackupCatalogue& backups)
{
    std::list<wxDateTime> result;
    for (const auto& backup : backups)
        result.push_back(backup.first);
    return result;
}

bool BackupDays::Range(wxDateTime& lower, wxDateTime& upper) const
{
    if (dates.empty())
        return false;
    // On ties, minmax_element gives the first smallest and the last largest, and either holds the
    // same time.
    const auto [earliest, latest] = std::minmax_element(dates.begin(), dates.end(), EarlierThan);
    // Only the date moves back; the time of day stays: earliest 2016-05-01 13:45 gives lower
    // 2016-04-30 13:45.
    lower = *earliest - wxDateSpan::Day();
    upper = *latest;
    return true;
}

std::set<int> BackupDays::DaysHeldIn(const wxDateTime& shown) const
{
    std::set<int> days;
    // An invalid month shows no held days.
    if (!shown.IsValid())
        return days;
    for (const wxDateTime& date : dates) {
        // Only the year and month are compared, and the set drops repeats: for shown 2016-05-20
        // and dates 05-01, 05-01 and 06-01, the result is {1}.
        if (IsSameLocalMonth(date, shown))
            days.insert(date.GetDay());
    }
    return days;
}

bool BackupDays::Holds(const wxDateTime& day) const
{
    return day.IsValid() && std::any_of(dates.begin(), dates.end(),
                                        [&](const wxDateTime& date) { return IsSameLocalDay(date, day); });
}

std::vector<BackupRow> BackupsOnDay(const BackupCatalogue& backups, const wxDateTime& day)
{
    std::vector<BackupRow> rows;
    // The catalogue's value pair holds the archive path, then the kind; the row takes them in the
    // other order.
    for (const auto& [created, backup] : backups) {
        if (IsSameLocalDay(created, day))
            rows.push_back(BackupRow{backup.second, CreationTimeText(created), backup.first});
    }
    return rows;
}

wxString CreationTimeText(const wxDateTime& time)
{
    return time.Format("%Y-%m-%d") + "-" + time.Format("%H:%M:%S");
}

bool IsSameLocalDay(const wxDateTime& a, const wxDateTime& b)
{
    // The validity checks come first, so an invalid date on either side never matches and is never
    // asked for its fields.
    return a.IsValid() && b.IsValid() && IsSameLocalMonth(a, b) && a.GetDay() == b.GetDay();
}
