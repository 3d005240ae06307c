// The block patches of modified files: a patch information file and, for
// most kinds, a data file, both below ".patchdata" in the work folder.

#include <algorithm>

#include <boost/thread/thread.hpp>
#include <wx/log.h>

#include "core/FileUtil.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BlockFile.h"
#include "engine/ComparisonEngine.h"
#include "engine/PatchInfo.h"

namespace {

// Attempts at a free random name before giving up.
constexpr int kNameAttempts = 100;

void RemoveQuietly(const wxString& path)
{
    wxLogNull quiet;
    if (!path.empty())
        wxRemoveFile(path);
}

}  // namespace

void ComparisonEngine::GeneratePatch(const wxString& referenceFile, const wxString& sourceFile)
{
    const wxString relative = RelativePath(sourceRoot, sourceFile);
    const wxString patchInfoFile = patchDataFolder + relative + ".qvpinf";
    const auto unreadable = [&] {
        Log(wxString::Format("File could not be read: \"%s\".", relative));
    };

    uint64_t newSize = 0;
    uint64_t oldSize = 0;
    {
        BlockFile source(sourceFile, BlockFile::Mode::Read);
        BlockFile reference(referenceFile, BlockFile::Mode::Read);
        if (!source.IsOpen() || !reference.IsOpen())
            return unreadable();
        newSize = source.Length();
        oldSize = reference.Length();
    }
    if (newSize == 0 && oldSize == 0)
        return;

    PatchInfo info;
    bool written = true;
    if (newSize == oldSize) {
        written = WriteChangedBlocks(info, referenceFile, sourceFile, newSize);
        info.AddPatchType(PatchKind::Constant);
    } else if (newSize < oldSize) {
        const Prefix prefix = HasEqualPrefix(referenceFile, sourceFile, newSize);
        if (prefix == Prefix::Unreadable)
            return unreadable();
        if (prefix == Prefix::Equal) {
            info.AddPatchType(PatchKind::ReductionEqual);
        } else {
            written = WriteChangedBlocks(info, referenceFile, sourceFile, newSize);
            info.AddPatchType(PatchKind::ReductionNotEqual);
        }
        info.AddFinalFileSize(newSize);
    } else {
        const Prefix prefix = HasEqualPrefix(referenceFile, sourceFile, oldSize);
        if (prefix == Prefix::Unreadable)
            return unreadable();
        if (prefix == Prefix::Equal) {
            info.AddPatchType(PatchKind::IncreaseEqual);
            info.AddFinalFileSize(newSize);
            written = AppendTail(info, sourceFile, oldSize, newSize);
        } else {
            written = WriteChangedBlocks(info, referenceFile, sourceFile, newSize);
            info.AddPatchType(PatchKind::IncreaseNotEqual);
            info.AddFinalFileSize(newSize);
        }
    }
    if (!written)
        return unreadable();
    if (!CreateParentFolders(patchInfoFile) || !info.Save(patchInfoFile)) {
        RemoveQuietly(patchInfoFile);
        if (info.dataFile)
            RemoveQuietly(workFolder + *info.dataFile);
        Log(wxString::Format("The changes of \"%s\" could not be saved.", relative));
        return;
    }
    MarkFileToBePatched(sourceFile, patchInfoFile);
}

ComparisonEngine::Prefix ComparisonEngine::HasEqualPrefix(const wxString& referenceFile,
                                                          const wxString& sourceFile, uint64_t n)
{
    BlockFile reference(referenceFile, BlockFile::Mode::Read);
    BlockFile source(sourceFile, BlockFile::Mode::Read);
    if (!reference.IsOpen() || !source.IsOpen())
        return Prefix::Unreadable;
    for (uint64_t done = 0; done < n;) {
        const size_t k = static_cast<size_t>(std::min<uint64_t>(blockSize, n - done));
        if (!reference.ReadAt(done, bufferB.data(), k) || !source.ReadAt(done, bufferA.data(), k))
            return Prefix::Unreadable;
        if (!std::equal(bufferA.begin(), bufferA.begin() + k, bufferB.begin()))
            return Prefix::Differs;
        done += k;
    }
    return Prefix::Equal;
}

wxString ComparisonEngine::CreateDataFile(const wxString& relative, int letters)
{
    if (!CreateParentFolders(patchDataFolder + relative))
        return wxString();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const wxString path = patchDataFolder + relative + RandomLetters(letters);
        BlockFile file(path, BlockFile::Mode::CreateNew);
        if (file.IsOpen())
            return path;
    }
    return wxString();
}

bool ComparisonEngine::WriteChangedBlocks(PatchInfo& info, const wxString& referenceFile,
                                          const wxString& sourceFile, uint64_t size)
{
    const wxString dataFile = CreateDataFile(RelativePath(sourceRoot, sourceFile), 10);
    BlockFile data(dataFile, BlockFile::Mode::ReadWriteNoLinks);
    BlockFile reference(referenceFile, BlockFile::Mode::Read);
    BlockFile source(sourceFile, BlockFile::Mode::Read);
    if (!data.IsOpen() || !reference.IsOpen() || !source.IsOpen()) {
        RemoveQuietly(dataFile);
        return false;
    }
    const uint64_t referenceLength = reference.Length();
    uint64_t dataLength = 0;
    for (uint64_t done = 0; done < size;) {
        boost::this_thread::interruption_point();
        const size_t k = static_cast<size_t>(std::min<uint64_t>(blockSize, size - done));
        // Past the reference's end its bytes count as zero bytes: the
        // applier grows a file with zero bytes before it writes the blocks.
        const size_t inReference =
            done >= referenceLength ? 0 : static_cast<size_t>(std::min<uint64_t>(k, referenceLength - done));
        std::fill(bufferB.begin(), bufferB.begin() + k, 0);
        if (!source.ReadAt(done, bufferA.data(), k) ||
            (inReference > 0 && !reference.ReadAt(done, bufferB.data(), inReference))) {
            data.Close();
            RemoveQuietly(dataFile);
            return false;
        }
        if (!std::equal(bufferA.begin(), bufferA.begin() + k, bufferB.begin())) {
            if (!data.WriteAt(dataLength, bufferA.data(), k)) {
                data.Close();
                RemoveQuietly(dataFile);
                return false;
            }
            dataLength += k;
            info.AddPatchData(done, k);
        }
        done += k;
    }
    if (!data.Close()) {
        RemoveQuietly(dataFile);
        return false;
    }
    info.AddBinaryPatchData(RelativePath(workFolder, dataFile));
    return true;
}

bool ComparisonEngine::AppendTail(PatchInfo& info, const wxString& sourceFile, uint64_t from, uint64_t to)
{
    const wxString dataFile = CreateDataFile(RelativePath(sourceRoot, sourceFile), 18);
    BlockFile data(dataFile, BlockFile::Mode::ReadWriteNoLinks);
    BlockFile source(sourceFile, BlockFile::Mode::Read);
    bool complete = data.IsOpen() && source.IsOpen();
    for (uint64_t done = 0; complete && done < to - from;) {
        boost::this_thread::interruption_point();
        const size_t k = static_cast<size_t>(std::min<uint64_t>(blockSize, to - from - done));
        complete = source.ReadAt(from + done, bufferA.data(), k) && data.WriteAt(done, bufferA.data(), k);
        done += k;
    }
    complete = data.Close() && complete;
    if (!complete) {
        RemoveQuietly(dataFile);
        return false;
    }
    info.AddBinaryPatchData(RelativePath(workFolder, dataFile));
    return true;
}
