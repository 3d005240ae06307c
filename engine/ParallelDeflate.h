#pragma once

// Reading and compressing a list of files on several cores while one
// consumer takes the results in list order.
//
// One reader thread reads the files in order, each once, in chunks, as far
// as the length it had when opened (engine/OpenedFile.h); worker
// threads compress the chunks into raw deflate data and take their CRC-32.
// A chunk after the first of a file is primed with the last 32 KiB of the
// chunk before it and every chunk but the last ends with a sync flush, so
// the chunks of one file, put together, are a single deflate stream: one
// large file keeps every core busy, and memory does not grow with it. The
// bytes read but not yet taken by the consumer are bounded for the whole
// object, whatever the number of threads.
//
// The list is given whole, or handed over file by file while it is being
// made (a walk of the source): Add() and Close().

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include "platform/FileStamps.h"

class OpenedFile;

// One piece of one listed file, as the consumer receives it.
struct DeflatedPiece {
    enum class Kind {
        Unopened,  // the file could not be opened: no data follow for it
        Data,      // compressed bytes of the file
        ReadFailed // reading stopped with an error after the data before
    };
    Kind kind = Kind::Data;
    size_t file = 0;       // its place in the list
    std::string deflated;  // raw deflate data (Data), or the bytes as they are when `stored`
    bool stored = false;   // a whole file that deflating would not make smaller
    uint32_t crc = 0;      // CRC-32 of the uncompressed bytes of this piece
    uint64_t size = 0;     // the number of uncompressed bytes
    bool last = true;      // the file's last piece
    platform::FileStamp stamp;  // the file's mode and time when it was opened (Data, ReadFailed)
};

// The number of compressing threads: the cores this process may use, at
// most 16.
unsigned DeflateThreadCount();

class ParallelDeflate {
public:
    // Starts reading and compressing `paths` (native file names) at zlib
    // `level`.
    ParallelDeflate(std::vector<std::string> paths, int level, unsigned threads = DeflateThreadCount());
    // Starts with no file: Add() hands the files over in list order, Close()
    // says that no more follow.
    explicit ParallelDeflate(int level, unsigned threads = DeflateThreadCount());
    // Stops every thread promptly, whatever is still in flight.
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // The next piece in list order; waits for it (a thread interruption
    // point while it waits).
    DeflatedPiece Next();
    // The next piece in list order when it is ready; false, at once, when
    // it is not.
    bool TryNext(DeflatedPiece& piece);

    // Appends a file (native name) to the list. Calls to Add() and Close()
    // come from the one consumer thread.
    void Add(std::string path);
    void Close();
    // Whether enough files wait to be opened: the consumer takes pieces
    // before it adds more, so that the hand-off stays small.
    bool Saturated();
    // Gives back the data of a piece taken, once used, for the chunks to
    // come: large buffers are reused, not allocated for every chunk.
    void Recycle(std::string buffer);

    // The size of the chunks a file is read and compressed in.
    static constexpr size_t kChunkSize = size_t(256) << 10;
    // The bytes read and not yet taken by the consumer, at most (a chunk
    // more when a single piece is larger).
    static constexpr size_t kBudget = size_t(6) << 20;

private:
    struct Task {
        uint64_t sequence = 0;
        size_t file = 0;
        std::string data;
        std::string dictionary;
        bool last = true;
        size_t charge = 0;
        platform::FileStamp stamp;
    };
    struct Done {
        uint64_t sequence = 0;
        DeflatedPiece piece;
        size_t charge = 0;
    };

    void Start(unsigned threads);
    void ReadAll();
    bool ReadFile(size_t file, const std::string& path);
    // Waits until `bytes` more may be read; false when stopping.
    bool ReserveBudget(size_t bytes);
    void Release(size_t bytes);
    // Reads the next chunk of `source`; false when stopping.
    bool ReadChunk(OpenedFile& source, std::string& chunk, size_t& charge, bool& readOk);
    // A buffer for a chunk or its compressed data: a reused one when it is
    // to hold most of a chunk, else a new, empty one.
    std::string Buffer(size_t needed);
    // Takes the piece due, which is done; unlocks `lock`.
    DeflatedPiece Take(boost::unique_lock<boost::mutex>& lock);
    // Makes pieces ready for the consumer: (sequence, piece, charge) each.
    void Publish(std::vector<Done>& pieces);
    void PublishOne(uint64_t sequence, DeflatedPiece piece, size_t charge);
    // Hands a task to the workers: the small files' tasks go in batches, so
    // that a worker is woken for many of them at once.
    void Enqueue(Task task);
    // Hands over the batch being gathered; the lock held, or taken.
    void SendBatch(boost::unique_lock<boost::mutex>& lock);
    void SendBatch();
    void Compress();
    static size_t Charge(size_t bytes);

    int level;

    boost::mutex mutex;
    boost::condition_variable taskWaiting;   // for the workers
    boost::condition_variable pieceDone;     // for the consumer
    boost::condition_variable budgetFreed;   // for the reader
    boost::condition_variable fileAdded;     // for the reader
    std::deque<std::string> waiting;         // files not yet opened, in list order
    size_t nextFile = 0;                     // the list place of waiting.front()
    bool closed = false;                     // no more files follow
    std::vector<std::string> spare;          // large buffers for reuse
    size_t mostSpare = 0;
    bool stopping = false;
    uint64_t nextSequence = 0;  // of the reader
    uint64_t nextToTake = 0;    // of the consumer
    size_t inFlight = 0;        // bytes charged for pieces not yet taken
    std::deque<std::vector<Task>> tasks;  // batches waiting for a worker, oldest first
    // The reader's batch of small files' tasks being gathered, and its bytes.
    std::vector<Task> batch;
    size_t batchBytes = 0;
    std::map<uint64_t, std::pair<DeflatedPiece, size_t>> done;

    std::thread reader;
    std::vector<std::thread> workers;
};
