#pragma once

// The CRC-32 of many files, read on several threads a little ahead of the
// one that takes them in order; each file as far as the length it had when
// opened (engine/OpenedFile.h).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

class ParallelChecksums {
public:
    // Starts reading `paths` (native file names).
    explicit ParallelChecksums(std::vector<std::string> paths, unsigned threads);
    // Stops every thread promptly.
    ~ParallelChecksums();
    ParallelChecksums(const ParallelChecksums&) = delete;
    ParallelChecksums& operator=(const ParallelChecksums&) = delete;

    // The checksum of paths[index], false when the file could not be read
    // whole as a regular file. Indexes are taken in increasing order; waits
    // (a thread interruption point) for one not ready yet.
    bool Take(size_t index, uint32_t& crc);

private:
    struct Result {
        bool ready = false;
        bool read = false;
        uint32_t crc = 0;
    };

    void Work();
    // Whether the consumer waits for a file and enough from there are read.
    bool WaitIsOver() const;

    std::vector<std::string> paths;
    std::vector<Result> results;
    size_t window;

    boost::mutex mutex;
    boost::condition_variable resultReady;
    boost::condition_variable windowMoved;
    std::atomic<bool> stopping{false};  // also seen between the reads of a file
    size_t nextToStart = 0;
    size_t taken = 0;
    static constexpr size_t kNobodyWaits = SIZE_MAX;
    size_t wanted = kNobodyWaits;  // the file the consumer waits for; under `mutex`, as the two above
    unsigned workersWaiting = 0;
    std::vector<std::thread> workers;
};
