#pragma once

// A named schedule of a job: one part per backup kind, a title that is unique
// within the job, a description and the flag that lets it be the job's active
// schedule (the first enabled one in the job's list).

#include <wx/string.h>

#include "jobs/SchedulePart.h"

class Schedule {
public:
    // Equal parts pairwise, and equal title, description and enabled flag.
    bool operator==(const Schedule& other) const;
    bool operator!=(const Schedule& other) const { return !(*this == other); }

    wxString GetTitle() const { return title; }
    wxString GetDescription() const { return description; }
    void SetTitle(const wxString& text) { title = text; }
    void SetDescription(const wxString& text) { description = text; }
    void SetEnabled(bool value) { enabled = value; }

    SchedulePart& GetFull() { return full; }
    SchedulePart& GetDifferential() { return differential; }
    SchedulePart& GetIncremental() { return incremental; }
    const SchedulePart& GetFull() const { return full; }
    const SchedulePart& GetDifferential() const { return differential; }
    const SchedulePart& GetIncremental() const { return incremental; }

    SchedulePart full;
    SchedulePart differential;
    SchedulePart incremental;
    wxString title;
    wxString description;
    bool enabled = false;
};

// The first schedule in [first, last) equal to `value`, or `last`.
template <class Iterator>
Iterator FindSchedule(Iterator first, Iterator last, const Schedule& value)
{
    for (; first != last; ++first) {
        if (*first == value)
            return first;
    }
    return last;
}
