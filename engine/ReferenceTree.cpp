/*
 * Builds a ReferenceTree from a folder walked without filters, or from a chain of archives that
 * are each checked whole and then replayed step by step in a ChainState. For a chain, the full
 * backup's entries seed the state, and ApplyStep replays each later archive's change records in
 * turn. It unpacks only the manifest and the patch data, into a folder for that step.
 * ListInWalkOrder then moves the state into the tree's name lists, sorted in walk order. Each File
 * is an archive entry, a numbered patched copy in the scratch folder, or neither (a file below the
 * rebuilt folder), and every accessor chooses its answer from that.
 */
#include "engine/ReferenceTree.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/thread/thread.hpp>
#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/log.h>

#include "core/AppConstants.h"
#include "core/FileUtil.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/ChainArchive.h"
#include "engine/ChainState.h"
#include "engine/ChangeRecords.h"
#include "engine/ManifestFiles.h"
#include "engine/PatchApplier.h"
#include "engine/PatchInfo.h"
#include "engine/Traversers.h"
#include "platform/Folders.h"
#include "platform/ExactFileNames.h"

namespace {

// Paths are split on the platform separator taken as one byte, so the walk orders below compare
// raw name bytes one component at a time.
constexpr char kSeparator = static_cast<char>(kPathSeparator);

std::string KeyOf(const wxString& relative)
{
    return platform::BytesOfName(relative);
}

// Every file of a walk, without filters, by its path below `root`.
class EveryFile : public wxDirTraverser {
public:
    EveryFile(const wxString& root, PathList& names) : root(root), names(names) {}
    wxDirTraverseResult OnFile(const wxString& path) override
    {
        // Lets a boost thread that runs the walk be interrupted between entries; the interruption
        // is thrown out of the traversal.
        boost::this_thread::interruption_point();
        names.Add(KeyOf(RelativePath(root, path)));
        return wxDIR_CONTINUE;
    }
    wxDirTraverseResult OnDir(const wxString&) override
    {
        boost::this_thread::interruption_point();
        return wxDIR_CONTINUE;
    }

private:
    const wxString& root;
    PathList& names;
};

// A recorded path as it names a place below the rebuilt folder; false for
// one that a rebuild on disk would refuse or normalise.
bool RecordedKey(const wxString& recorded, std::string& key)
{
    // A false answer makes ApplyStep fail, so the whole chain falls back to a rebuild on disk.
    if (!IsPlainRelativeName(recorded))
        return false;
    key = KeyOf(recorded);
    return true;
}

// The part of `path` from `from` to the next separator (or the end), and
// whether a separator follows it.
std::string_view ComponentAt(std::string_view path, size_t from, bool& more)
{
    // For "a\b\c" from 2 this gives "b" with more set; from 4 it gives "c" with more cleared,
    // since no separator follows.
    const size_t at = path.find(kSeparator, from);
    more = at != std::string_view::npos;
    return path.substr(from, more ? at - from : std::string_view::npos);
}

// The order in which a walk meets two files: depth first, a folder's
// subfolders (by name) before its own files (by name).
bool FileWalkOrder(std::string_view a, std::string_view b)
{
    // Example: "z\y" against "a" puts "z\y" first, because at the root "z" is a folder and "a" a
    // file, and a subfolder's files come before the folder's own.
    for (size_t from = 0;;) {
        bool aFolder = false;
        bool bFolder = false;
        const std::string_view nameA = ComponentAt(a, from, aFolder);
        const std::string_view nameB = ComponentAt(b, from, bFolder);
        if (aFolder != bFolder)
            return aFolder;
        if (nameA != nameB)
            return nameA < nameB;
        // Equal names that are both files are the same path, so neither comes first.
        if (!aFolder)
            return false;
        // Skips the shared folder name and its separator to compare the next level.
        from += nameA.size() + 1;
    }
}

// The order in which a walk meets two folders: each before its subfolders,
// subfolders by name.
bool FolderWalkOrder(std::string_view a, std::string_view b)
{
    // Example: "a" comes before "a\b" (same name, only the second goes on), and "a\z" comes before
    // "b" because "a" < "b", so a folder's whole subtree precedes its next sibling.
    for (size_t from = 0;;) {
        bool aMore = false;
        bool bMore = false;
        const std::string_view nameA = ComponentAt(a, from, aMore);
        const std::string_view nameB = ComponentAt(b, from, bMore);
        if (nameA != nameB)
            return nameA < nameB;
        // When either path ends here, the parent (the one that ended) goes first; equal paths give
        // false.
        if (!aMore || !bMore)
            return !aMore && bMore;
        from += nameA.size() + 1;
    }
}

}  // namespace

// The rebuilt state while a chain's records are applied in memory.
class ReferenceTree::ChainState : public ::ChainState<ReferenceTree::File, ReferenceStamp> {
public:
    explicit ChainState(ReferenceTree& tree) : tree(tree) {}

    // Unpacks the file (when it is still an archive entry) and applies the
    // patch to the copy; the file takes the stamp of the patch record. A
    // patch that changes no byte (only the mode or time changed) leaves the
    // file where it is.
    bool Patch(const std::string& key, const wxString& patchInfo, const wxString& base, const ReferenceStamp& stamp)
    {
        // False for a path the state does not hold and for patch info that cannot be loaded or
        // applied; ApplyStep then gives up the chain.
        const auto found = files.find(key);
        if (found == files.end())
            return false;
        File& file = found->second;
        PatchInfo info;
        if (!info.Load(patchInfo))
            return false;
        if (!info.ChangesNoByte()) {
            // A file's first patch unpacks its entry into a numbered copy. Later patches, of this
            // step or later ones, apply to that same copy, so they accumulate in order.
            if (file.copy == 0)
                file.copy = tree.Unpack(file);
            if (file.copy == 0 || !PatchApplier(tree.CopyPath(file.copy), patchInfo, base).Apply())
                return false;
        }
        // The stamp changes even when no byte does, because the patch record carries the newest
        // mode and time.
        file.stamp = stamp;
        return true;
    }

    // Hands the state to the tree in the walk order; the state is left
    // empty.
    void ListInWalkOrder()
    {
        std::vector<const std::string*> folderKeys;
        folderKeys.reserve(folders.size());
        for (const std::string& key : folders)
            folderKeys.push_back(&key);
        // Folders are sorted as pointers to their keys, so the strings are copied only once, into
        // the tree's PathList.
        std::sort(folderKeys.begin(), folderKeys.end(),
                  [](const std::string* a, const std::string* b) { return FolderWalkOrder(*a, *b); });
        tree.folderStamps.reserve(folderKeys.size());
        for (const std::string* key : folderKeys) {
            tree.folderNames.Add(*key);
            const ReferenceStamp* stamp = FindFolderStamp(*key);
            // A folder the chain never stamped gets a mode of 0, which FolderStamp reports as none
            // recorded.
            tree.folderStamps.push_back(stamp ? *stamp : ReferenceStamp());
        }
        // Assigning an empty vector releases its capacity, so the folder data are freed before the
        // vector of file entries is allocated.
        folderKeys = {};
        folders.clear();
        folderStamps.clear();

        using Entry = const std::pair<const std::string, File>*;
        std::vector<Entry> entries;
        entries.reserve(files.size());
        for (const auto& entry : files)
            entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(),
                  [](Entry a, Entry b) { return FileWalkOrder(a->first, b->first); });
        tree.files.reserve(entries.size());
        // Names and files are pushed in the same order, so a file's index in files matches its
        // place in fileNames.
        for (Entry entry : entries) {
            tree.fileNames.Add(entry->first);
            tree.files.push_back(entry->second);
        }
        entries = {};
        files.clear();
    }

private:
    ReferenceTree& tree;
};

std::unique_ptr<ReferenceTree> ReferenceTree::OfFolder(const wxString& folder, const Job& job)
{
    std::unique_ptr<ReferenceTree> tree(new ReferenceTree());
    tree->folder = WithTrailingBackslash(folder);
    // Files are listed in the order the walk meets them, and that order fixes each file's index.
    EveryFile walk(tree->folder, tree->fileNames);
    TraverseFolder(tree->folder, walk);
    // Default Files have no archive and no copy, which DiskPath and Stamp read as a file below
    // folder.
    tree->files.resize(tree->fileNames.size());
    wxArrayString folders;
    // Folders come from a second walk. folderStamps stays empty, because FolderStamp reads from
    // disk whenever folder is set.
    BasicFolderTraverser folderWalk(&folders, job, false, tree->folder);
    TraverseFolder(tree->folder, folderWalk);
    for (const wxString& path : folders)
        tree->folderNames.Add(KeyOf(RelativePath(tree->folder, path)));
    return tree;
}

std::unique_ptr<ReferenceTree> ReferenceTree::OfChain(const std::vector<wxString>& archives, const wxString& scratch,
                                                      unsigned threads, const CheckProgress& progress)
{
    std::unique_ptr<ReferenceTree> tree(new ReferenceTree());
    tree->scratch = WithTrailingBackslash(scratch);
    // Every archive is checked whole before any record is applied, so damage anywhere in the chain
    // gives null before anything is unpacked.
    for (size_t a = 0; a < archives.size(); ++a) {
        tree->archives.push_back(std::make_unique<ChainArchive>(archives[a]));
        ChainArchive& archive = *tree->archives.back();
        const bool whole = archive.VerifyAll(threads, [&](size_t entry) {
            if (progress)
                progress(a, entry, archive.Entries().size(), archive.NameText(entry));
        });
        if (!whole)
            return nullptr;
    }
    // With no archives there is no full backup to start from.
    if (archives.empty())
        return nullptr;

    ChainState state(*tree);
    const auto& fullEntries = tree->archives[0]->Entries();
    for (size_t i = 0; i < fullEntries.size(); ++i) {
        const ChainArchive::Entry& entry = fullEntries[i];
        const std::string key(tree->archives[0]->Name(i));
        // An entry that is not plain, or that AddFolder or AddFile refuses, ends the rebuild in
        // memory.
        if (!entry.plain || !(entry.isFolder ? state.AddFolder(key) : state.AddFile(key, tree->FileOfEntry(0, i))))
            return nullptr;
        if (entry.isFolder)
            state.StampFolder(key, tree->FileOfEntry(0, i).stamp);
    }
    for (size_t a = 1; a < archives.size(); ++a) {
        boost::this_thread::interruption_point();
        // Steps go oldest first. The index a is also the archive that the step's added files refer
        // to.
        if (!tree->ApplyStep(state, static_cast<int>(a)))
            return nullptr;
    }
    state.ListInWalkOrder();
    return tree;
}

bool ReferenceTree::ApplyStep(ChainState& state, int index)
{
    ChainArchive& archive = *archives[index];
    // What the step's folder would hold once unpacked.
    std::unordered_map<std::string, size_t> unpacked;
    std::unordered_map<std::string, size_t> folderEntries;  // what the step records of folders
    std::set<std::string> names;
    for (size_t i = 0; i < archive.Entries().size(); ++i) {
        const ChainArchive::Entry& entry = archive.Entries()[i];
        if (!entry.plain)
            return false;
        const std::string key(archive.Name(i));
        if (entry.isFolder) {
            folderEntries[key] = i;
            continue;
        }
        unpacked[key] = i;
        names.insert(key);
    }
    // A name that is both a folder entry and a file entry, or a file whose parent path is also a
    // file, could not be unpacked side by side into the step folder, so the step is refused.
    for (const auto& folderEntry : folderEntries) {
        if (names.count(folderEntry.first))
            return false;
    }
    for (const std::string& name : names) {
        for (const std::string& parent : ChainState::ParentsOf(name)) {
            if (names.count(parent))
                return false;
        }
    }

    // Each step unpacks into a folder of its own, e.g. "step2" plus the separator below the
    // scratch folder.
    const wxString stepFolder = scratch + wxString::Format("step%d", index) + kPathSeparator;
    const auto unpack = [&](const std::string& key) {
        const auto found = unpacked.find(key);
        const wxString target = stepFolder + platform::NameOfBytes(key);
        // False for a key that is not one of the step's file entries; folders are made only as
        // parents of what is unpacked.
        return found != unpacked.end() && CreateParentFolders(target) && archive.ExtractTo(found->second, target);
    };
    // The change records are all the step needs: the manifest's record of
    // every file of the source is passed over as the manifest is read.
    ChangeRecords records;
    if (!unpack(KeyOf(AppConstants::InfoFileName)) ||
        !ReadManifestFile(stepFolder + AppConstants::InfoFileName, nullptr, &records))
        return false;

    std::string key;
    // Records are applied as deletions, then folder additions, file additions, patches and folder
    // stamps. Any record that fails makes the step, and so OfChain, give up.
    for (const wxString& file : records.fileDeletions) {
        if (!RecordedKey(file, key) || !state.DeleteFile(key))
            return false;
    }
    for (const wxString& folder : records.folderDeletions) {
        if (!RecordedKey(folder, key) || !state.DeleteFolder(key))
            return false;
    }
    for (const wxString& folder : records.folderAdditions) {
        if (!RecordedKey(folder, key) || !state.AddFolder(key))
            return false;
    }
    // An addition maps the step's entry (first) to the path it becomes (second); the new file
    // reads its bytes and stamp from that entry of this archive.
    for (const auto& addition : records.fileAdditions) {
        std::string source;
        if (!RecordedKey(addition.first, source) || !RecordedKey(addition.second, key))
            return false;
        const auto found = unpacked.find(source);
        if (found == unpacked.end() || !state.AddFile(key, FileOfEntry(index, found->second)))
            return false;
    }
    if (!records.patches.empty()) {
        // The patch records and their data, as the step's folder holds them.
        const std::string patchData = ".patchdata";
        for (const auto& entry : unpacked) {
            // Unpacks every entry whose name begins with ".patchdata" plus the separator, e.g.
            // ".patchdata\x" but not ".patchdataX\y". They then lie in the step folder that
            // PatchApplier gets as its base.
            if (entry.first.compare(0, patchData.size() + 1, patchData + kSeparator) == 0 && !unpack(entry.first))
                return false;
        }
    }
    for (const auto& patch : records.patches) {
        boost::this_thread::interruption_point();
        std::string info;
        // The patch-info entry must belong to this step, and its entry's stamp becomes the patched
        // file's stamp.
        if (!RecordedKey(patch.first, key) || !RecordedKey(patch.second, info) || !unpacked.count(info) ||
            !state.Patch(key, stepFolder + platform::NameOfBytes(info), stepFolder,
                         FileOfEntry(index, unpacked.at(info)).stamp))
            return false;
    }
    // A folder stamp takes the mode and time of a folder entry of this step; a source that is not
    // a folder entry fails the step.
    for (const auto& [folder, source] : records.folderStamps) {
        std::string entry;
        if (!RecordedKey(folder, key) || !RecordedKey(source, entry) || !folderEntries.count(entry) ||
            !state.StampFolder(key, FileOfEntry(index, folderEntries.at(entry)).stamp))
            return false;
    }
    // The patched copies lie directly in the scratch folder, not in the step folder, so they
    // survive this removal.
    platform::RemoveTreeWithoutFollowingLinks(stepFolder);
    return true;
}

ReferenceTree::~ReferenceTree() = default;

ReferenceTree::File ReferenceTree::FileOfEntry(int archive, size_t entry) const
{
    const ChainArchive::Entry& recorded = archives[archive]->Entries()[entry];
    File file;
    file.archive = archive;
    file.entry = entry;
    file.stamp.stamp = recorded.stamp;
    file.stamp.twoSecondTime = recorded.twoSecondTime;
    return file;
}

wxString ReferenceTree::CopyPath(unsigned copy) const
{
    return scratch + wxString::Format("copy%u", copy);
}

unsigned ReferenceTree::Unpack(const File& file, int* writeError)
{
    if (file.archive < 0)
        return 0;
    // Incrementing first makes numbers start at 1, keeping 0 for none; a failed extraction still
    // uses up its number.
    const unsigned copy = ++copies;
    return archives[file.archive]->ExtractTo(file.entry, CopyPath(copy), writeError) ? copy : 0;
}

wxString ReferenceTree::DiskPath(size_t index) const
{
    const File& file = files[index];
    if (file.copy != 0)
        return CopyPath(file.copy);
    // An unpatched archive entry has no file on disk, hence the empty path.
    return file.archive < 0 ? folder + Relative(index) : wxString();
}

bool ReferenceTree::Recorded(size_t index, uint64_t& size, uint32_t& crc) const
{
    const File& file = files[index];
    // A patched copy's bytes no longer match the size and CRC recorded for its entry, so only an
    // untouched entry answers.
    if (file.copy != 0 || file.archive < 0)
        return false;
    const ChainArchive::Entry& entry = archives[file.archive]->Entries()[file.entry];
    size = entry.size;
    crc = entry.crc;
    return true;
}

bool ReferenceTree::Stamp(size_t index, ReferenceStamp& stamp) const
{
    const File& file = files[index];
    // A patched copy keeps its archive index, so it answers with the stamp that Patch set.
    if (file.archive >= 0) {
        stamp = file.stamp;
        return true;
    }
    stamp = ReferenceStamp();
    return platform::StampOf(folder + Relative(index), stamp.stamp);
}

bool ReferenceTree::FolderStamp(size_t index, ReferenceStamp& stamp) const
{
    // An empty folder member marks a tree read from a chain.
    if (folder.empty()) {
        stamp = folderStamps[index];
        return stamp.stamp.mode != 0;
    }
    stamp = ReferenceStamp();
    return platform::StampOf(folder + platform::NameOfBytes(folderNames[index]), stamp.stamp);
}

bool ReferenceTree::Read(size_t index, const std::function<bool(const char*, size_t)>& sink)
{
    const File& file = files[index];
    // Only an untouched archive entry is read from its archive; a patched copy or a file on disk
    // is read through DiskPath.
    return file.copy == 0 && file.archive >= 0 && archives[file.archive]->Read(file.entry, sink);
}

wxString ReferenceTree::Materialise(size_t index, int* writeError)
{
    // A file on disk or a patched copy already has a path. Otherwise each call unpacks a fresh
    // copy, so two calls make two copies.
    const wxString path = DiskPath(index);
    if (!path.empty())
        return path;
    const unsigned copy = Unpack(files[index], writeError);
    return copy != 0 ? CopyPath(copy) : wxString();
}

void ReferenceTree::Release(size_t index, const wxString& path)
{
    // A path equal to DiskPath is the file itself or its patched copy and is kept. wxLogNull keeps
    // a failed removal out of the log.
    if (!path.empty() && path != DiskPath(index)) {
        wxLogNull quiet;
        wxRemoveFile(path);
    }
}
