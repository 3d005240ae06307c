#pragma once

// The one check of a job's values, made wherever a job enters the list from
// outside the editor: a job file at start and a jobs exchange file.

class Job;

// True when the job holds a value that must be corrected before it can be
// used: a data type or comparison mode outside the table, a title that
// cannot name a file, a source or destination that is not a full path, or
// a schedule time out of range.
bool HoldsInvalidValues(const Job& job);
