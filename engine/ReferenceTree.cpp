#include "engine/ReferenceTree.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include <boost/thread/thread.hpp>
#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "core/AppConstants.h"
#include "core/FileUtil.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "engine/BackupEngine.h"
#include "engine/ChainArchive.h"
#include "engine/ChangeRecords.h"
#include "engine/PatchApplier.h"
#include "engine/Traversers.h"
#include "platform/Folders.h"

namespace {

constexpr char kSeparator = static_cast<char>(kPathSeparator);

std::string KeyOf(const wxString& relative)
{
    return relative.utf8_string();
}

// Every file of a walk, without filters.
class EveryFile : public wxDirTraverser {
public:
    explicit EveryFile(wxArrayString& files) : files(files) {}
    wxDirTraverseResult OnFile(const wxString& path) override
    {
        boost::this_thread::interruption_point();
        files.Add(path);
        return wxDIR_CONTINUE;
    }
    wxDirTraverseResult OnDir(const wxString&) override
    {
        boost::this_thread::interruption_point();
        return wxDIR_CONTINUE;
    }

private:
    wxArrayString& files;
};

// A recorded path as it names a place below the rebuilt folder; false for
// one that a rebuild on disk would refuse or normalise.
bool RecordedKey(const wxString& recorded, std::string& key)
{
    if (!IsPlainRelativeName(recorded))
        return false;
    key = KeyOf(recorded);
    return true;
}

// The folders holding `key`, nearest to the root first.
std::vector<std::string> ParentsOf(const std::string& key)
{
    std::vector<std::string> parents;
    for (size_t at = key.find(kSeparator); at != std::string::npos; at = key.find(kSeparator, at + 1))
        parents.push_back(key.substr(0, at));
    return parents;
}

}  // namespace

// The rebuilt state while a chain's records are applied in memory.
class ReferenceTree::ChainState {
public:
    explicit ChainState(ReferenceTree& tree) : tree(tree) {}

    bool AddFile(const std::string& key, const File& file)
    {
        if (folders.count(key) || FileOnTheWay(key))
            return false;
        AddParents(key);
        files[key] = file;
        return true;
    }

    bool AddFolder(const std::string& key)
    {
        if (folders.count(key))
            return true;
        if (files.count(key) || FileOnTheWay(key))
            return false;
        AddParents(key);
        folders.insert(key);
        return true;
    }

    bool DeleteFile(const std::string& key)
    {
        if (folders.count(key))
            return false;
        files.erase(key);
        return true;
    }

    bool DeleteFolder(const std::string& key)
    {
        if (files.count(key))
            return false;
        if (!folders.count(key))
            return true;
        const std::string below = key + kSeparator;
        folders.erase(key);
        for (auto it = folders.lower_bound(below); it != folders.end() && it->compare(0, below.size(), below) == 0;)
            it = folders.erase(it);
        for (auto it = files.lower_bound(below); it != files.end() && it->first.compare(0, below.size(), below) == 0;)
            it = files.erase(it);
        return true;
    }

    // Unpacks the file (when it is still an archive entry) and applies the
    // patch to the copy.
    bool Patch(const std::string& key, const wxString& patchInfo, const wxString& base)
    {
        const auto found = files.find(key);
        if (found == files.end())
            return false;
        File& file = found->second;
        if (file.diskPath.empty()) {
            const wxString copy = tree.Materialise(file);
            if (copy.empty())
                return false;
            file.diskPath = copy;
        }
        return PatchApplier(file.diskPath, patchInfo, base).Apply();
    }

    // The walk order: depth first, a folder's subfolders (sorted) before its
    // own files (sorted).
    void ListInWalkOrder()
    {
        Node root;
        for (const std::string& key : folders)
            NodeOf(root, key);
        for (auto& entry : files) {
            const size_t at = entry.first.rfind(kSeparator);
            Node& parent = at == std::string::npos ? root : NodeOf(root, entry.first.substr(0, at));
            parent.files.emplace(at == std::string::npos ? entry.first : entry.first.substr(at + 1), &entry.second);
        }
        Visit(root);
    }

private:
    struct Node {
        std::map<std::string, Node> subfolders;  // by name, as the walk sorts them
        std::map<std::string, File*> files;
        std::string key;
    };

    bool FileOnTheWay(const std::string& key) const
    {
        for (const std::string& parent : ParentsOf(key)) {
            if (files.count(parent))
                return true;
        }
        return false;
    }

    void AddParents(const std::string& key)
    {
        for (const std::string& parent : ParentsOf(key))
            folders.insert(parent);
    }

    static Node& NodeOf(Node& root, const std::string& key)
    {
        Node* node = &root;
        size_t from = 0;
        for (;;) {
            const size_t at = key.find(kSeparator, from);
            const std::string name = key.substr(from, at == std::string::npos ? std::string::npos : at - from);
            Node& child = node->subfolders[name];
            if (child.key.empty())
                child.key = at == std::string::npos ? key : key.substr(0, at);
            node = &child;
            if (at == std::string::npos)
                return *node;
            from = at + 1;
        }
    }

    void Visit(const Node& node)
    {
        for (const auto& sub : node.subfolders) {
            tree.folders.push_back(wxString::FromUTF8(sub.second.key));
            Visit(sub.second);
        }
        for (const auto& file : node.files)
            tree.files.push_back(*file.second);
    }

    ReferenceTree& tree;

public:
    std::map<std::string, File> files;
    std::set<std::string> folders;
};

std::unique_ptr<ReferenceTree> ReferenceTree::OfFolder(const wxString& folder, const Job& job)
{
    std::unique_ptr<ReferenceTree> tree(new ReferenceTree());
    const wxString root = WithTrailingBackslash(folder);
    wxArrayString paths;
    EveryFile walk(paths);
    TraverseFolder(root, walk);
    for (const wxString& path : paths) {
        File file;
        file.relative = RelativePath(root, path);
        file.diskPath = path;
        tree->files.push_back(file);
    }
    wxArrayString folders;
    BasicFolderTraverser folderWalk(&folders, job, false, root);
    TraverseFolder(root, folderWalk);
    for (const wxString& path : folders)
        tree->folders.push_back(RelativePath(root, path));
    return tree;
}

std::unique_ptr<ReferenceTree> ReferenceTree::OfChain(const std::vector<wxString>& archives, const wxString& scratch,
                                                      unsigned threads, const CheckProgress& progress)
{
    std::unique_ptr<ReferenceTree> tree(new ReferenceTree());
    tree->scratch = WithTrailingBackslash(scratch);
    for (size_t a = 0; a < archives.size(); ++a) {
        tree->archives.push_back(std::make_unique<ChainArchive>(archives[a]));
        ChainArchive& archive = *tree->archives.back();
        const bool whole = archive.VerifyAll(threads, [&](size_t entry) {
            if (progress)
                progress(a, entry, archive.Entries().size(), archive.Entries()[entry].relative);
        });
        if (!whole)
            return nullptr;
    }
    if (archives.empty())
        return nullptr;

    ChainState state(*tree);
    const auto& fullEntries = tree->archives[0]->Entries();
    for (size_t i = 0; i < fullEntries.size(); ++i) {
        const ChainArchive::Entry& entry = fullEntries[i];
        File file;
        file.relative = entry.relative;
        file.archive = 0;
        file.entry = i;
        if (!entry.plain || !(entry.isFolder ? state.AddFolder(KeyOf(entry.relative))
                                             : state.AddFile(KeyOf(entry.relative), file)))
            return nullptr;
    }
    for (size_t a = 1; a < archives.size(); ++a) {
        boost::this_thread::interruption_point();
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
    std::set<std::string> names;
    for (size_t i = 0; i < archive.Entries().size(); ++i) {
        const ChainArchive::Entry& entry = archive.Entries()[i];
        if (!entry.plain || entry.isFolder)
            return false;
        unpacked[KeyOf(entry.relative)] = i;
        names.insert(KeyOf(entry.relative));
    }
    for (const std::string& name : names) {
        for (const std::string& parent : ParentsOf(name)) {
            if (names.count(parent))
                return false;
        }
    }

    const wxString stepFolder = scratch + wxString::Format("step%d", index) + kPathSeparator;
    const auto unpack = [&](const std::string& key) {
        const auto found = unpacked.find(key);
        const wxString target = stepFolder + wxString::FromUTF8(key);
        return found != unpacked.end() && CreateParentFolders(target) && archive.ExtractTo(found->second, target);
    };
    wxXmlDocument manifest;
    if (!unpack(KeyOf(AppConstants::InfoFileName)) ||
        !LoadXmlFile(stepFolder + AppConstants::InfoFileName, manifest))
        return false;
    const ChangeRecords records = BackupEngine::ReadChangeRecords(manifest);

    std::string key;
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
    for (const auto& addition : records.fileAdditions) {
        std::string source;
        if (!RecordedKey(addition.first, source) || !RecordedKey(addition.second, key))
            return false;
        const auto found = unpacked.find(source);
        File file;
        file.relative = addition.second;
        file.archive = index;
        file.entry = found == unpacked.end() ? 0 : found->second;
        if (found == unpacked.end() || !state.AddFile(key, file))
            return false;
    }
    if (!records.patches.empty()) {
        // The patch records and their data, as the step's folder holds them.
        const std::string patchData = ".patchdata";
        for (const auto& entry : unpacked) {
            if (entry.first.compare(0, patchData.size() + 1, patchData + kSeparator) == 0 && !unpack(entry.first))
                return false;
        }
    }
    for (const auto& patch : records.patches) {
        boost::this_thread::interruption_point();
        std::string info;
        if (!RecordedKey(patch.first, key) || !RecordedKey(patch.second, info) || !unpacked.count(info) ||
            !state.Patch(key, stepFolder + wxString::FromUTF8(info), stepFolder))
            return false;
    }
    platform::RemoveTreeWithoutFollowingLinks(stepFolder);
    return true;
}

ReferenceTree::~ReferenceTree() = default;

bool ReferenceTree::Recorded(const File& file, uint64_t& size, uint32_t& crc) const
{
    if (!file.diskPath.empty() || file.archive < 0)
        return false;
    const ChainArchive::Entry& entry = archives[file.archive]->Entries()[file.entry];
    size = entry.size;
    crc = entry.crc;
    return true;
}

bool ReferenceTree::Read(const File& file, const std::function<bool(const char*, size_t)>& sink)
{
    return file.diskPath.empty() && file.archive >= 0 && archives[file.archive]->Read(file.entry, sink);
}

wxString ReferenceTree::Materialise(const File& file)
{
    if (!file.diskPath.empty())
        return file.diskPath;
    if (file.archive < 0)
        return wxString();
    const wxString copy = scratch + wxString::Format("copy%u", ++copies);
    return archives[file.archive]->ExtractTo(file.entry, copy) ? copy : wxString();
}

void ReferenceTree::Release(const File& file, const wxString& path)
{
    if (!path.empty() && path != file.diskPath) {
        wxLogNull quiet;
        wxRemoveFile(path);
    }
}
