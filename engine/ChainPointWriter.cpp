#include "engine/ChainPointWriter.h"

#include <algorithm>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/log.h>

#include "core/ExtractZip.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ZipNames.h"
#include "engine/BlockFile.h"
#include "engine/ChainPoint.h"
#include "engine/ParallelDeflate.h"
#include "engine/ParallelExtract.h"
#include "engine/ParallelTasks.h"
#include "platform/ConfinedFiles.h"
#include "platform/FileStamps.h"
#include "platform/RestoredFolders.h"

namespace {

class Writer {
public:
    Writer(const ChainPoint& point, const wxString& root, const Job& job, bool report)
        : point(point), root(root), job(job), report(report), restoredFolders(root)
    {
    }

    PointWriting Write();

private:
    void MakeFolders();
    void WriteEntries(size_t archive);
    void WriteCopies();
    void StampFolders();
    // Writes a patched copy at `key`; false, with the system's reason, when
    // it could not be written.
    bool WriteCopy(const wxString& copy, const std::string& key, int& error) const;
    bool BelowBlockedFolder(const std::string& key) const;
    void Written(const std::string& key);
    void NotWritten(const std::string& key, const wxString& line);
    wxString TargetOf(const std::string& key) const { return root + ChainPoint::PathOfKey(key); }

    const ChainPoint& point;
    const wxString root;
    const Job& job;
    const bool report;
    PointWriting outcome;
    std::set<std::string> blockedFolders;  // folders of the point that could not be made
    platform::RestoredFolders restoredFolders;
    int done = 0;
};

PointWriting Writer::Write()
{
    wxLogNull quiet;
    if (report)
        TheLogger().SetProgressRange(static_cast<int>(point.Files().size()), &job);
    for (const auto& [key, file] : point.Files()) {
        if (file.damaged)
            outcome.damaged.insert(key);
        else if (file.notWritten)
            outcome.notWritten.insert(key);
    }
    MakeFolders();
    for (size_t archive = 0; archive < point.ArchiveCount(); ++archive)
        WriteEntries(archive);
    WriteCopies();
    StampFolders();
    outcome.foldersNotMade = static_cast<int>(blockedFolders.size());
    return outcome;
}

void Writer::MakeFolders()
{
    // The point's folders that stand in the folder already take their
    // recorded modes at the end; until then their owner may write in them.
    for (const std::string& key : point.Folders()) {
        if (const platform::FileStamp* stamp = point.FolderStamp(key))
            restoredFolders.Record(ChainPoint::PathOfKey(key), *stamp);
    }
    restoredFolders.OpenRecordedToOwner();
    for (const std::string& key : point.Folders()) {
        boost::this_thread::interruption_point();
        if (BelowBlockedFolder(key))
            continue;
        platform::ConfinedFolder folder;
        int error = 0;
        const std::vector<wxString> parts = platform::PathParts(ChainPoint::PathOfKey(key));
        size_t firstMade = parts.size();
        const platform::ConfinedResult result = platform::ConfinedFolder::Open(
            root, parts, platform::kFolderModeWhileWriting, folder, nullptr, &error, &firstMade);
        restoredFolders.Made(parts, firstMade);
        if (result == platform::ConfinedResult::Ok)
            continue;
        blockedFolders.insert(key);
        const wxString target = TargetOf(key);
        TheLogger().Log(result == platform::ConfinedResult::LinkOnTheWay
                            ? wxString::Format("Folder \"%s\" was not made: it or a folder on its way is a symbolic "
                                               "link, which is not followed.",
                                               target)
                            : WriteProblem(root, target, true, error),
                        &job);
    }
}

bool Writer::BelowBlockedFolder(const std::string& key) const
{
    for (const std::string& parent : ChainState<ChainPoint::FileSource, platform::FileStamp>::ParentsOf(key)) {
        if (blockedFolders.count(parent))
            return true;
    }
    return false;
}

void Writer::Written(const std::string& key)
{
    ++outcome.written;
    if (!report)
        return;
    TheLogger().SetTaskText(wxString::Format("File restored: \"%s\".", TargetOf(key)), &job);
    TheLogger().SetProgressValue(++done, &job);
}

void Writer::NotWritten(const std::string& key, const wxString& line)
{
    outcome.notWritten.insert(key);
    if (!line.empty())
        TheLogger().Log(line, &job);
}

void Writer::WriteEntries(size_t archive)
{
    const ZipArchive& zip = point.Archive(archive);
    ZipEntryTargets targets;
    targets.wanted.assign(zip.Count(), false);
    std::vector<const std::string*> keys(zip.Count(), nullptr);
    std::vector<const ChainPoint::FileSource*> files(zip.Count(), nullptr);
    bool any = false;
    for (const auto& [key, file] : point.Files()) {
        if (!file.Available() || file.copy != 0 || file.archive != static_cast<int>(archive))
            continue;
        // A file below a folder that could not be made is not written; the
        // folder was named.
        if (BelowBlockedFolder(key)) {
            NotWritten(key, wxString());
            continue;
        }
        targets.wanted[file.entry] = true;
        keys[file.entry] = &key;
        files[file.entry] = &file;
        any = true;
        // The full backup's entries lie under their own names; a later
        // step's added files lie below a folder of its own.
        if (archive > 0)
            targets.renamed.emplace(file.entry, ZipEntryName(key));
    }
    if (!any)
        return;
    ParallelExtract unpacked(zip, root, DeflateThreadCount(), &targets, &restoredFolders);
    for (size_t i = 0; i < zip.Count(); ++i) {
        if (!targets.wanted[i])
            continue;
        boost::this_thread::interruption_point();
        const ZipEntryResult result = unpacked.Take(i);
        const std::string& key = *keys[i];
        const ChainPoint::FileSource* file = files[i];
        switch (result.outcome) {
        case ZipEntryOutcome::Written:
            if (file->restamped)
                platform::ApplyStamp(TargetOf(key), file->stamp);
            Written(key);
            break;
        case ZipEntryOutcome::Damaged:
            outcome.damaged.insert(key);
            TheLogger().Log(ZipEntryProblem(zip.Name(i), result, root), &job);
            break;
        case ZipEntryOutcome::NotWritten:
            NotWritten(key, WriteProblem(root, TargetOf(key), false, result.error));
            break;
        case ZipEntryOutcome::Outside:
        case ZipEntryOutcome::ThroughLink:
            NotWritten(key, ZipEntryProblem(zip.Name(i), result, root));
            break;
        case ZipEntryOutcome::Skipped:
            break;
        }
    }
}

void Writer::WriteCopies()
{
    // The copies are written on several threads, a batch at a time, and
    // what became of each is told in the files' order.
    struct Copy {
        const std::string* key;
        unsigned copy;
        bool blocked;  // below a folder that could not be made (named)
        bool written = false;
        int error = 0;
    };
    std::vector<Copy> copies;
    for (const auto& [key, file] : point.Files()) {
        if (file.Available() && file.copy != 0)
            copies.push_back({&key, file.copy, BelowBlockedFolder(key)});
    }
    constexpr size_t kBatch = 256;
    for (size_t first = 0; first < copies.size(); first += kBatch) {
        const size_t count = std::min(kBatch, copies.size() - first);
        RunTasks(count, DeflateThreadCount(), [&](size_t i) {
            Copy& copy = copies[first + i];
            if (!copy.blocked)
                copy.written = WriteCopy(point.CopyPath(copy.copy), *copy.key, copy.error);
        });
        for (size_t i = first; i < first + count; ++i) {
            const Copy& copy = copies[i];
            if (copy.written)
                Written(*copy.key);
            else if (copy.blocked)
                NotWritten(*copy.key, wxString());
            else
                NotWritten(*copy.key, copy.error < 0 ? wxString::Format("File \"%s\" was not written: a folder on its "
                                                                        "way is a symbolic link, which is not followed.",
                                                                        TargetOf(*copy.key))
                                                     : WriteProblem(root, TargetOf(*copy.key), false, copy.error));
        }
    }
}

bool Writer::WriteCopy(const wxString& copy, const std::string& key, int& error) const
{
    std::vector<wxString> parts = platform::PathParts(ChainPoint::PathOfKey(key));
    const wxString name = parts.back();
    parts.pop_back();
    platform::ConfinedFolder folder;
    const platform::ConfinedResult opened =
        platform::ConfinedFolder::Open(root, parts, kUnpackedFolderMode, folder, nullptr, &error);
    if (opened != platform::ConfinedResult::Ok) {
        if (opened == platform::ConfinedResult::LinkOnTheWay)
            error = -1;
        return false;
    }
    BlockFile from(copy, BlockFile::Mode::Read);
    platform::ConfinedNewFile to(folder, name);
    if (!from.IsOpen() || !to.IsOpen()) {
        error = to.Error();
        return false;
    }
    if (!from.ReadWhole([&to](const char* data, size_t size) { return to.Write(data, size); })) {
        error = to.Error();
        return false;
    }
    platform::FileStamp stamp;
    if (platform::StampOf(copy, stamp))
        to.SetStamp(stamp);
    if (!to.Commit()) {
        error = to.Error();
        return false;
    }
    return true;
}

void Writer::StampFolders()
{
    for (const platform::RestoredFolders::NotStamped& folder : restoredFolders.Apply())
        TheLogger().Log(platform::RestoredFolders::NotStampedLine(root, folder), &job);
}

}  // namespace

PointWriting WriteChainPoint(const ChainPoint& point, const wxString& root, const Job& job, bool report)
{
    return Writer(point, WithTrailingBackslash(root), job, report).Write();
}
