#include "engine/ParallelExtract.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <boost/thread/locks.hpp>

namespace {

// Each entry costs at least this much against the bytes ahead: a folder,
// a file and its name are work even when empty.
constexpr uint64_t kLeastEntryCharge = 4096;
// A run holds at most this many entries (and bytes ahead of one thread).
constexpr size_t kRunEntries = 128;
constexpr size_t kEntriesAheadPerThread = 2 * kRunEntries;
constexpr uint64_t kBytesAheadPerThread = uint64_t(8) << 20;
// A consumer waiting for an entry is woken when this many entries from
// there are unpacked (or the end of their run).
constexpr size_t kEntriesPerWake = 32;

// The folders and the name of an entry as '/'-joined parts (empty parts
// and "." dropped, as unpacking does), hashed: two names that meet hash
// alike, and the rare others that hash alike only keep an order they did
// not need.
struct EntryPath {
    std::vector<size_t> prefixes;  // the hashes of the folders on its way
    size_t whole = 0;
};

EntryPath PathOf(const std::string& name)
{
    EntryPath path;
    std::string joined;
    size_t begin = 0;
    while (begin <= name.size()) {
        size_t end = name.find('/', begin);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(begin, end - begin);
        if (!part.empty() && part != ".") {
            if (!joined.empty()) {
                path.prefixes.push_back(std::hash<std::string>()(joined));
                joined += '/';
            }
            joined += part;
        }
        begin = end + 1;
    }
    path.whole = std::hash<std::string>()(joined);
    return path;
}

bool IsFolderName(const std::string& name)
{
    return !name.empty() && name.back() == '/';
}

// The name `targets` gives an entry in place of its own, or null.
const std::string* RenamedTo(const ZipEntryTargets* targets, size_t index)
{
    if (!targets)
        return nullptr;
    const auto renamed = targets->renamed.find(index);
    return renamed == targets->renamed.end() ? nullptr : &renamed->second;
}

// The name an entry is unpacked under, as stored ('/' between folders); a
// folder's keeps its trailing '/'.
const std::string& TargetName(const ZipArchive& archive, const ZipEntryTargets* targets, size_t index)
{
    const std::string* renamed = RenamedTo(targets, index);
    return renamed ? *renamed : archive.RawName(index);
}

bool IsWanted(const ZipEntryTargets* targets, size_t index)
{
    return !targets || targets->wanted[index];
}

// The folder part of an entry's name as stored: what precedes its last
// '/', a folder's own trailing '/' left out.
std::string_view FolderOf(const std::string& name)
{
    std::string_view folder(name);
    if (IsFolderName(name))
        folder.remove_suffix(1);
    const size_t slash = folder.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
}

// Whether the file an entry writes under `name` may be one with another
// file of the restore on a drive that does not tell case.
bool MayShareName(const platform::RestoredFolders* restored, const std::string& name)
{
    if (!restored || !restored->AnyMayShareName())
        return false;
    StoredZipName stored;
    return StoredNameOf(name, stored) && restored->MayShareName(NativeZipName(stored.name));
}

}  // namespace

std::vector<bool> ParallelExtract::EntriesInOrder(const ZipArchive& archive, const ZipEntryTargets* targets,
                                                  const platform::RestoredFolders* restored)
{
    const size_t count = archive.Count();
    std::unordered_map<size_t, uint32_t> entriesAt;  // entries of each name
    std::unordered_map<size_t, uint32_t> filesAt;    // files of each name
    std::unordered_set<size_t> folders;               // names with an entry below them
    for (size_t i = 0; i < count; ++i) {
        if (!IsWanted(targets, i))
            continue;
        const std::string& name = TargetName(archive, targets, i);
        const EntryPath path = PathOf(name);
        ++entriesAt[path.whole];
        if (!IsFolderName(name))
            ++filesAt[path.whole];
        folders.insert(path.prefixes.begin(), path.prefixes.end());
    }
    std::vector<bool> inOrder(count, false);
    for (size_t i = 0; i < count; ++i) {
        if (!IsWanted(targets, i))
            continue;
        const std::string& name = TargetName(archive, targets, i);
        const EntryPath path = PathOf(name);
        // Folders of one name are made alike in any order; every other
        // meeting depends on the order.
        const bool meets = IsFolderName(name) ? filesAt.count(path.whole) > 0
                                              : entriesAt[path.whole] > 1 || folders.count(path.whole) > 0;
        const bool fileOnTheWay = std::any_of(path.prefixes.begin(), path.prefixes.end(),
                                              [&](size_t prefix) { return filesAt.count(prefix) > 0; });
        inOrder[i] = meets || fileOnTheWay || (!IsFolderName(name) && MayShareName(restored, name));
    }
    return inOrder;
}

std::vector<bool> ParallelExtract::FolderChanges(const ZipArchive& archive, const ZipEntryTargets* targets)
{
    std::vector<bool> changes(archive.Count(), true);
    std::string_view previous;
    for (size_t i = 0; i < archive.Count(); ++i) {
        const std::string_view folder = FolderOf(TargetName(archive, targets, i));
        changes[i] = i == 0 || folder != previous;
        previous = folder;
    }
    return changes;
}

ParallelExtract::ParallelExtract(const ZipArchive& archive, const wxString& root, unsigned threads,
                                 const ZipEntryTargets* targets, platform::RestoredFolders* restored)
    : archive(archive),
      root(root),
      targets(targets),
      restored(restored),
      inOrder(EntriesInOrder(archive, targets, restored)),
      folderChanges(FolderChanges(archive, targets)),
      outcomes(new std::atomic<uint8_t>[archive.Count()]),
      errors(new int[archive.Count()]())
{
    for (size_t i = 0; i < archive.Count(); ++i)
        outcomes[i].store(kPending, std::memory_order_relaxed);
    threads = std::max(threads, 1u);
    entriesAhead = kEntriesAheadPerThread * threads;
    bytesAhead = kBytesAheadPerThread * threads;
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back([this] { Work(); });
}

ParallelExtract::~ParallelExtract()
{
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        stopping = true;
    }
    roomMade.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

uint64_t ParallelExtract::ChargeOf(size_t index) const
{
    return IsWanted(targets, index) ? std::max(archive.StoredSize(index), kLeastEntryCharge) : 0;
}

ZipEntryResult ParallelExtract::Extract(size_t index, ZipFolderCache* folders) const
{
    if (!IsWanted(targets, index))
        return {ZipEntryOutcome::Skipped};
    if (targets && !targets->made.empty() && targets->made[index])
        return targets->make(index, &stopping, folders, restored);
    const std::string* renamed = RenamedTo(targets, index);
    if (!renamed)
        return archive.Extract(index, root, &stopping, folders, restored);
    StoredZipName name;
    StoredNameOf(*renamed, name);
    return archive.ExtractAs(index, root, NativeZipName(name.name), &stopping, folders, restored);
}

ZipEntryResult ParallelExtract::Take(size_t index)
{
    if (inOrder[index] || !IsWanted(targets, index)) {
        MarkTaken(index + 1, 0);
        return Extract(index, nullptr);
    }
    // The entries before this one that the consumer passes over (not
    // wanted) count as taken: the workers stay ahead of this entry, and the
    // run that holds it may start, however long the gap.
    if (taken < index)
        MarkTaken(index, 0);
    uint8_t outcome = outcomes[index].load();
    if (outcome == kPending) {
        boost::unique_lock<boost::mutex> lock(mutex);
        wanted = index;
        // A cancel leaves `wanted` set: the workers then only wake nobody.
        while ((outcome = outcomes[index].load()) == kPending)
            outcomeReady.wait(lock);  // an interruption point
        wanted = kNobodyWaits;
    }
    MarkTaken(index + 1, ChargeOf(index));
    return {static_cast<ZipEntryOutcome>(outcome), errors[index]};
}

void ParallelExtract::MarkTaken(size_t end, uint64_t charge)
{
    taken = std::max(taken.load(), end);
    inFlight -= charge;
    // A worker counts itself waiting before it looks at `taken` and
    // `inFlight`: it saw the new values, or it is seen here.
    if (workersWaiting > 0) {
        boost::lock_guard<boost::mutex> lock(mutex);
        roomMade.notify_all();
    }
}

void ParallelExtract::Publish(size_t first, size_t end, size_t index, const ZipEntryResult& result)
{
    errors[index] = result.error;
    outcomes[index] = static_cast<uint8_t>(result.outcome);
    // The consumer says which entry it waits for before it looks at that
    // entry's outcome again. Waiting for an entry of this run, it is woken
    // once a few entries from there are unpacked, or the run is: not for
    // every entry, which would cost it and this thread a switch each.
    const size_t waitsFor = wanted;
    if (waitsFor >= first && waitsFor <= index && (index + 1 == end || index + 1 >= waitsFor + kEntriesPerWake)) {
        boost::lock_guard<boost::mutex> lock(mutex);
        outcomeReady.notify_all();
    }
}

size_t ParallelExtract::RunEnd(size_t first) const
{
    uint64_t charge = ChargeOf(first);
    size_t end = first + 1;
    while (end < inOrder.size() && end - first < kRunEntries && !inOrder[end] && !folderChanges[end] &&
           charge + ChargeOf(end) <= kBytesAheadPerThread)
        charge += ChargeOf(end++);
    return end;
}

bool ParallelExtract::HasRoomFor(size_t first, uint64_t charge) const
{
    // The run holding the entry the consumer needs next always starts.
    const size_t consumed = taken;
    return first <= consumed || (first < consumed + entriesAhead && inFlight + charge <= bytesAhead);
}

bool ParallelExtract::ClaimRun(size_t& first, size_t& end)
{
    boost::unique_lock<boost::mutex> lock(mutex);
    while (nextToStart < inOrder.size() && (inOrder[nextToStart] || !IsWanted(targets, nextToStart)))
        ++nextToStart;
    if (stopping || nextToStart >= inOrder.size())
        return false;
    first = nextToStart;
    end = RunEnd(first);
    nextToStart = end;
    uint64_t charge = 0;
    for (size_t i = first; i < end; ++i)
        charge += ChargeOf(i);
    ++workersWaiting;
    while (!stopping && !HasRoomFor(first, charge))
        roomMade.wait(lock);
    --workersWaiting;
    inFlight += charge;
    return !stopping;
}

void ParallelExtract::Work()
{
    ZipFolderCache folders;
    size_t first = 0;
    size_t end = 0;
    while (ClaimRun(first, end)) {
        for (size_t index = first; index < end && !stopping; ++index)
            Publish(first, end, index, Extract(index, &folders));
    }
}
