#pragma once

// The job list that the editors read, emptied so that a test starts from no
// listed jobs and leaves none behind (the tests of one program run share it).

#include "jobs/JobManager.h"

namespace quorvel::test {

inline void ForgetListedJobs()
{
    for (const Job& job : JobManager::Instance()->GetJobs())
        JobManager::Instance()->DeleteJob(-1, job);
}

}  // namespace quorvel::test
