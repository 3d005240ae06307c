#include "engine/ParallelChecksums.h"

#include <algorithm>
#include <memory>

#include <boost/thread/locks.hpp>

#include "engine/Checksums.h"
#include "engine/OpenedFile.h"

namespace {

constexpr size_t kReadSize = 1 << 20;
// How many files each thread may read ahead of the one taken last: small
// files are read faster than a single consumer reports them.
constexpr size_t kAheadPerThread = 64;
// A consumer waiting for a file is woken when this many files from there
// are read (or the last one), and reading threads waiting for the window to
// move are woken once it moved this many files: not for every file, which
// would cost the consumer and every waiting thread a switch each.
constexpr size_t kFilesPerWake = 32;

}  // namespace

ParallelChecksums::ParallelChecksums(std::vector<std::string> paths, unsigned threads)
    : paths(std::move(paths)), results(this->paths.size())
{
    threads = std::max(threads, 1u);
    window = kAheadPerThread * threads;
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back([this] { Work(); });
}

ParallelChecksums::~ParallelChecksums()
{
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        stopping = true;
    }
    windowMoved.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

bool ParallelChecksums::Take(size_t index, uint32_t& crc)
{
    boost::unique_lock<boost::mutex> lock(mutex);
    while (!results[index].ready) {
        wanted = index;
        resultReady.wait(lock);  // an interruption point
    }
    wanted = kNobodyWaits;
    taken = std::max(taken, index + 1);
    const Result result = results[index];
    // Waiting threads stop at the window's end: they are woken once it has
    // room for a few files each, or for what is left.
    const bool wake = workersWaiting > 0 && (taken + window >= nextToStart + kFilesPerWake || taken == nextToStart);
    lock.unlock();
    if (wake)
        windowMoved.notify_all();
    crc = result.crc;
    return result.read;
}

bool ParallelChecksums::WaitIsOver() const
{
    if (wanted == kNobodyWaits)
        return false;
    // Files past the window do not start before the consumer takes more.
    const size_t end = std::min({wanted + kFilesPerWake, results.size(), taken + window});
    for (size_t i = wanted; i < end; ++i) {
        if (!results[i].ready)
            return false;
    }
    return true;
}

void ParallelChecksums::Work()
{
    std::vector<uint8_t> buffer(kReadSize);
    for (;;) {
        size_t index = 0;
        {
            boost::unique_lock<boost::mutex> lock(mutex);
            while (!stopping && nextToStart < paths.size() && nextToStart >= taken + window) {
                ++workersWaiting;
                windowMoved.wait(lock);
                --workersWaiting;
            }
            if (stopping || nextToStart >= paths.size())
                return;
            index = nextToStart++;
        }
        uint32_t crc = 0;
        OpenedFile file(paths[index]);
        const bool read = OpenedFileCrc32(file, buffer, crc, &stopping);
        bool wake = false;
        {
            boost::lock_guard<boost::mutex> lock(mutex);
            results[index] = Result{true, read, crc};
            wake = WaitIsOver();
        }
        if (wake)
            resultReady.notify_all();
    }
}
