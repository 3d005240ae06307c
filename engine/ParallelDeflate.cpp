/*
 * Runs a pipeline of one reader thread, several worker threads and one consumer, all sharing state
 * under `mutex`. ReadAll takes paths from `waiting`, and ReadFile reads each file in chunks,
 * reserving bytes against `inFlight` before every read and numbering each result with
 * `nextSequence`. Enqueue gathers small whole files into a batch, and SendBatch pushes batches
 * onto `tasks`. Compress pops a batch, takes the CRC and deflates each task, then Publish files
 * the results in `done` by sequence. Next and TryNext hand them out strictly in sequence order,
 * which frees the budget the reader may be waiting for; large buffers circulate through `spare`.
 */
#include "engine/ParallelDeflate.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <sched.h>

#include <boost/thread/locks.hpp>
#include <zlib.h>

#include "engine/OpenedFile.h"

namespace {

// Deflate's window is 32 KiB, so a longer dictionary could not be referred to; this much of each
// chunk's tail primes the next chunk.
constexpr size_t kDictionarySize = 32 * 1024;
constexpr unsigned kMaxThreads = 16;
// Even an empty file costs a task and a piece: each piece is charged at
// least this much against the budget.
constexpr size_t kLeastPieceCharge = 16 * 1024;
// Files handed over and not yet opened, at most, before the consumer takes
// pieces: enough to keep the reader busy while the consumer writes entries.
constexpr size_t kMostWaiting = 1024;
// A batch of small files' tasks is handed to a worker once it holds this
// many files or bytes: waking a worker costs about as much as deflating a
// few kilobytes.
constexpr size_t kBatchFiles = 16;
constexpr size_t kBatchBytes = 64 * 1024;
// A reused buffer holds a whole chunk or its compressed data.
constexpr size_t kReusedCapacity = ParallelDeflate::kChunkSize + ParallelDeflate::kChunkSize / 16 + 4096;

// Fills `buffer` with the next bytes of `source`, up to `size`: fewer only
// where the length the file had when opened ends. False on a read error.
bool Fill(OpenedFile& source, std::string& buffer, size_t size)
{
    // The min is taken in 64 bits before narrowing, so a huge Left() cannot wrap; capping at
    // Left() keeps a file that grew after opening from being read past its opened length.
    buffer.resize(static_cast<size_t>(std::min<uint64_t>(size, source.Left())));
    const ssize_t got = source.Read(&buffer[0], buffer.size());
    if (got < 0)
        return false;
    // A short read leaves fewer bytes; the caller then treats the chunk as the file's last.
    buffer.resize(static_cast<size_t>(got));
    return true;
}

// A raw deflate compressor at one level, reused for every chunk.
class ChunkCompressor {
public:
    explicit ChunkCompressor(int level)
    {
        // Negative window bits select raw deflate with no zlib header or trailer; if init fails,
        // `ok` stays false and every Compress returns false.
        ok = deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ChunkCompressor()
    {
        if (ok)
            deflateEnd(&stream);
    }
    ChunkCompressor(const ChunkCompressor&) = delete;
    ChunkCompressor& operator=(const ChunkCompressor&) = delete;

    // `data` primed with `dictionary`, ending the stream when `last`, else
    // flushed to a byte boundary.
    bool Compress(const std::string& data, const std::string& dictionary, bool last, std::string& out)
    {
        // Resetting gives each chunk a fresh stream at the same level, so chunks of one file can
        // be compressed on different threads.
        if (!ok || deflateReset(&stream) != Z_OK)
            return false;
        if (!dictionary.empty() &&
            deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())) != Z_OK)
            return false;
        // The bound covers a finished stream; a sync flush can add a few bytes, hence the margin
        // and the doubling below.
        out.resize(deflateBound(&stream, data.size()) + 16);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        size_t written = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            if (written == out.size())
                out.resize(out.size() * 2);
            stream.next_out = reinterpret_cast<Bytef*>(&out[written]);
            stream.avail_out = static_cast<uInt>(out.size() - written);
            const int result = deflate(&stream, flush);
            written = out.size() - stream.avail_out;
            // With a sync flush, the marker is fully out only once all input is consumed and room
            // is left over; a full output buffer may still hold pending bytes.
            if (result == Z_STREAM_END || (!last && result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0))
                break;
            // Z_BUF_ERROR only means no progress, and the next round has more room when the output
            // was full.
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
        }
        out.resize(written);
        return true;
    }

private:
    // Zeroed, so zalloc, zfree and opaque are null and zlib uses its default allocators.
    z_stream stream{};
    bool ok = false;
};

}  // namespace

// The affinity mask counts only the cores this process may run on; hardware_concurrency, the
// fallback, may return 0, so at least 1 results. With 32 allowed cores this gives 16.
unsigned DeflateThreadCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = 0;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        count = CPU_COUNT(&set);
    if (count <= 0)
        count = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp<unsigned>(static_cast<unsigned>(std::max(count, 1)), 1u, kMaxThreads);
}

// `closed` is true, so the reader ends after the last given path.
ParallelDeflate::ParallelDeflate(std::vector<std::string> paths, int level, unsigned threads)
    : level(level), waiting(std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end())),
      closed(true)
{
    Start(threads);
}

ParallelDeflate::ParallelDeflate(int level, unsigned threads) : level(level)
{
    Start(threads);
}

void ParallelDeflate::Start(unsigned threads)
{
    // Start runs in the constructor body, so every member the threads touch already exists.
    threads = std::max(threads, 1u);
    // As many as can be in use at once: the chunks of the budget and what
    // each worker compresses into.
    mostSpare = kBudget / kChunkSize + 2 * size_t(threads) + 2;
    reader = std::thread([this] { ReadAll(); });
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back([this] { Compress(); });
}

void ParallelDeflate::Add(std::string path)
{
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        waiting.push_back(std::move(path));
    }
    // Only the reader waits on fileAdded.
    fileAdded.notify_one();
}

void ParallelDeflate::Close()
{
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        closed = true;
    }
    fileAdded.notify_one();
}

bool ParallelDeflate::Saturated()
{
    boost::lock_guard<boost::mutex> lock(mutex);
    return waiting.size() >= kMostWaiting;
}

void ParallelDeflate::Recycle(std::string buffer)
{
    // Smaller strings are simply freed, and the pool never holds more than `mostSpare`.
    if (buffer.capacity() < kReusedCapacity)
        return;
    boost::lock_guard<boost::mutex> lock(mutex);
    if (spare.size() < mostSpare)
        spare.push_back(std::move(buffer));
}

std::string ParallelDeflate::Buffer(size_t needed)
{
    std::string buffer;
    // Below half a chunk, a fresh empty string is returned so small files do not pin large
    // buffers; for example, 100 KiB needed is under 128 KiB. Reserving on a reused buffer does
    // nothing, since its capacity is already enough.
    if (needed < kChunkSize / 2)
        return buffer;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        if (!spare.empty()) {
            buffer = std::move(spare.back());
            spare.pop_back();
        }
    }
    buffer.reserve(kReusedCapacity);
    return buffer;
}

ParallelDeflate::~ParallelDeflate()
{
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        // Setting `stopping` under the mutex means no waiter can check it and then miss the wake.
        // The reader waits on fileAdded or budgetFreed and the workers on taskWaiting.
        stopping = true;
    }
    taskWaiting.notify_all();
    budgetFreed.notify_all();
    fileAdded.notify_all();
    reader.join();
    for (std::thread& worker : workers)
        worker.join();
}

size_t ParallelDeflate::Charge(size_t bytes)
{
    // A 100-byte file is charged 16 KiB, so the 6 MiB budget holds at most 384 such pieces.
    return std::max(bytes, kLeastPieceCharge);
}

DeflatedPiece ParallelDeflate::Next()
{
    boost::unique_lock<boost::mutex> lock(mutex);
    // Pieces finish out of order; `done` keeps them until the one due arrives.
    while (done.find(nextToTake) == done.end())
        pieceDone.wait(lock);  // an interruption point
    return Take(lock);
}

bool ParallelDeflate::TryNext(DeflatedPiece& piece)
{
    boost::unique_lock<boost::mutex> lock(mutex);
    if (done.find(nextToTake) == done.end())
        return false;
    piece = Take(lock);
    return true;
}

DeflatedPiece ParallelDeflate::Take(boost::unique_lock<boost::mutex>& lock)
{
    // Precondition: `done` holds nextToTake. The notify follows the unlock so the reader does not
    // wake only to block on the mutex.
    const auto found = done.find(nextToTake);
    DeflatedPiece piece = std::move(found->second.first);
    inFlight -= found->second.second;
    done.erase(found);
    ++nextToTake;
    lock.unlock();
    budgetFreed.notify_one();
    return piece;
}

bool ParallelDeflate::ReserveBudget(size_t bytes)
{
    boost::unique_lock<boost::mutex> lock(mutex);
    // When nothing is in flight, any request passes, so a piece larger than the budget cannot wait
    // forever.
    while (!stopping && inFlight > 0 && inFlight + bytes > kBudget) {
        // The budget frees only as the consumer takes pieces, those of the
        // batch being gathered among them.
        SendBatch(lock);
        budgetFreed.wait(lock);
    }
    if (stopping)
        return false;
    inFlight += bytes;
    return true;
}

void ParallelDeflate::Publish(std::vector<Done>& pieces)
{
    bool awaited = false;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        for (Done& ready : pieces) {
            // The consumer waits only for the piece due, so only that piece's arrival wakes it.
            awaited = awaited || ready.sequence == nextToTake;
            done.emplace(ready.sequence, std::make_pair(std::move(ready.piece), ready.charge));
        }
    }
    pieces.clear();
    if (awaited)
        pieceDone.notify_one();
}

void ParallelDeflate::PublishOne(uint64_t sequence, DeflatedPiece piece, size_t charge)
{
    std::vector<Done> one(1);
    one.front().sequence = sequence;
    one.front().piece = std::move(piece);
    one.front().charge = charge;
    Publish(one);
}

void ParallelDeflate::Enqueue(Task task)
{
    // Only the reader thread calls Enqueue and both SendBatch forms, so `batch` is changed here
    // without the mutex. Any task that is not a whole small file sends the gathered batch at once.
    // For example, sixteen 1 KiB files go together, while one 70 KiB file reaches 64 KiB alone.
    const bool wholeSmallFile = task.last && task.dictionary.empty() && task.data.size() < kChunkSize;
    batchBytes += task.data.size();
    batch.push_back(std::move(task));
    if (!wholeSmallFile || batch.size() >= kBatchFiles || batchBytes >= kBatchBytes)
        SendBatch();
}

void ParallelDeflate::SendBatch(boost::unique_lock<boost::mutex>& /*held*/)
{
    if (batch.empty())
        return;
    tasks.push_back(std::move(batch));
    // A moved-from vector's state is unspecified, so the batch is assigned a new empty one.
    batch = std::vector<Task>();
    batchBytes = 0;
    taskWaiting.notify_one();
}

void ParallelDeflate::SendBatch()
{
    boost::unique_lock<boost::mutex> lock(mutex);
    SendBatch(lock);
}

void ParallelDeflate::ReadAll()
{
    for (;;) {
        std::string path;
        size_t file = 0;
        {
            boost::unique_lock<boost::mutex> lock(mutex);
            while (!stopping && !closed && waiting.empty()) {
                // Before waiting for more files, the batch is sent so small files do not sit idle
                // while the list is still being made.
                SendBatch(lock);
                fileAdded.wait(lock);
            }
            if (stopping || waiting.empty()) {
                SendBatch(lock);
                return;
            }
            path = std::move(waiting.front());
            waiting.pop_front();
            // `nextFile` counts every list place, including files that fail to open, so
            // DeflatedPiece::file matches the list.
            file = nextFile++;
        }
        if (!ReadFile(file, path)) {
            // The pieces already gathered still reach the consumer, and no later file is read.
            SendBatch();
            return;
        }
    }
}

// No notify is needed, because only the reader calls Release and only the reader waits for budget.
void ParallelDeflate::Release(size_t bytes)
{
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        inFlight -= bytes;
    }
}

bool ParallelDeflate::ReadChunk(OpenedFile& source, std::string& chunk, size_t& charge, bool& readOk)
{
    // The size is known only after reading, so a whole chunk is reserved first. With 10 KiB left,
    // 256 KiB is reserved, 10 KiB is read and charged 16 KiB, and 240 KiB is given back.
    const size_t most = Charge(kChunkSize);
    if (!ReserveBudget(most))
        return false;
    chunk = Buffer(static_cast<size_t>(std::min<uint64_t>(source.Left(), kChunkSize)));
    readOk = Fill(source, chunk, kChunkSize);
    charge = Charge(chunk.size());
    Release(most - charge);
    return true;
}

// False when the reading ends: stopped, or a file failed to be read.
bool ParallelDeflate::ReadFile(size_t file, const std::string& path)
{
    // An open that fails still yields a piece, so its least charge is reserved first and released
    // at once when the file opens.
    if (!ReserveBudget(kLeastPieceCharge))
        return false;
    OpenedFile source(path);
    if (!source.IsOpen()) {
        DeflatedPiece piece;
        piece.kind = DeflatedPiece::Kind::Unopened;
        piece.file = file;
        PublishOne(nextSequence++, std::move(piece), kLeastPieceCharge);
        return true;
    }
    Release(kLeastPieceCharge);
    std::string current;
    size_t currentCharge = 0;
    bool currentOk = true;
    if (!ReadChunk(source, current, currentCharge, currentOk))
        return false;
    std::string dictionary;
    for (;;) {
        if (!currentOk) {
            DeflatedPiece failed;
            failed.kind = DeflatedPiece::Kind::ReadFailed;
            failed.file = file;
            failed.stamp = source.Stamp();
            // The failed chunk's charge rides on this piece and is freed when the consumer takes
            // it.
            PublishOne(nextSequence++, std::move(failed), currentCharge);
            return false;
        }
        // A full chunk is sent once the next one shows whether it was the last.
        std::string next;
        size_t nextCharge = 0;
        bool nextOk = true;
        // A full chunk may still be the last one. For a 512 KiB file, the third read returns
        // nothing, which marks the second chunk last and releases that empty read's 16 KiB.
        bool last = current.size() < kChunkSize;
        if (!last) {
            if (!ReadChunk(source, next, nextCharge, nextOk))
                return false;
            // A failed next read leaves this chunk not last; the failure is published in the next
            // round, after this task.
            last = nextOk && next.empty();
            if (last)
                Release(nextCharge);
        }
        Task task;
        task.sequence = nextSequence++;
        task.file = file;
        task.last = last;
        task.charge = currentCharge;
        task.stamp = source.Stamp();
        task.dictionary = std::move(dictionary);
        // The dictionary is cut before `current` is moved into the task.
        if (!last)
            dictionary = current.substr(current.size() - std::min(current.size(), kDictionarySize));
        task.data = std::move(current);
        Enqueue(std::move(task));
        if (last)
            return true;
        current = std::move(next);
        currentCharge = nextCharge;
        currentOk = nextOk;
    }
}

void ParallelDeflate::Compress()
{
    ChunkCompressor compressor(level);
    std::vector<Done> ready;
    for (;;) {
        std::vector<Task> taken;
        {
            boost::unique_lock<boost::mutex> lock(mutex);
            // Once stopping, batches still queued are dropped.
            while (!stopping && tasks.empty())
                taskWaiting.wait(lock);
            if (stopping)
                return;
            taken = std::move(tasks.front());
            tasks.pop_front();
        }
        for (Task& task : taken) {
            Done result;
            result.sequence = task.sequence;
            result.charge = task.charge;
            DeflatedPiece& piece = result.piece;
            piece.file = task.file;
            piece.last = task.last;
            piece.stamp = task.stamp;
            piece.size = task.data.size();
            piece.crc = static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(task.data.data()), static_cast<uInt>(task.data.size())));
            piece.deflated = Buffer(task.data.size());
            if (!compressor.Compress(task.data, task.dictionary, task.last, piece.deflated))
                piece.kind = DeflatedPiece::Kind::ReadFailed;
            else if (task.dictionary.empty() && task.last && piece.deflated.size() >= task.data.size()) {
                piece.stored = true;
                std::swap(piece.deflated, task.data);
            }
            Recycle(std::move(task.data));
            ready.push_back(std::move(result));
        }
        // The whole batch is filed under one lock, with at most one wake.
        Publish(ready);
    }
}
