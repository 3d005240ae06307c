#include "engine/ParallelExtract.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <boost/thread/locks.hpp>

namespace {

// Each entry costs at least this much against the bytes ahead: a folder,
// a file and its name are work even when empty.
constexpr uint64_t kLeastCharge = 4096;
constexpr size_t kEntriesAheadPerThread = 64;
constexpr uint64_t kBytesAheadPerThread = uint64_t(8) << 20;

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

}  // namespace

std::vector<bool> ParallelExtract::EntriesInOrder(const ZipArchive& archive)
{
    const size_t count = archive.Count();
    std::unordered_map<size_t, uint32_t> entriesAt;  // entries of each name
    std::unordered_map<size_t, uint32_t> filesAt;    // files of each name
    std::unordered_set<size_t> folders;               // names with an entry below them
    for (size_t i = 0; i < count; ++i) {
        const EntryPath path = PathOf(archive.RawName(i));
        ++entriesAt[path.whole];
        if (!IsFolderName(archive.RawName(i)))
            ++filesAt[path.whole];
        folders.insert(path.prefixes.begin(), path.prefixes.end());
    }
    std::vector<bool> inOrder(count, false);
    for (size_t i = 0; i < count; ++i) {
        const EntryPath path = PathOf(archive.RawName(i));
        // Folders of one name are made alike in any order; every other
        // meeting depends on the order.
        const bool meets = IsFolderName(archive.RawName(i))
                               ? filesAt.count(path.whole) > 0
                               : entriesAt[path.whole] > 1 || folders.count(path.whole) > 0;
        const bool fileOnTheWay = std::any_of(path.prefixes.begin(), path.prefixes.end(),
                                              [&](size_t prefix) { return filesAt.count(prefix) > 0; });
        inOrder[i] = meets || fileOnTheWay;
    }
    return inOrder;
}

ParallelExtract::ParallelExtract(const ZipArchive& archive, const wxString& root, unsigned threads)
    : archive(archive),
      root(root),
      inOrder(EntriesInOrder(archive)),
      outcomes(archive.Count(), kPending)
{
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

size_t ParallelExtract::ChargeOf(size_t index) const
{
    return static_cast<size_t>(std::max(archive.StoredSize(index), kLeastCharge));
}

ZipEntryOutcome ParallelExtract::Take(size_t index)
{
    if (inOrder[index]) {
        {
            boost::lock_guard<boost::mutex> lock(mutex);
            taken = std::max(taken, index + 1);
        }
        roomMade.notify_all();
        return archive.Extract(index, root, &stopping);
    }
    boost::unique_lock<boost::mutex> lock(mutex);
    while (outcomes[index] == kPending)
        outcomeReady.wait(lock);  // an interruption point
    taken = std::max(taken, index + 1);
    inFlight -= ChargeOf(index);
    const auto outcome = static_cast<ZipEntryOutcome>(outcomes[index]);
    lock.unlock();
    roomMade.notify_all();
    return outcome;
}

bool ParallelExtract::WaitForRoom(boost::unique_lock<boost::mutex>& lock, size_t index)
{
    // Far enough ahead of the consumer, a worker waits; the entry the
    // consumer needs next always starts.
    while (!stopping && index > taken &&
           (index >= taken + entriesAhead || inFlight + ChargeOf(index) > bytesAhead))
        roomMade.wait(lock);
    return !stopping;
}

void ParallelExtract::Work()
{
    ZipFolderCache folders;
    for (;;) {
        size_t index = 0;
        {
            boost::unique_lock<boost::mutex> lock(mutex);
            while (nextToStart < inOrder.size() && inOrder[nextToStart])
                ++nextToStart;
            if (stopping || nextToStart >= inOrder.size())
                return;
            index = nextToStart++;
            if (!WaitForRoom(lock, index))
                return;
            inFlight += ChargeOf(index);
        }
        const ZipEntryOutcome outcome = archive.Extract(index, root, &stopping, &folders);
        {
            boost::lock_guard<boost::mutex> lock(mutex);
            outcomes[index] = static_cast<uint8_t>(outcome);
        }
        outcomeReady.notify_all();
    }
}
