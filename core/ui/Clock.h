#pragma once

// The clock that the schedule computations read. The program uses the
// system's local time; a test installs a clock of its own with
// Installed<Clock> to fix "now".
//
// Threads: any thread may read the time (Now is const and must be safe to
// call concurrently).

#include <atomic>

#include <wx/datetime.h>
#include <wx/longlong.h>

#include "core/ui/Installed.h"

class Clock {
public:
    virtual wxDateTime Now() const = 0;

    // The installed clock's time, or the system's when none is installed.
    static wxDateTime CurrentTime()
    {
        const Clock* clock = Installed<Clock>::Current();
        return clock ? clock->Now() : wxDateTime::Now();
    }

protected:
    ~Clock() = default;
};

// A clock that shows the time it is set to until it is set again.
class FixedClock final : public Clock {
public:
    explicit FixedClock(const wxDateTime& when) { Set(when); }

    void Set(const wxDateTime& when) { milliseconds = when.GetValue().GetValue(); }
    wxDateTime Now() const override { return wxDateTime(wxLongLong(milliseconds.load())); }

private:
    std::atomic<wxLongLong_t> milliseconds{0};
};
