#include "engine/ChainArchive.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/thread/thread.hpp>
#include <minizip/unzip.h>
#include <wx/log.h>

#include "core/Paths.h"
#include "core/ZipNames.h"
#include "engine/BlockFile.h"

namespace {

constexpr size_t kReadChunk = 256 * 1024;
constexpr size_t kLongestNamePart = 255;  // bytes, as the file system allows
constexpr size_t kLongestName = 4000;      // bytes, below the platform's path limit

unzFile Open(const wxString& path)
{
    return unzOpen64(static_cast<const void*>(path.fn_str().data()));
}

// The characters that a walk over an unpacked folder leaves out, because
// the file list of a backup could not name them.
bool IsUnrecordable(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    if (code < 0x20)
        return code != '\t' && code != '\n' && code != '\r';
    return code == 0xFFFE || code == 0xFFFF || (code >= 0xD800 && code <= 0xDFFF);
}

}  // namespace

bool IsPlainRelativeName(const wxString& name)
{
    if (name.empty() || name[0] == kPathSeparator || name.utf8_string().size() > kLongestName ||
        std::any_of(name.begin(), name.end(), IsUnrecordable))
        return false;
    for (const wxString& part : wxSplit(name, kPathSeparator, '\0')) {
        if (part.empty() || part == "." || part == ".." || part.utf8_string().size() > kLongestNamePart)
            return false;
    }
    return true;
}

namespace {

bool ReadEntry(unzFile zip, const ChainArchive::Entry& entry, std::vector<char>& buffer,
               const std::function<bool(const char*, size_t)>& sink)
{
    unz64_file_pos position{entry.directoryPosition, entry.entryNumber};
    if (unzGoToFilePos64(zip, &position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    buffer.resize(kReadChunk);
    uint64_t total = 0;
    bool whole = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            whole = false;
            break;
        }
        if (got == 0)
            break;
        total += static_cast<uint64_t>(got);
        if (!sink(buffer.data(), static_cast<size_t>(got))) {
            whole = false;
            break;
        }
    }
    // The CRC-32 is checked when the whole entry was read.
    const int closed = unzCloseCurrentFile(zip);
    return whole && closed == UNZ_OK && total == entry.size;
}

}  // namespace

ChainArchive::ChainArchive(const wxString& path) : path(path)
{
    unzFile zip = Open(path);
    if (!zip)
        return;
    handle = zip;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return;
    std::vector<char> name;
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return;
        name.resize(info.size_filename + 1);
        unz64_file_pos position{};
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK ||
            unzGetFilePos64(zip, &position) != UNZ_OK)
            return;
        const std::string raw(name.data(), info.size_filename);
        Entry entry;
        wxString stored = wxString::FromUTF8(raw.data(), raw.size());
        if (stored.empty() != raw.empty())
            return;  // not UTF-8
        entry.isFolder = !raw.empty() && raw.back() == '/';
        if (entry.isFolder)
            stored.RemoveLast();
        entry.relative = NativeZipName(stored);
        entry.plain = IsPlainRelativeName(entry.relative);
        entry.size = info.uncompressed_size;
        entry.crc = static_cast<uint32_t>(info.crc);
        entry.directoryPosition = position.pos_in_zip_directory;
        entry.entryNumber = position.num_of_file;
        entries.push_back(entry);
        status = unzGoToNextFile(zip);
    }
    ok = status == UNZ_END_OF_LIST_OF_FILE &&
         (entries.size() == global.number_entry || (entries.size() & 0xffff) == global.number_entry);
}

ChainArchive::~ChainArchive()
{
    if (handle)
        unzClose(static_cast<unzFile>(handle));
}

bool ChainArchive::Read(size_t index, const std::function<bool(const char*, size_t)>& sink)
{
    return handle && index < entries.size() && ReadEntry(static_cast<unzFile>(handle), entries[index], buffer, sink);
}

bool ChainArchive::ExtractTo(size_t index, const wxString& target)
{
    bool written = false;
    {
        BlockFile file(target, BlockFile::Mode::CreateNew);
        if (!file.IsOpen())
            return false;
        uint64_t at = 0;
        written = Read(index, [&](const char* data, size_t size) {
            boost::this_thread::interruption_point();
            if (!file.WriteAt(at, data, size))
                return false;
            at += size;
            return true;
        });
        written = file.Close() && written;
    }
    if (!written) {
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
    const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(entries.size())));
    for (unsigned t = 0; t < count && !entries.empty(); ++t)
        helpers.running.emplace_back(work);

    for (size_t i = 0; i < entries.size(); ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        while (state[i] == Pending) {
            lock.unlock();
            boost::this_thread::interruption_point();
            lock.lock();
            changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        const bool whole = state[i] == Whole;
        lock.unlock();
        if (!whole)
            return false;
        if (progress)
            progress(i);
    }
    return true;
}
