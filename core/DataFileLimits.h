#pragma once

// The largest data files that the program reads at start-up. Each lies far
// above what the program writes, so a larger file is a damaged one: it is
// kept aside (an archive with such a manifest is passed over) instead of
// being read, and no single file can hold the start-up up or fill the
// memory.

#include <cstdint>

namespace DataFileLimits {

constexpr uint64_t kMiB = 1024 * 1024;

// Settings.cfg: about 5 KB, and a few KB per saved window layout.
constexpr uint64_t kSettingsFile = 16 * kMiB;

// A job file: about 2 KB, 1.3 KB per schedule, and one line per excluded
// file or folder and per action (some 50 to 300 bytes each).
constexpr uint64_t kJobFile = 32 * kMiB;

// A jobs exchange file: any number of jobs as their job files hold them.
constexpr uint64_t kJobsExchangeFile = 256 * kMiB;

// Backups.qvpb: one line of 100 to 300 bytes per backup, so about a
// million backups.
constexpr uint64_t kBackupCatalogue = 256 * kMiB;

// BackupNotes.qvn: one line per noted backup, its path and its note.
constexpr uint64_t kBackupNotes = 256 * kMiB;

// The header of an archive's manifest (what a lookup of its kind, parent
// and date reads): a job's title, its source folder and the parent's path,
// each escaped, some tens of KB at the very most. Where the header's
// elements do not all come before the files' records, the records are read
// on past for them up to this length too.
constexpr uint64_t kManifestHeader = kMiB / 4;

}  // namespace DataFileLimits
