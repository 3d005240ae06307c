/*
 * Compares two schedules field by field, all three parts included; FindSchedule relies on it.
 */
#include "jobs/Schedule.h"

bool Schedule::operator==(const Schedule& other) const
{
    return full == other.full && differential == other.differential && incremental == other.incremental &&
           title == other.title && description == other.description && enabled == other.enabled;
}
