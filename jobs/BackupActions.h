#pragma once

// The pre- and post-backup actions of a job (shut down, log off, suspend,
// run another job, run a command). Until they arrive these do nothing.

class Job;

void RunPreBackupActions(Job& job);
void RunPostBackupActions(Job& job);
