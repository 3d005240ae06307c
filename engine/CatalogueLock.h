#pragma once

#include <mutex>

// The one lock, for the whole process, over every job's catalogue file
// "Backups.qvpb" and notes file "BackupNotes.qvn": held from before a file is
// first read until it has been saved (or the job's fields filled), so that a
// worker's append never interleaves with a load. Recursive, because the
// catalogue's reader appends what its folder scan finds.
//
// Lock order: the engine's mutex, then the job list lock, then this lock;
// never the job list lock while this one is held.
inline std::recursive_mutex& CatalogueLock()
{
    static std::recursive_mutex lock;
    return lock;
}
