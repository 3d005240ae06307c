#include "engine/PatchApplier.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/Paths.h"
#include "engine/BlockFile.h"
#include "engine/PatchInfo.h"

namespace {

bool Refuse(wxString* why, const wxString& reason)
{
    if (why)
        *why = reason;
    return false;
}

// The length the blocks must fit in, by kind.
uint64_t BlockLimit(PatchKind kind, uint64_t finalSize, uint64_t currentSize)
{
    return kind == PatchKind::Constant ? currentSize : finalSize;
}

bool BlocksAreSound(const PatchInfo& info, uint64_t limit, uint64_t& total, wxString* why)
{
    total = 0;
    uint64_t nextAllowed = 0;
    for (const PatchBlock& block : info.blocks) {
        if (block.size == 0 || block.size > kPatchBlockSize || block.pos % kPatchBlockSize != 0)
            return Refuse(why, "a block has a size or position outside the block format");
        if (block.pos < nextAllowed || block.pos > limit || block.size > limit - block.pos)
            return Refuse(why, "a block lies outside the file or out of order");
        nextAllowed = block.pos + block.size;
        total += block.size;
    }
    return true;
}

}  // namespace

PatchApplier::PatchApplier(const wxString& targetFile, const wxString& patchInfoFile, const wxString& baseFolder)
    : targetFile(targetFile), patchInfoFile(patchInfoFile), baseFolder(baseFolder)
{
}

bool PatchApplier::WriteFailed(wxString* why, const wxString& what)
{
    writeError = errno != 0 ? errno : EIO;
    return Refuse(why, what + ": " + wxString::FromUTF8(std::strerror(writeError)));
}

bool PatchApplier::Apply(wxString* why)
{
    writeError = 0;
    PatchInfo info;
    if (!info.Load(patchInfoFile, why))
        return false;
    const PatchKind kind = *info.kind;
    if (kind != PatchKind::Constant && !info.finalSize)
        return Refuse(why, "the patch records no final size");

    BlockFile target(targetFile, BlockFile::Mode::ReadWriteNoLinks);
    if (!target.IsOpen())
        return Refuse(why, "the file to patch cannot be opened");
    const uint64_t current = target.Length();
    const uint64_t finalSize = info.finalSize.value_or(current);

    if (kind == PatchKind::ReductionEqual) {
        if (finalSize > current)
            return Refuse(why, "the final size is larger than the file");
        return (target.SetLength(finalSize) && target.Close()) || WriteFailed(why, "the file cannot be cut");
    }
    if (info.ChangesNoByte())
        return target.Close() || WriteFailed(why, "the file could not be written");
    if ((kind == PatchKind::ReductionNotEqual && finalSize > current) ||
        (kind == PatchKind::IncreaseEqual && finalSize < current))
        return Refuse(why, "the final size does not match the kind of patch");

    wxString dataPath;
    if (!info.dataFile || !JoinInside(baseFolder, *info.dataFile, dataPath))
        return Refuse(why, "the patch data file is missing or lies outside the backup");
    BlockFile data(dataPath, BlockFile::Mode::Read);
    if (!data.IsOpen())
        return Refuse(why, "the patch data file cannot be read");

    buffer.resize(kPatchBlockSize);
    if (kind == PatchKind::IncreaseEqual) {
        const uint64_t tail = finalSize - current;
        if (!info.blocks.empty() || data.Length() < tail)
            return Refuse(why, "the patch data is shorter than the file's new end");
        for (uint64_t done = 0; done < tail;) {
            const size_t k = static_cast<size_t>(std::min<uint64_t>(kPatchBlockSize, tail - done));
            if (!data.ReadAt(done, buffer.data(), k))
                return Refuse(why, "the patch data could not be read");
            if (!target.WriteAt(current + done, buffer.data(), k))
                return WriteFailed(why, "the file's new end could not be written");
            done += k;
        }
        return target.Close() || WriteFailed(why, "the file could not be written");
    }

    uint64_t total = 0;
    if (!BlocksAreSound(info, BlockLimit(kind, finalSize, current), total, why))
        return false;
    // Growth is filled by the blocks, which reach the new end: a final size
    // beyond the last block would be bytes that nothing in the backup holds.
    const uint64_t lastBlockEnd = info.blocks.empty() ? 0 : info.blocks.back().pos + info.blocks.back().size;
    if (kind == PatchKind::IncreaseNotEqual && finalSize > std::max(current, lastBlockEnd))
        return Refuse(why, "the final size lies beyond the patch's last block");
    if (data.Length() < total)
        return Refuse(why, "the patch data is shorter than its blocks");
    if (kind == PatchKind::IncreaseNotEqual && !target.SetLength(finalSize))
        return WriteFailed(why, "the file cannot be extended");
    uint64_t dataOffset = 0;
    for (const PatchBlock& block : info.blocks) {
        const size_t k = static_cast<size_t>(block.size);
        if (!data.ReadAt(dataOffset, buffer.data(), k))
            return Refuse(why, "the patch data could not be read");
        if (!target.WriteAt(block.pos, buffer.data(), k))
            return WriteFailed(why, "a block could not be written");
        dataOffset += block.size;
    }
    if (kind == PatchKind::ReductionNotEqual && !target.SetLength(finalSize))
        return WriteFailed(why, "the file cannot be cut");
    return target.Close() || WriteFailed(why, "the file could not be written");
}
