// The block patches of modified files: a patch information file and, for
// most kinds, a data file, both directly in ".patchdata" in the work folder,
// named by the patch's number: "7.qvpinf" and "7" followed by random letters.

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

#include <boost/thread/thread.hpp>
#include <wx/log.h>

#include "core/Format.h"
#include "core/Paths.h"
#include "engine/BlockFile.h"
#include "engine/Checksums.h"
#include "engine/ComparisonEngine.h"
#include "engine/PatchInfo.h"
#include "platform/FileStamps.h"
#include "platform/Folders.h"

namespace {

// Attempts at a free random name before giving up.
constexpr int kNameAttempts = 100;

// Removes a work file left by a failed write. An empty path is skipped; CreateDataFile returns one
// when it fails.
void RemoveQuietly(const wxString& path)
{
    // Silences wxWidgets logging for the removal, so a file that is already gone adds no log line.
    wxLogNull quiet;
    if (!path.empty())
        wxRemoveFile(path);
}

// Feeds the first `size` bytes of the buffer into a running CRC-32. Every caller passes at most
// blockSize, so the narrowing to 32 bits keeps the count whole.
void AddToCrc(uint32_t& crc, const std::vector<char>& buffer, size_t size)
{
    Crc32Update(crc, reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<uint32_t>(size));
}

}  // namespace

// Takes the mode and time from the descriptor already opened for reading, so the stamp belongs to
// the same opening whose bytes make the patch.
bool ComparisonEngine::WorkFileStamp(const BlockFile& source, platform::FileStamp& stamp)
{
    if (!platform::StampOfDescriptor(source.Descriptor(), stamp))
        return false;
    stamp = ForWorkFile(stamp);
    return true;
}

// A source file with mode 0200, for example, gets a work file and entry of mode 0600.
platform::FileStamp ComparisonEngine::ForWorkFile(platform::FileStamp stamp)
{
    // The archive writer reads the work file back.
    stamp.mode |= S_IRUSR;
    return stamp;
}

// Writes "<patchNumber>.qvpinf" beside the data file of the same number. The folder is made again
// if it is missing, and either failure is noted by Wrote.
wxString ComparisonEngine::SavePatchInfo(const PatchInfo& info, const platform::FileStamp* stamp)
{
    const wxString path = patchDataFolder + wxString::Format("%u.qvpinf", patchNumber);
    if (Wrote(platform::MakeFolders(patchDataFolder, 0700)) && Wrote(info.Save(path, stamp))) {
        if (stamp)
            KeepEntryStamp(path, *stamp);
        return path;
    }
    // A partly written information file is not left to be archived.
    RemoveQuietly(path);
    return wxString();
}

// A stored patch makes the manifest's checksum that of the bytes the patch was built from. Any
// other outcome is settled by NotStored.
void ComparisonEngine::Patch(const wxString& referenceFile, size_t sourceIndex)
{
    uint32_t crc = 0;
    const Outcome outcome = GeneratePatch(referenceFile, SourcePath(sourceIndex), crc);
    if (outcome == Outcome::Stored)
        SetChecksum(sourceIndex, Crc32ToHex(crc));
    else
        NotStored(sourceIndex, outcome);
}

ComparisonEngine::Outcome ComparisonEngine::GeneratePatch(const wxString& referenceFile, const wxString& sourceFile,
                                                          uint32_t& crc)
{
    // Zero is the CRC-32 of an empty file, which is what the case of two empty files returns.
    crc = 0;
    // Both files are read through these two openings only: the patch, and
    // the checksum of what it rebuilds, come from the same bytes.
    BlockFile source(sourceFile, BlockFile::Mode::Read);
    BlockFile reference(referenceFile, BlockFile::Mode::Read);
    if (!source.IsOpen() || !reference.IsOpen())
        return Outcome::Unreadable;
    platform::FileStamp stamp;
    const bool stamped = WorkFileStamp(source, stamp);
    // The number is taken before any file is named, so the data file and the information file of
    // one patch share it. A later early return leaves a number unused, and names stay unique.
    ++patchNumber;
    const uint64_t newSize = source.Length();
    const uint64_t oldSize = reference.Length();
    if (newSize == 0 && oldSize == 0)
        return Outcome::Stored;  // a restore keeps the empty reference

    PatchInfo info;
    Outcome outcome = Outcome::Stored;
    // With equal lengths, only the blocks that differ are stored.
    if (newSize == oldSize) {
        outcome = WriteChangedBlocks(info, reference, source, newSize, crc);
        info.AddPatchType(PatchKind::Constant);
    } else if (newSize < oldSize) {
        // When a file shrinks and its first newSize bytes are unchanged, the patch only truncates
        // and needs no data file. crc then already covers the whole new file.
        const Prefix prefix = HasEqualPrefix(reference, source, newSize, crc);
        if (prefix == Prefix::Unreadable)
            return Outcome::Unreadable;
        if (prefix == Prefix::Equal) {
            info.AddPatchType(PatchKind::ReductionEqual);
        } else {
            // HasEqualPrefix summed the blocks it matched before the difference, so crc restarts
            // before the full pass.
            crc = 0;
            outcome = WriteChangedBlocks(info, reference, source, newSize, crc);
            info.AddPatchType(PatchKind::ReductionNotEqual);
        }
        info.AddFinalFileSize(newSize);
    } else {
        // When a file grows over an unchanged reference, the patch carries only the tail. With a
        // reference of 10 bytes and a source of 15 whose first 10 match, the data file holds bytes
        // 10 to 14, and crc, continued from the prefix, covers all 15. An empty reference is an
        // equal prefix of length 0, so its whole source becomes the tail.
        const Prefix prefix = HasEqualPrefix(reference, source, oldSize, crc);
        if (prefix == Prefix::Unreadable)
            return Outcome::Unreadable;
        if (prefix == Prefix::Equal) {
            info.AddPatchType(PatchKind::IncreaseEqual);
            info.AddFinalFileSize(newSize);
            outcome = AppendTail(info, source, oldSize, newSize, crc);
        } else {
            crc = 0;
            outcome = WriteChangedBlocks(info, reference, source, newSize, crc);
            info.AddPatchType(PatchKind::IncreaseNotEqual);
            info.AddFinalFileSize(newSize);
        }
    }
    if (outcome != Outcome::Stored)
        return outcome;
    // The patch record carries the source's mode and time only when they could be read from its
    // descriptor.
    const wxString patchInfoFile = SavePatchInfo(info, stamped ? &stamp : nullptr);
    if (patchInfoFile.empty()) {
        // The data file is removed too, so no half-written patch stays in ".patchdata".
        if (info.dataFile)
            RemoveQuietly(workFolder + *info.dataFile);
        return Outcome::NotWritten;
    }
    MarkFileToBePatched(sourceFile, patchInfoFile);
    return Outcome::Stored;
}

// Compares the first n bytes block by block at equal offsets. crc sums only the blocks found
// equal, so it is complete only for Equal.
ComparisonEngine::Prefix ComparisonEngine::HasEqualPrefix(BlockFile& reference, BlockFile& source, uint64_t n,
                                                          uint32_t& crc)
{
    for (uint64_t done = 0; done < n;) {
        boost::this_thread::interruption_point();
        const size_t k = static_cast<size_t>(std::min<uint64_t>(blockSize, n - done));
        if (!reference.ReadAt(done, bufferB.data(), k) || !source.ReadAt(done, bufferA.data(), k))
            return Prefix::Unreadable;
        if (!std::equal(bufferA.begin(), bufferA.begin() + k, bufferB.begin()))
            return Prefix::Differs;
        AddToCrc(crc, bufferA, k);
        done += k;
    }
    return Prefix::Equal;
}

// A name that already exists (EEXIST) is tried again with new letters, up to kNameAttempts times;
// any other error stops at once.
wxString ComparisonEngine::CreateDataFile(int letters)
{
    if (!Wrote(platform::MakeFolders(patchDataFolder, 0700)))
        return wxString();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const wxString path = patchDataFolder + wxString::Format("%u", patchNumber) + RandomLetters(letters);
        BlockFile file(path, BlockFile::Mode::CreateNew);
        if (file.IsOpen())
            return path;
        if (errno != EEXIST)
            break;
    }
    // Notes the failure. The empty path then fails the caller's opening too.
    Wrote(false);
    return wxString();
}

// Stores back to back the source blocks, within the first `size` bytes, that differ from the
// reference, and records each one's offset and length in the file. crc sums every source block,
// stored or not.
ComparisonEngine::Outcome ComparisonEngine::WriteChangedBlocks(PatchInfo& info, BlockFile& reference,
                                                               BlockFile& source, uint64_t size, uint32_t& crc)
{
    const wxString dataFile = CreateDataFile(10);
    BlockFile data(dataFile, BlockFile::Mode::ReadWriteNoLinks);
    if (!Wrote(data.IsOpen())) {
        RemoveQuietly(dataFile);
        return Outcome::NotWritten;
    }
    const auto fail = [&](Outcome outcome) {
        data.Close();
        RemoveQuietly(dataFile);
        return outcome;
    };
    const uint64_t referenceLength = reference.Length();
    uint64_t dataLength = 0;
    for (uint64_t done = 0; done < size;) {
        boost::this_thread::interruption_point();
        const size_t k = static_cast<size_t>(std::min<uint64_t>(blockSize, size - done));
        // Past the reference's end its bytes count as zero bytes: the
        // applier grows a file with zero bytes before it writes the blocks.
        const size_t inReference =
            done >= referenceLength ? 0 : static_cast<size_t>(std::min<uint64_t>(k, referenceLength - done));
        // The buffer is zeroed first, so a block the reference covers only in part compares its
        // rest against zero bytes. With a 10-byte reference and blocks of 4, the block at 8 takes
        // 2 reference bytes and 2 zeros.
        std::fill(bufferB.begin(), bufferB.begin() + k, 0);
        if (!source.ReadAt(done, bufferA.data(), k) ||
            (inReference > 0 && !reference.ReadAt(done, bufferB.data(), inReference)))
            return fail(Outcome::Unreadable);
        AddToCrc(crc, bufferA, k);
        // The block that ends a grown file is always recorded, so that the
        // applier can tell a sound final size from one nothing fills.
        const bool endsGrownFile = size > referenceLength && done + k == size;
        if (endsGrownFile || !std::equal(bufferA.begin(), bufferA.begin() + k, bufferB.begin())) {
            if (!Wrote(data.WriteAt(dataLength, bufferA.data(), k)))
                return fail(Outcome::NotWritten);
            // dataLength is where the next stored block goes, so blocks lie in the data file in
            // file order with no gaps.
            dataLength += k;
            info.AddPatchData(done, k);
        }
        done += k;
    }
    if (!Wrote(data.Close()))
        return fail(Outcome::NotWritten);
    // The information file names its data file relative to the work folder.
    info.AddBinaryPatchData(RelativePath(workFolder, dataFile));
    return Outcome::Stored;
}

// Copies the source's bytes from `from` up to `to` into the start of a new data file, continuing
// crc.
ComparisonEngine::Outcome ComparisonEngine::AppendTail(PatchInfo& info, BlockFile& source, uint64_t from,
                                                       uint64_t to, uint32_t& crc)
{
    const wxString dataFile = CreateDataFile(18);
    BlockFile data(dataFile, BlockFile::Mode::ReadWriteNoLinks);
    Outcome outcome = Wrote(data.IsOpen()) ? Outcome::Stored : Outcome::NotWritten;
    // The loop ends at the first failed read or write, and outcome keeps which of the two it was.
    for (uint64_t done = 0; outcome == Outcome::Stored && done < to - from;) {
        boost::this_thread::interruption_point();
        const size_t k = static_cast<size_t>(std::min<uint64_t>(blockSize, to - from - done));
        if (!source.ReadAt(from + done, bufferA.data(), k))
            outcome = Outcome::Unreadable;
        else if (!Wrote(data.WriteAt(done, bufferA.data(), k)))
            outcome = Outcome::NotWritten;
        else
            AddToCrc(crc, bufferA, k);
        done += k;
    }
    // A failed close fails a tail that was otherwise stored, but it does not replace an earlier
    // reason.
    if (!Wrote(data.Close()) && outcome == Outcome::Stored)
        outcome = Outcome::NotWritten;
    if (outcome != Outcome::Stored) {
        RemoveQuietly(dataFile);
        return outcome;
    }
    info.AddBinaryPatchData(RelativePath(workFolder, dataFile));
    return Outcome::Stored;
}
