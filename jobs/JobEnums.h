#pragma once

// The numbered values stored in a job and the texts that name them. The
// numbers are those of the job files and of the catalogue; keep them.

#include <cstdint>

#include <wx/string.h>

enum JobStatus : int32_t {
    JobStatusEnabled = 0,
    JobStatusDisabled = 1,
    JobStatusFailed = 2,
    JobStatusRunning = 3,
    JobStatusScheduled = 4,
    JobStatusWarnings = 5,
};

// A label only; 3 means unset (a loaded job holding it is invalid).
enum JobDataType : int32_t {
    JobDataAudioVideo = 0,
    JobDataDocuments = 1,
    JobDataOther = 2,
    JobDataUnset = 3,
};

// How a changed file is recognised; 3 means unset, as for JobDataType.
enum FileComparisonMode : int32_t {
    ComparisonByteByByte = 0,
    ComparisonSha1Hash = 1,
    ComparisonCrc32Checksum = 2,
    ComparisonUnset = 3,
};

// The kind of a backup; BackupTypeNone means that no kind is due.
enum BackupType : int32_t {
    BackupTypeFull = 0,
    BackupTypeDifferential = 1,
    BackupTypeIncremental = 2,
    BackupTypeNone = 3,
};

// "Enabled", "Disabled", "Failed", "Running", "Scheduled", "Warnings" for
// 0 to 5; empty for any other value.
inline wxString JobStatusText(int status)
{
    static const char* const texts[] = {"Enabled", "Disabled", "Failed", "Running", "Scheduled", "Warnings"};
    return status >= 0 && status <= 5 ? wxString(texts[status]) : wxString();
}

// "Full Backup", "Differential Backup", "Incremental Backup" for 0 to 2 and
// "Disabled" for 3 (no kind due); empty for any other value.
inline wxString BackupTypeName(int kind)
{
    static const char* const names[] = {"Full Backup", "Differential Backup", "Incremental Backup", "Disabled"};
    return kind >= 0 && kind <= 3 ? wxString(names[kind]) : wxString();
}

// "Full", "Differential", "Incremental" for 0 to 2: the kind words of the
// manifests and the catalogue. Empty for 3 and any other value.
inline wxString BackupTypeShortName(int kind)
{
    static const char* const names[] = {"Full", "Differential", "Incremental"};
    return kind >= 0 && kind <= 2 ? wxString(names[kind]) : wxString();
}
