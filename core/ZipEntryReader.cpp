/*
 * Reads one zip entry's data a piece at a time. The constructor refuses encrypted entries and
 * methods other than stored or deflated, reads the local header to find where the data begin, and
 * sets up a raw inflater for deflated entries. Next refills the input buffer from the archive when
 * it is empty, then either hands the stored bytes straight out or inflates them into the output
 * buffer, counting the bytes and updating the CRC-32. Finish drains what is left and compares both
 * with the directory. Any failure sets a flag that stops reading and makes Finish report Damaged.
 */
#include "core/ZipEntryReader.h"

#include <algorithm>

#include "core/LittleEndian.h"

namespace {

constexpr uint32_t kEntryLocalSignature = 0x04034b50;
constexpr size_t kEntryLocalHeaderSize = 30;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kEncryptedEntryFlag = 1;

}  // namespace

ZipEntryReader::Buffers& ZipEntryReader::ThreadBuffers()
{
    // One pair per thread, so two readers on one thread must not use these buffers at the same
    // time.
    thread_local Buffers buffers{std::vector<char>(kChunkSize), std::vector<char>(kChunkSize)};
    return buffers;
}

ZipEntryReader::Buffers ZipEntryReader::BuffersFor(const ZipArchive& archive, size_t index, size_t chunk)
{
    const auto sized = [chunk](uint64_t size) {
        // Held between 1 and the chunk size: a 10-byte entry gets 10 bytes, an empty one 1, and a
        // chunk of 0 is taken as 1.
        return std::vector<char>(static_cast<size_t>(std::clamp<uint64_t>(size, 1, std::max<size_t>(chunk, 1))));
    };
    return {sized(archive.StoredSize(index)), sized(archive.Size(index))};
}

ZipEntryReader::ZipEntryReader(const ZipArchive& archive, size_t index, Buffers& buffers,
                               const std::atomic<bool>* stop)
    : archive(archive), entry(archive.entries[index]), buffers(buffers), stop(stop), crc(crc32(0, Z_NULL, 0))
{
    if ((entry.flags & kEncryptedEntryFlag) || (entry.method != kMethodStored && entry.method != kMethodDeflated)) {
        Fail();
        return;
    }
    unsigned char header[kEntryLocalHeaderSize];
    if (!archive.ReadAt(entry.localHeader, reinterpret_cast<char*>(header), sizeof header) ||
        ReadLittleEndian(header, 4) != kEntryLocalSignature) {
        Fail();
        return;
    }
    // The data follow the local header's own name and extra field, whose lengths (at offsets 26
    // and 28) may differ from the directory's.
    at = entry.localHeader + kEntryLocalHeaderSize + ReadLittleEndian(header + 26, 2) +
         ReadLittleEndian(header + 28, 2);
    left = entry.compressedSize;
    if (entry.method == kMethodDeflated) {
        // Negative window bits select raw deflate, with no zlib header or trailer, as zip stores
        // it.
        inflating = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        if (!inflating)
            Fail();
    }
}

ZipEntryReader::~ZipEntryReader()
{
    if (inflating)
        inflateEnd(&stream);
}

bool ZipEntryReader::Fail()
{
    failed = true;
    return false;
}

bool ZipEntryReader::Refill()
{
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffers.in.size()));
    // Reads only once the inflater has used all its input; with nothing left to read this is no
    // failure, since the inflater may still hold output.
    if (want == 0 || stream.avail_in > 0)
        return true;
    if (!archive.ReadAt(at, buffers.in.data(), want))
        return Fail();
    at += want;
    left -= want;
    stream.next_in = reinterpret_cast<Bytef*>(buffers.in.data());
    stream.avail_in = static_cast<uInt>(want);
    return true;
}

bool ZipEntryReader::Next(const char*& data, size_t& size)
{
    while (!ended && !failed) {
        if (stop && stop->load(std::memory_order_relaxed))
            return Fail();
        if (!Refill())
            return false;
        size_t got = 0;
        if (entry.method == kMethodStored) {
            got = stream.avail_in;
            data = reinterpret_cast<const char*>(stream.next_in);
            stream.avail_in = 0;
            ended = left == 0;
        } else {
            stream.next_out = reinterpret_cast<Bytef*>(buffers.out.data());
            stream.avail_out = static_cast<uInt>(buffers.out.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            got = buffers.out.size() - stream.avail_out;
            data = buffers.out.data();
            ended = result == Z_STREAM_END;
            // Z_BUF_ERROR alone only means no progress; it is damage when no input is left
            // anywhere, so the stream ends before Z_STREAM_END.
            const bool starved = result == Z_BUF_ERROR && stream.avail_in == 0 && left == 0;
            if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) || starved)
                return Fail();
        }
        produced += got;
        // Stops an entry that unpacks to more than the directory records, so output never grows
        // past that length.
        if (produced > entry.size)
            return Fail();
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(got));
        // A turn that produced nothing loops to read more instead of handing out an empty piece.
        if (got > 0) {
            size = got;
            return true;
        }
    }
    return false;
}

ZipEntryOutcome ZipEntryReader::Finish()
{
    const char* data = nullptr;
    size_t size = 0;
    while (Next(data, size)) {
    }
    return !failed && produced == entry.size && crc == entry.crc ? ZipEntryOutcome::Written
                                                                  : ZipEntryOutcome::Damaged;
}

ZipEntryOutcome ReadZipEntry(const ZipArchive& archive, size_t index, uint64_t largest, std::string& bytes)
{
    bytes.clear();
    // The directory's claim is checked first; Next's length check holds the real output to it.
    if (archive.Size(index) > largest)
        return ZipEntryOutcome::Damaged;
    ZipEntryReader::Buffers buffers = ZipEntryReader::BuffersFor(archive, index);
    ZipEntryReader reader(archive, index, buffers);
    const char* data = nullptr;
    size_t size = 0;
    while (reader.Next(data, size))
        bytes.append(data, size);
    return reader.Finish();
}
