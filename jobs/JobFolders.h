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
// argument, no shell) when it exists as a full path; a job's backup folder
// that is missing below an existing destination (no backup yet) is made
// first, with its "Quorvel" parent. Otherwise tells the user "Error: The job
// source is inaccessible." or "Error: The backup destination is
// inaccessible." and opens nothing. Nothing is made for a destination that
// is not there (a disk that is not connected). True when the folder was
// handed over.
bool OpenJobFolder(const Job& job, JobFolder which);
