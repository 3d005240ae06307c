#pragma once

// The clock that the schedule computations read. The program uses the
// system's local time; a test installs a clock of its own to fix "now".

#include <atomic>

#include <wx/datetime.h>
#include <wx/longlong.h>

class Clock {
public:
    virtual ~Clock() = default;
    virtual wxDateTime Now() const = 0;

    // The installed clock's time, or the system's when none is installed.
    static wxDateTime CurrentTime()
    {
        const Clock* clock = Installed().load();
        return clock ? clock->Now() : wxDateTime::Now();
    }

    // Makes `clock` (not owned; nullptr for the system's) the clock of the
    // process and returns the one installed before.
    static const Clock* Install(const Clock* clock) { return Installed().exchange(clock); }

private:
    static std::atomic<const Clock*>& Installed()
    {
        static std::atomic<const Clock*> installed{nullptr};
        return installed;
    }
};

// A clock that shows the time it is set to until it is set again.
class FixedClock : public Clock {
public:
    explicit FixedClock(const wxDateTime& when) { Set(when); }

    void Set(const wxDateTime& when) { milliseconds = when.GetValue().GetValue(); }
    wxDateTime Now() const override { return wxDateTime(wxLongLong(milliseconds.load())); }

private:
    std::atomic<wxLongLong_t> milliseconds{0};
};

// Installs a clock for the lifetime of the scope, then puts the previous back.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock) : previous(Clock::Install(&clock)) {}
    ~ScopedClock() { Clock::Install(previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous;
};
