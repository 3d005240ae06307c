#pragma once

// Unpacking the entries of a zip archive on several threads while one
// consumer takes what became of each in archive order.
//
// Worker threads take the entries in runs of consecutive entries of one
// folder (so that threads seldom write into the same folder at once, which
// the file system serialises), each inflating and writing its entries a
// chunk at a time, and run ahead of the consumer by a bounded number of
// entries and of archive bytes. Entries whose names meet (two of one name,
// or a file standing where another entry needs a folder) depend on their
// order: those are unpacked by the consumer itself when it takes them, so
// the outcome is that of unpacking from the first entry to the last. So are
// the files of a restore whose names differ only in case, which a drive
// may take for one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <wx/string.h>

#include "core/ExtractZip.h"

// The entries an extraction unpacks, and the names it unpacks them under
// where those are not their own.
struct ZipEntryTargets {
    std::vector<bool> wanted;                          // by entry
    std::unordered_map<size_t, std::string> renamed;  // entry -> name, '/' between folders, checked by the caller
    // The entries (by entry, empty for none) whose file `make` writes in
    // place of unpacking them: an entry that holds only the start of its
    // file's story. It is called on the workers' threads, each with its
    // own `folders`, and stops once `stop` is set.
    std::vector<bool> made;
    std::function<ZipEntryResult(size_t index, const std::atomic<bool>* stop, ZipFolderCache* folders,
                                 platform::RestoredFolders* restored)>
        make;
};

class ParallelExtract {
public:
    // Starts unpacking `archive` below `root` (an existing folder, ending
    // with the separator): every entry, or those that `targets` wants
    // (the others are Skipped). With `restored`, the folders are those of a
    // restore (ZipArchive::Extract).
    ParallelExtract(const ZipArchive& archive, const wxString& root, unsigned threads,
                    const ZipEntryTargets* targets = nullptr, platform::RestoredFolders* restored = nullptr);
    // Stops every thread promptly: a file being unpacked is dropped.
    ~ParallelExtract();
    ParallelExtract(const ParallelExtract&) = delete;
    ParallelExtract& operator=(const ParallelExtract&) = delete;

    // What became of entry `index`. Indexes are taken in increasing order,
    // every wanted entry among them (those not wanted may be passed over);
    // waits (a thread interruption point) for an entry not unpacked yet.
    ZipEntryResult Take(size_t index);

    // The entries that must be unpacked in archive order among themselves.
    static std::vector<bool> EntriesInOrder(const ZipArchive& archive, const ZipEntryTargets* targets = nullptr,
                                            const platform::RestoredFolders* restored = nullptr);
    // The entries whose folder differs from that of the entry before them.
    static std::vector<bool> FolderChanges(const ZipArchive& archive, const ZipEntryTargets* targets = nullptr);

private:
    static constexpr uint8_t kPending = 0xff;

    ZipEntryResult Extract(size_t index, ZipFolderCache* folders) const;
    void Work();
    // Claims the next run of entries, [first, end), once the consumer is
    // near enough; false when stopping or every entry is claimed.
    bool ClaimRun(size_t& first, size_t& end);
    size_t RunEnd(size_t first) const;
    bool HasRoomFor(size_t first, uint64_t charge) const;
    // Gives the outcome of `index`, of the run [first, end).
    void Publish(size_t first, size_t end, size_t index, const ZipEntryResult& result);
    // Counts the entries before `end` as taken, giving back the `charge`
    // of the one taken last.
    void MarkTaken(size_t end, uint64_t charge);
    uint64_t ChargeOf(size_t index) const;

    const ZipArchive& archive;
    const wxString root;
    const ZipEntryTargets* targets;
    platform::RestoredFolders* const restored;
    const std::vector<bool> inOrder;
    const std::vector<bool> folderChanges;
    std::unique_ptr<std::atomic<uint8_t>[]> outcomes;  // ZipEntryOutcome, or kPending
    std::unique_ptr<int[]> errors;                     // by entry, set before its outcome
    size_t entriesAhead;
    uint64_t bytesAhead;

    boost::mutex mutex;                      // guards nextToStart and the waits
    boost::condition_variable outcomeReady;  // for the consumer
    boost::condition_variable roomMade;      // for the workers
    std::atomic<bool> stopping{false};       // also seen between the chunks of an entry
    static constexpr size_t kNobodyWaits = SIZE_MAX;
    std::atomic<size_t> wanted{kNobodyWaits};  // the entry the consumer waits for
    std::atomic<unsigned> workersWaiting{0};
    size_t nextToStart = 0;
    std::atomic<size_t> taken{0};
    std::atomic<uint64_t> inFlight{0};  // bytes charged for entries started but not taken
    std::vector<std::thread> workers;
};
