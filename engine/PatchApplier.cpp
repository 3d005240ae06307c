/*
 * Applies one patch in place. PlanPatch checks the records against the target's length before any
 * byte of the target is written; then the length is changed and each planned range is copied from
 * the data file a block at a time. Every write failure goes through WriteFailed, which keeps the
 * errno for WriteError; a refusal for unsound records leaves writeError at zero.
 */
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

bool RefuseToApply(wxString* why, const wxString& reason)
{
    if (why)
        *why = reason;
    return false;
}

}  // namespace

PatchApplier::PatchApplier(const wxString& targetFile, const wxString& patchInfoFile, const wxString& baseFolder)
    : targetFile(targetFile), patchInfoFile(patchInfoFile), baseFolder(baseFolder)
{
}

bool PatchApplier::WriteFailed(wxString* why, const wxString& what)
{
    // Falls back to EIO so that a failed write never reports 0, even when the call left errno
    // unset.
    writeError = errno != 0 ? errno : EIO;
    return RefuseToApply(why, what + ": " + wxString::FromUTF8(std::strerror(writeError)));
}

bool PatchApplier::Apply(wxString* why)
{
    writeError = 0;
    PatchInfo info;
    if (!info.Load(patchInfoFile, why))
        return false;
    // Load fails without a kind, so `kind` is set here.
    if (*info.kind != PatchKind::Constant && !info.finalSize)
        return RefuseToApply(why, "the patch records no final size");

    BlockFile target(targetFile, BlockFile::Mode::ReadWriteNoLinks);
    if (!target.IsOpen())
        return RefuseToApply(why, "the file to patch cannot be opened");
    const uint64_t current = target.Length();
    PatchPlan plan;
    if (!PlanPatch(info, current, plan, why))
        return false;
    // Without data only the length can change: a Constant patch without blocks keeps it, and a
    // ReductionEqual one is cut.
    if (!plan.needsData) {
        if (plan.finalSize != current && !target.SetLength(plan.finalSize))
            return WriteFailed(why, "the file cannot be cut");
        return target.Close() || WriteFailed(why, "the file could not be written");
    }

    wxString dataPath;
    if (!info.dataFile || !JoinInside(baseFolder, *info.dataFile, dataPath))
        return RefuseToApply(why, "the patch data file is missing or lies outside the backup");
    BlockFile data(dataPath, BlockFile::Mode::Read);
    if (!data.IsOpen())
        return RefuseToApply(why, "the patch data file cannot be read");
    if (data.Length() < plan.dataNeeded)
        return RefuseToApply(why, PatchDataTooShort(info));

    // A file that grows is first given its new length (the bytes beyond
    // its old end zero); one that shrinks is cut last.
    if (plan.finalSize > current && *info.kind != PatchKind::IncreaseEqual && !target.SetLength(plan.finalSize))
        return WriteFailed(why, "the file cannot be extended");
    buffer.resize(kPatchBlockSize);
    uint64_t dataOffset = 0;
    for (const PatchBlock& range : plan.ranges) {
        for (uint64_t done = 0; done < range.size;) {
            // Each chunk is at most one block, so a range of 103392 bytes is one chunk; dataOffset
            // runs on across ranges, because each range takes the next bytes of the data file.
            const size_t k = static_cast<size_t>(std::min<uint64_t>(kPatchBlockSize, range.size - done));
            if (!data.ReadAt(dataOffset, buffer.data(), k))
                return RefuseToApply(why, "the patch data could not be read");
            if (!target.WriteAt(range.pos + done, buffer.data(), k))
                return WriteFailed(why, *info.kind == PatchKind::IncreaseEqual ? "the file's new end could not be written"
                                                                               : "a block could not be written");
            done += k;
            dataOffset += k;
        }
    }
    // Cutting comes after the writes, which all lie below the final size.
    if (plan.finalSize < current && !target.SetLength(plan.finalSize))
        return WriteFailed(why, "the file cannot be cut");
    return target.Close() || WriteFailed(why, "the file could not be written");
}
