#pragma once

class Job;

// Keeps the progress gauge of a job's log window pulsing while a step of
// unforeseeable length runs, and empties the gauge when the step ends.
// Nothing happens for a job without a log window.
class ProgressPulseScope {
public:
    // `job` names the log window; not owned, and must outlive the scope.
    explicit ProgressPulseScope(const Job* job);
    ProgressPulseScope(const ProgressPulseScope&) = delete;
    ProgressPulseScope& operator=(const ProgressPulseScope&) = delete;
    ~ProgressPulseScope();

private:
    const Job* job;
};
