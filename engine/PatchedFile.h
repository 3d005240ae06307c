#pragma once

// A file of a backup chain's point that later backups of the chain patched,
// or whose mode and time they changed: the archive entry that holds its
// earlier version, then each patch, oldest first, checked before anything
// is written. Its data are written once, each entry they come from read once
// in turn and its pieces written where they lie (WritePatchedData), so the
// file is written once in its place.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ExtractZip.h"
#include "engine/PatchInfo.h"
#include "platform/ConfinedFiles.h"
#include "platform/FileStamps.h"

struct PlannedPatch {
    size_t archive = 0;    // the chain's archive that holds the patch data
    size_t dataEntry = 0;  // their entry, read where the plan's ranges take bytes
    PatchPlan plan;
};

struct PatchedFile {
    uint64_t size = 0;                  // its length after the newest patch
    std::vector<PlannedPatch> patches;  // none where only its mode and time changed
    platform::FileStamp stamp;          // what the newest patch record gives
};

// A run of the patched file's bytes: `length` bytes of a source from
// `offset` in it.
struct PatchedPiece {
    static constexpr int kZeros = -2;
    static constexpr int kEarlierVersion = -1;
    uint64_t length = 0;
    int source = kZeros;  // or the index of the patch whose data hold them
    uint64_t offset = 0;
};

// The pieces of the file, in order, that the patches make of an earlier
// version of `earlierSize` bytes. Each source is read forward only.
std::vector<PatchedPiece> PatchedPieces(uint64_t earlierSize, const std::vector<PlannedPatch>& patches);

// What became of a patched file's data; for Damaged, the archive and entry
// that could not be read whole.
struct PatchedWrite {
    ZipEntryResult result;
    size_t archive = 0;
    size_t entry = 0;
};

// Writes the data of `file`, whose earlier version is entry `entry` of
// `archives[archive]`, into `out` (new and empty). Each entry it comes from
// (the earlier version, then every patch's data) is read once, whole, and
// checked, also where later patches replaced all it gave, one entry at a
// time: its pieces are placed where they lie in the file, whose zero runs
// stay holes. Once `stop` is set, writing stops (Damaged, as an entry's
// extraction does).
PatchedWrite WritePatchedData(const std::vector<const ZipArchive*>& archives, size_t archive, size_t entry,
                              const PatchedFile& file, platform::ConfinedNewFile& out,
                              const std::atomic<bool>* stop);
