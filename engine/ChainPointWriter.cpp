/*
 * Writes a worked-out chain point into a folder in passes that share one Writer's state. Every
 * file is first noted with the folder recorder. The point's folders are then made; those that fail
 * become blocked, and everything below them is skipped. Next, each archive's wanted entries are
 * unpacked in parallel, with patched files rebuilt by a callback. Last, the recorded folder modes
 * and times are applied. Worker threads only write files and fill per-entry slots, while the
 * calling thread takes the results back in entry order and alone updates the outcome, the log and
 * the progress.
 */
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
#include "engine/ChainPoint.h"
#include "engine/ParallelDeflate.h"
#include "engine/ParallelExtract.h"
#include "engine/PatchedFile.h"
#include "platform/ConfinedFiles.h"
#include "platform/FileStamps.h"
#include "platform/RestoredFolders.h"

namespace {

// Write accumulates into outcome, blockedFolders and done and resets none of them, so each Writer
// serves one call.
class Writer {
public:
    Writer(const ChainPoint& point, const wxString& root, const Job& job, bool report,
           const platform::RestoredRoot& restoredRoot)
        : point(point), root(root), job(job), report(report), restoredFolders(root)
    {
        restoredFolders.RecordRoot(restoredRoot);
    }

    PointWriting Write();

private:
    // Where the entry of a patched file, or one of the entries its patches
    // read, could not be read whole.
    struct DamagedSource {
        size_t archive = 0;
        size_t entry = 0;
    };

    void MakeFolders();
    void WriteEntries(size_t archive);
    // Writes the patched file at `key` whose earlier version is `entry` of
    // `archive` (on a worker's thread); where a source of it was damaged,
    // says which in `damaged`.
    ZipEntryResult WritePatched(size_t archive, size_t entry, const std::string& key, const PatchedFile& file,
                                const std::atomic<bool>* stop, ZipFolderCache* folders,
                                platform::RestoredFolders* restored, DamagedSource& damaged) const;
    void Damaged(const std::string& key, const ZipArchive& zip, size_t entry, const DamagedSource* source,
                 size_t archive);
    void StampFolders();
    bool BelowBlockedFolder(const std::string& key) const;
    void Written(const std::string& key);
    void NotWritten(const std::string& key, const wxString& line);
    wxString TargetOf(const std::string& key) const { return root + ChainPoint::PathOfKey(key); }

    const ChainPoint& point;
    const wxString root;
    const Job& job;
    const bool report;
    PointWriting outcome;
    // A file or folder with one of these among its parents is skipped, with no log line of its
    // own.
    std::set<std::string> blockedFolders;  // folders of the point that could not be made
    platform::RestoredFolders restoredFolders;
    // Only written files advance this, so damaged or unwritten ones leave the progress short of
    // its range.
    int done = 0;
};

PointWriting Writer::Write()
{
    // wxLogNull silences wx's own log output for the whole write; problems reach the job only
    // through TheLogger.
    wxLogNull quiet;
    if (report)
        TheLogger().SetProgressRange(static_cast<int>(point.Files().size()), &job);
    // Damaged files are counted here from the point, since WriteEntries skips them. Every key,
    // damaged or not, is passed to NoteFile.
    for (const auto& [key, file] : point.Files()) {
        if (file.damaged)
            outcome.damaged.insert(key);
        restoredFolders.NoteFile(key);
    }
    MakeFolders();
    for (size_t archive = 0; archive < point.ArchiveCount(); ++archive)
        WriteEntries(archive);
    StampFolders();
    outcome.foldersNotMade = static_cast<int>(blockedFolders.size());
    return outcome;
}

void Writer::MakeFolders()
{
    // The point's folders that stand in the folder already take their
    // recorded modes at the end; until then their owner may write in them.
    for (const std::string& key : point.Folders()) {
        // Only folders with a recorded stamp are registered; StampFolders applies them at the end.
        if (const platform::FileStamp* stamp = point.FolderStamp(key))
            restoredFolders.Record(ChainPoint::PathOfKey(key), *stamp);
    }
    restoredFolders.OpenRecordedToOwner();
    for (const std::string& key : point.Folders()) {
        // A set iterates keys in byte order, and a parent's key is a prefix of its child's. A
        // parent is therefore tried first, so a failed one is already blocked when folders below
        // it come up.
        boost::this_thread::interruption_point();
        if (BelowBlockedFolder(key))
            continue;
        platform::ConfinedFolder folder;
        int error = 0;
        const std::vector<wxString> parts = platform::PathParts(ChainPoint::PathOfKey(key));
        size_t firstMade = parts.size();
        const platform::ConfinedResult result = platform::ConfinedFolder::Open(
            root, parts, platform::kFolderModeWhileWriting, folder, nullptr, &error, &firstMade);
        // Opened is called whatever the result, so the recorder is told about this folder's parts
        // and firstMade even when Open failed.
        restoredFolders.Opened(folder, parts, firstMade);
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
    // The three vectors are indexed by this archive's entry number. keys and files point into
    // point.Files(), which stays alive through the extraction.
    targets.wanted.assign(zip.Count(), false);
    std::vector<const std::string*> keys(zip.Count(), nullptr);
    std::vector<const ChainPoint::FileSource*> files(zip.Count(), nullptr);
    bool any = false;
    for (const auto& [key, file] : point.Files()) {
        if (!file.Available() || file.archive != static_cast<int>(archive))
            continue;
        // A file below a folder that could not be made is not written; the
        // folder was named.
        if (BelowBlockedFolder(key)) {
            // An empty line adds no log entry, since the blocked folder was named already. The key
            // still goes into notWritten so the caller counts it.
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
        // made is sized only when this archive holds a patched file and stays empty otherwise.
        // That is why damagedSources may be empty and the Damaged case checks its size before
        // indexing made.
        if (point.Patched(file)) {
            targets.made.resize(zip.Count(), false);
            targets.made[file.entry] = true;
        }
    }
    // An archive holding none of the point's files starts no extraction.
    if (!any)
        return;
    std::vector<DamagedSource> damagedSources(targets.made.size());
    // The callback runs on ParallelExtract's threads. Each call writes only its own damagedSources
    // slot, which this thread reads after Take returns that entry.
    targets.make = [&](size_t index, const std::atomic<bool>* stop, ZipFolderCache* folders,
                       platform::RestoredFolders* restored) {
        return WritePatched(archive, index, *keys[index], *point.Patched(*files[index]), stop, folders, restored,
                            damagedSources[index]);
    };
    ParallelExtract unpacked(zip, root, DeflateThreadCount(), &targets, &restoredFolders);
    // Only wanted entries are taken, in entry order, so the outcome, log and progress change on
    // this thread alone.
    for (size_t i = 0; i < zip.Count(); ++i) {
        if (!targets.wanted[i])
            continue;
        boost::this_thread::interruption_point();
        const ZipEntryResult result = unpacked.Take(i);
        const std::string& key = *keys[i];
        switch (result.outcome) {
        case ZipEntryOutcome::Written:
            Written(key);
            break;
        case ZipEntryOutcome::Damaged:
            // The patch source is passed only for entries rebuilt by WritePatched. A plain entry
            // that was damaged gets null and is blamed on this archive.
            Damaged(key, zip, i, i < damagedSources.size() && targets.made[i] ? &damagedSources[i] : nullptr,
                    archive);
            break;
        case ZipEntryOutcome::NotWritten:
            NotWritten(key, FileNotWrittenProblem(root, TargetOf(key), result));
            break;
        case ZipEntryOutcome::Outside:
        case ZipEntryOutcome::ThroughLink:
            NotWritten(key, ZipEntryProblem(zip.Name(i), result, root));
            break;
        // A skipped entry goes into neither notWritten nor the written count.
        case ZipEntryOutcome::Skipped:
            break;
        }
    }
}

ZipEntryResult Writer::WritePatched(size_t archive, size_t entry, const std::string& key, const PatchedFile& file,
                                    const std::atomic<bool>* stop, ZipFolderCache* folders,
                                    platform::RestoredFolders* restored, DamagedSource& damaged) const
{
    return WriteFileBelow(root, ChainPoint::PathOfKey(key), folders, restored,
                          [&](platform::ConfinedNewFile& out) {
                              const PatchedWrite written =
                                  WritePatchedData(point.Archives(), archive, entry, file, out, stop);
                              if (written.result == ZipEntryOutcome::Written)
                                  out.SetStamp(file.stamp);
                              // This is set whatever the result, but it is read only when the
                              // outcome is Damaged. There it names the entry that could not be
                              // read whole, which may lie in an earlier archive than the one being
                              // written.
                              damaged = {written.archive, written.entry};
                              return written.result;
                          });
}

void Writer::Damaged(const std::string& key, const ZipArchive& zip, size_t entry, const DamagedSource* source,
                     size_t archive)
{
    outcome.damaged.insert(key);
    if (!source) {
        // With no patch source, the unpacked entry itself was unreadable, so the archive being
        // written is the one marked unread.
        outcome.unreadArchives.insert(archive);
        TheLogger().Log(ZipEntryProblem(zip.Name(entry), {ZipEntryOutcome::Damaged}, root), &job);
        return;
    }
    // The archive blamed is the one whose entry failed, which for a patched file can differ from
    // the archive holding its earlier version.
    outcome.unreadArchives.insert(source->archive);
    TheLogger().Log(wxString::Format("File could not be rebuilt: \"%s\" (the archive entry \"%s\" of \"%s\" could "
                                     "not be read whole).",
                                     ChainPoint::PathOfKey(key), point.Archive(source->archive).Name(source->entry).shown,
                                     point.ArchivePath(source->archive)),
                    &job);
}

void Writer::StampFolders()
{
    // Apply returns the folders it could not stamp. Each gets one log line but changes no count in
    // the outcome.
    for (const platform::RestoredFolders::NotStamped& folder : restoredFolders.Apply())
        TheLogger().Log(platform::RestoredFolders::NotStampedLine(root, folder), &job);
}

}  // namespace

PointWriting WriteChainPoint(const ChainPoint& point, const wxString& root, const Job& job, bool report,
                             const platform::RestoredRoot& restoredRoot)
{
    // TargetOf joins root and the key's path directly, so root must end with the separator.
    return Writer(point, WithTrailingBackslash(root), job, report, restoredRoot).Write();
}
