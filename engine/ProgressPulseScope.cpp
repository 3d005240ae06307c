/*
 * Asks the logger to pulse the job's progress gauge on construction and reset it on destruction.
 */
#include "engine/ProgressPulseScope.h"

#include "core/Logger.h"
#include "core/Manager.h"

ProgressPulseScope::ProgressPulseScope(const Job* pulsed) : job(pulsed)
{
    Manager::Instance()->GetLogger()->PulseProgress(job);
}

ProgressPulseScope::~ProgressPulseScope()
{
    Manager::Instance()->GetLogger()->ResetProgress(job);
}
