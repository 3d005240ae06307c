#include "jobs/BackupActions.h"

void RunPreBackupActions(Job&) {}

void RunPostBackupActions(Job&) {}
