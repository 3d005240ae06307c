#pragma once

// The patch information file (".qvpinf") of one modified file: how the
// version a backup's reference holds becomes the version the backup saw.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <PatchInfo>
//     <PatchData pos="196608" size="103392"/>
//     <BinaryPatchData option=".patchdata/7qwertyuiop"/>
//     <PatchType option="Constant"/>
//   </PatchInfo>
//
// Records are kept in the order they were added and the file is written
// once. Numbers are unsigned 64-bit decimals, so a patch is exact for a
// file of any size. A "PatchData" names one changed block (offset, length);
// its new bytes are the next "size" bytes of the data file that
// "BinaryPatchData" names, relative to the folder the backup's work folder
// was extracted into. "FinalFileSize" is the new length. A file that grew
// always has the block that ends at its new length recorded, so that its
// blocks reach its end. A "Constant" patch without a block changes no byte
// and needs no data file: it records a file whose bytes stayed the same
// while its mode or modification time changed (the patch record's own
// stamp gives the new ones).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/FileStamps.h"

// Files are compared, and patches made and applied, in blocks of this size.
constexpr uint32_t kPatchBlockSize = 196608;

enum class PatchKind : int {
    Constant = 0,           // same length: changed blocks written in place
    ReductionEqual = 1,     // shorter, the new content a prefix of the old: cut
    ReductionNotEqual = 2,  // shorter and changed: blocks, then cut
    IncreaseEqual = 3,      // longer, the old content a prefix of the new: tail appended
    IncreaseNotEqual = 4,   // longer and changed: grown with zero bytes, then blocks
};

// "Constant" ... "IncreaseNotEqual".
wxString PatchKindText(PatchKind kind);
// The kind of a "PatchType" value; nothing for any other text.
std::optional<PatchKind> PatchKindFromText(const wxString& text);

struct PatchBlock {
    uint64_t pos = 0;
    uint64_t size = 0;
};

// The records of one patch information file, in memory.
class PatchInfo {
public:
    void AddPatchData(uint64_t pos, uint64_t size);
    void AddBinaryPatchData(const wxString& dataFile);
    void AddPatchType(PatchKind kind);
    void AddFinalFileSize(uint64_t size);

    // Writes the records in the order added into a new file (nothing may
    // be at the path yet), which then carries `stamp` when one is given;
    // false when it could not be written.
    bool Save(const wxString& path, const platform::FileStamp* stamp = nullptr) const;
    // The file's bytes as Save writes them.
    bool ToBytes(std::string& bytes) const;

    // Reads a file. The first "PatchType" with one of the five values
    // gives the kind; the first "FinalFileSize" and "BinaryPatchData" are
    // taken; every "PatchData" in document order. False, with the reason
    // in `why`, when the file cannot be read, has no known kind, or holds
    // a number that is not an unsigned decimal.
    bool Load(const wxString& path, wxString* why = nullptr);
    // The same from the file's bytes.
    bool Parse(const std::string& bytes, wxString* why = nullptr);

    // True for a patch that leaves every byte as it is.
    bool ChangesNoByte() const { return kind == PatchKind::Constant && blocks.empty(); }

    std::optional<PatchKind> kind;
    std::optional<uint64_t> finalSize;
    std::optional<wxString> dataFile;
    std::vector<PatchBlock> blocks;

private:
    struct Record {
        wxString element;
        std::vector<std::pair<wxString, wxString>> attributes;
    };
    std::vector<Record> records;
};

// What a sound patch does to a file of a known length: the file takes
// `finalSize` bytes; each of `ranges` (ascending, apart) takes the next
// bytes of the patch data, from its start; every other byte below the
// earlier length stays, and those beyond it are zero. For a file that grew
// with its old content kept, the one range is its new end.
struct PatchPlan {
    uint64_t finalSize = 0;
    std::vector<PatchBlock> ranges;
    uint64_t dataNeeded = 0;  // the bytes of patch data the ranges take
    bool needsData = false;   // whether the patch reads a data file at all

    bool ChangesNoByte(uint64_t currentSize) const { return ranges.empty() && finalSize == currentSize; }
};

// Checks every record of `info` against a file of `currentSize` bytes
// before anything is written: the kind, the final size, every block (at
// most one block long, at a block boundary, ascending, inside the final
// length, and a grown file's last block reaching its end). False, with the
// reason in `why`, when they are not sound. The patch data's length is
// checked by the caller (PatchDataTooShort).
bool PlanPatch(const PatchInfo& info, uint64_t currentSize, PatchPlan& plan, wxString* why = nullptr);
// The reason a patch is refused whose data file is shorter than
// plan.dataNeeded.
wxString PatchDataTooShort(const PatchInfo& info);

// Parses unsigned decimal digits (no sign, no separators) into `value`;
// false for anything else or a number beyond 64 bits.
bool ParsePatchNumber(const wxString& text, uint64_t& value);
