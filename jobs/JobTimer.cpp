#include "jobs/JobTimer.h"

JobTimer::JobTimer(const Job& job) : job(job)
{
}

bool JobTimer::Start(int milliseconds)
{
    interval = milliseconds;
    running = true;
    return true;
}

void JobTimer::Stop()
{
    running = false;
}
