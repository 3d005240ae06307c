/*
 * Reads a zip archive's central directory once through minizip. For each entry it records the
 * size, CRC-32, stamp, the name as unpacking would place it, and the directory position needed to
 * jump back to it. It then checks that the directory was read to the end given by the end record.
 * Read, ExtractTo and VerifyAll all go through ReadEntry, which seeks by that position, inflates
 * in chunks and requires the byte count to match. Read and ExtractTo share the handle opened in
 * the constructor. VerifyAll opens one handle per helper thread.
 */
#include "engine/ChainArchive.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/thread/thread.hpp>
#include <minizip/unzip.h>
#include <wx/log.h>

#include "core/LittleEndian.h"
#include "core/Paths.h"
#include "core/ZipNames.h"
#include "engine/BlockFile.h"
#include "platform/ExactFileNames.h"
#include "platform/NativePath.h"

namespace {

// The size of each piece inflated and handed to a sink.
constexpr size_t kReadChunk = 256 * 1024;
constexpr size_t kLongestNamePart = 255;  // bytes, as the file system allows
constexpr size_t kLongestName = 4000;      // bytes, below the platform's path limit

constexpr uint64_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
// The largest count a 16-bit end-record field can hold.
constexpr uint64_t kSixteenBitCount = 0xffff;

constexpr uint64_t kEndUnknown = ~uint64_t(0);

// Where the central directory ends by the archive's end record (the offset
// of the directory plus its size): 0 when the record cannot be read,
// kEndUnknown when its fields leave the values to zip64 records.
uint64_t DirectoryEndByEndRecord(const wxString& path)
{
    BlockFile file(path, BlockFile::Mode::Read);
    const uint64_t length = file.Length();
    if (!file.IsOpen() || length < kEndRecordSize)
        return 0;
    // The end record is 22 bytes plus a comment of at most 65,535 bytes, so only this tail of the
    // file can hold it.
    const uint64_t tail = std::min<uint64_t>(length, kEndRecordSize + 0xffff);
    std::vector<unsigned char> bytes(static_cast<size_t>(tail));
    if (!file.ReadAt(length - tail, bytes.data(), bytes.size()))
        return 0;
    const auto little = [&](size_t at, int count) { return ReadLittleEndian(bytes.data() + at, count); };
    // Scans backwards from the last place a record fits. A candidate counts only if its comment
    // length (at +20) makes it end exactly at the file's end. Example: a 100-byte file with no
    // comment is matched at offset 78, since 78 + 22 + 0 = 100.
    for (size_t at = bytes.size() - kEndRecordSize + 1; at-- > 0;) {
        if (little(at, 4) != 0x06054b50 || at + kEndRecordSize + little(at + 20, 2) != bytes.size())
            continue;
        const uint64_t offset = little(at + 16, 4);
        const uint64_t size = little(at + 12, 4);
        // An all-ones offset or size means the real values are in zip64 records, so the end cannot
        // be taken from here.
        return offset == 0xffffffff || size == 0xffffffff ? kEndUnknown : offset + size;
    }
    return 0;
}

unzFile Open(const wxString& path)
{
    const std::string native = NativePath(path);
    return unzOpen64(static_cast<const void*>(native.c_str()));
}

}  // namespace

bool IsPlainRelativeName(const wxString& name)
{
    // A leading separator makes the name absolute. The byte limits are checked on the name's
    // system bytes, not its characters.
    if (name.empty() || name[0] == kPathSeparator || platform::BytesOfName(name).size() > kLongestName)
        return false;
    // The '\0' escape argument keeps wxSplit from treating any character as escaping a separator.
    // Example: "a//b" is refused for its empty part, and "a/./b" for its "." part.
    for (const wxString& part : wxSplit(name, kPathSeparator, '\0')) {
        if (part.empty() || part == "." || part == ".." || platform::BytesOfName(part).size() > kLongestNamePart)
            return false;
    }
    return true;
}

namespace {

bool ReadEntry(unzFile zip, const ChainArchive::Entry& entry, std::vector<char>& buffer,
               const std::function<bool(const char*, size_t)>& sink)
{
    // Jumps straight to the position recorded by the constructor instead of walking the directory
    // again.
    unz64_file_pos position{entry.directoryPosition, entry.entryNumber};
    if (unzGoToFilePos64(zip, &position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    buffer.resize(kReadChunk);
    uint64_t total = 0;
    bool whole = true;
    for (;;) {
        // minizip returns the bytes inflated, 0 at the entry's end, or a negative error code.
        const int got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            whole = false;
            break;
        }
        if (got == 0)
            break;
        total += static_cast<uint64_t>(got);
        // A sink returning false stops the read early, and the entry then counts as not whole.
        if (!sink(buffer.data(), static_cast<size_t>(got))) {
            whole = false;
            break;
        }
    }
    // The CRC-32 is checked when the whole entry was read.
    const int closed = unzCloseCurrentFile(zip);
    // The byte count must match the directory's size, so data shorter or longer than recorded
    // fails.
    return whole && closed == UNZ_OK && total == entry.size;
}

}  // namespace

ChainArchive::ChainArchive(const wxString& path) : path(path)
{
    unzFile zip = Open(path);
    if (!zip)
        return;
    // The handle is kept even if later steps fail, so the destructor closes it while `ok` stays
    // false.
    handle = zip;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return;
    std::vector<char> name;
    std::vector<unsigned char> extra;
    uint64_t readTo = 0;  // the end of the last directory record read
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return;
        // One extra byte for the terminating NUL that minizip writes after the name.
        name.resize(info.size_filename + 1);
        extra.resize(info.size_file_extra);
        unz64_file_pos position{};
        // The second call fills the name and extra field now that the buffers have their sizes.
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), extra.data(),
                                    static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(zip, &position) != UNZ_OK)
            return;
        // Only size_filename bytes are taken, so the NUL terminator is left out.
        const std::string raw(name.data(), info.size_filename);
        Entry entry;
        StoredZipName stored;
        // A name holding a NUL is never used as a path: only shown.
        entry.plain = StoredNameOf(raw, stored);
        entry.isFolder = stored.isFolder;
        const wxString relative = NativeZipName(stored.name);
        entry.plain = entry.plain && IsPlainRelativeName(relative);
        // With no stored name, the raw bytes (minus a folder's trailing slash) are kept so the
        // entry can still be shown.
        if (stored.name.empty())
            names.Add(std::string_view(raw).substr(0, raw.size() - (stored.isFolder ? 1 : 0)));
        else
            names.Add(platform::BytesOfName(relative));
        entry.size = info.uncompressed_size;
        entry.crc = static_cast<uint32_t>(info.crc);
        ZipDirectoryEntry recorded;
        recorded.madeBy = static_cast<uint16_t>(info.version);
        recorded.externalAttributes = static_cast<uint32_t>(info.external_fa);
        recorded.dosDateTime = static_cast<uint32_t>(info.dosDate);
        TakeZipExtraFields(extra.data(), extra.size(), false, false, false, recorded);
        entry.stamp = StampOfEntry(recorded);
        entry.twoSecondTime = !RecordsTimeToTheSecond(recorded);
        entry.directoryPosition = position.pos_in_zip_directory;
        entry.entryNumber = position.num_of_file;
        entries.push_back(entry);
        // The end of this directory record: the 46-byte fixed header plus the name, extra and
        // comment lengths. Example: a record at 1000 with a 10-byte name and 24-byte extra field
        // ends at 1080.
        readTo = position.pos_in_zip_directory + kCentralHeaderSize + info.size_filename + info.size_file_extra +
                 info.size_file_comment;
        status = unzGoToNextFile(zip);
    }
    // The directory must have been read to its end. An archive of 65,535
    // entries or more whose directory lies below 4 GiB may count 65,535 in
    // its end record without a zip64 record (the zip library leaves it out);
    // minizip then reads on until the records end.
    const uint64_t end = DirectoryEndByEndRecord(path);
    // Normal end: the count read must match the end record's count, and the last record must end
    // where the end record says. This is waived when the values are in zip64 records or the
    // archive has no entries. Any other stop is accepted only in the 65,535-count case, and only
    // when reading stopped exactly at that end.
    if (status == UNZ_END_OF_LIST_OF_FILE)
        ok = entries.size() == global.number_entry && (end == kEndUnknown || readTo == end || entries.empty());
    else
        ok = global.number_entry == kSixteenBitCount && entries.size() >= kSixteenBitCount && readTo == end;

}

ChainArchive::~ChainArchive()
{
    if (handle)
        unzClose(static_cast<unzFile>(handle));
}

bool ChainArchive::Read(size_t index, const std::function<bool(const char*, size_t)>& sink)
{
    // Uses the object's single handle and buffer.
    return handle && index < entries.size() && ReadEntry(static_cast<unzFile>(handle), entries[index], buffer, sink);
}

bool ChainArchive::ExtractTo(size_t index, const wxString& target, int* writeError)
{
    // errno is read when a write fails; EIO is reported if errno holds 0. The lambda returns false
    // so the sink can return it directly.
    const auto failedWrite = [writeError] {
        if (writeError)
            *writeError = errno != 0 ? errno : EIO;
        return false;
    };
    bool written = false;
    {
        // CreateNew refuses anything already at `target`, so no existing file is overwritten. The
        // inner scope closes the file before any removal.
        BlockFile file(target, BlockFile::Mode::CreateNew);
        if (!file.IsOpen())
            return failedWrite();
        uint64_t at = 0;
        written = Read(index, [&](const char* data, size_t size) {
            // Allows the extraction to be interrupted between chunks.
            boost::this_thread::interruption_point();
            if (!file.WriteAt(at, data, size))
                return failedWrite();
            at += size;
            return true;
        });
        // A failed close after a complete read counts as a write failure. After a failed read, the
        // write error already reported is kept.
        if (!file.Close() && written)
            written = failedWrite();
    }
    if (!written) {
        // Keeps wx from reporting a failed removal of the partial file.
        wxLogNull quiet;
        wxRemoveFile(target);
    }
    return written;
}

bool ChainArchive::VerifyAll(unsigned threads, const std::function<void(size_t)>& progress)
{
    if (!ok)
        return false;
    enum : char { Pending, Whole, Damaged };
    std::vector<char> state(entries.size(), Pending);
    std::mutex mutex;
    std::condition_variable changed;
    // Each helper claims the next unclaimed index from `next`, so every entry is read by exactly
    // one thread.
    std::atomic<size_t> next{0};
    std::atomic<bool> stopping{false};

    const auto work = [&] {
        unzFile zip = Open(path);
        std::vector<char> chunk;
        for (size_t i = next++; i < entries.size() && !stopping; i = next++) {
            const bool whole =
                zip && ReadEntry(zip, entries[i], chunk, [&](const char*, size_t) { return !stopping.load(); });
            {
                std::lock_guard<std::mutex> lock(mutex);
                state[i] = whole ? Whole : Damaged;
            }
            changed.notify_all();
        }
        if (zip)
            unzClose(zip);
    };
    // Declared after the state, mutex and counters, so its destructor stops and joins every helper
    // before those locals are destroyed. This holds on every exit, including an early return and
    // an interruption.
    struct Helpers {
        std::vector<std::thread> running;
        std::atomic<bool>& stopping;
        ~Helpers()
        {
            stopping = true;
            for (std::thread& thread : running)
                thread.join();
        }
    } helpers{{}, stopping};
    // Example: 8 threads for 3 entries start 3 helpers, and 0 threads still start 1.
    const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(entries.size())));
    for (unsigned t = 0; t < count && !entries.empty(); ++t)
        helpers.running.emplace_back(work);

    // The calling thread waits for entries in index order, so `progress` runs in order even though
    // helpers finish out of order.
    for (size_t i = 0; i < entries.size(); ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        while (state[i] == Pending) {
            lock.unlock();
            boost::this_thread::interruption_point();
            lock.lock();
            // The 50 ms timeout means the interruption point is checked at least that often while
            // an entry is pending.
            changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        const bool whole = state[i] == Whole;
        lock.unlock();
        // The first damaged entry in index order ends the check; the Helpers destructor then stops
        // the other threads.
        if (!whole)
            return false;
        if (progress)
            progress(i);
    }
    return true;
}
