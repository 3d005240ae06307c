#pragma once

// Opening a job's folders in the desktop's file manager, for the main
// window's Open Source and Open Destination commands.

#include "jobs/Job.h"

enum class JobFolder {
    Source,
    // The folder that receives the job's archives: <destination>/Quorvel/<title>.
    Destination,
};

// Hands the folder to the desktop's opener (SystemActions::OpenFile, one
// argument, no shell) when it exists as a full path. Otherwise tells the
// user "Error: The job source is inaccessible." or "Error: The backup
// destination is inaccessible." and opens nothing. Never creates a folder:
// a destination that is not there (an unmounted disk) must not be filled
// with folders on another one. True when the folder was handed over.
bool OpenJobFolder(const Job& job, JobFolder which);
