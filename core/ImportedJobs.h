#pragma once

// A job brought in from outside the job files (a jobs exchange file, the
// previous version's store) joins the list as a new job would: under a
// title that no listed job bears in any case (JobTitleTakenBy) and that no
// job file bears, listed or not (one left as it was after its correction
// was cancelled), so that no job file is written over; and only once its
// file is written, so that the list stays equal to the job files.

#include <wx/string.h>

class Job;

enum class ImportedJob { Listed, TitleTaken, Failed };

// Writes the job's file and lists the job. For Failed, `failure` names the
// job and says why ("\"<title>\": <reason>"); nothing is left of the job,
// unless its file could not be removed again, which `failure` says too.
ImportedJob ImportAsNewJob(Job& job, wxString& failure);
