// Throughput of the file checksums against their references:
//   - the CRC-32 chunk loop (196,608-byte reads fed to Crc32Update), and
//     FileCrc32 itself, against zlib's crc32 over the same reads;
//   - FileSha1Hex against the sha1sum command.
//
//   checksum_bench FILE                 times the checksums of FILE
//   checksum_bench --make SIZE_MB FILE  writes SIZE_MB MiB of random bytes first
//
// Each measure is the best of several runs with the file warm in the cache.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include "core/FileUtil.h"
#include "engine/Checksums.h"

namespace {

// Every CRC loop reads in chunks of this size, so the zlib loop and the Crc32Update loop see the
// same reads. A chunk also fits the uint32_t length handed to each consumer.
constexpr size_t kCrcChunk = 196608;
constexpr int kRuns = 3;
// Report counts a goal as met when our throughput is at least this share of the reference's; for
// example, 900 MB/s against 1000 MB/s gives 0.900, which is met.
constexpr double kGoal = 0.9;

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "checksum_bench: %s\n", message.c_str());
    std::exit(1);
}

// Writes sizeMb blocks of 1 MiB, each filled from the splitmix64 state, so the same size always
// gives the same bytes. Returns false when the open, a write or the close fails, leaving any
// partly written file in place.
bool MakeRandomFile(const std::string& path, uint64_t sizeMb)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<uint64_t> block(1 << 17);  // 1 MiB
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    bool ok = true;
    // A short or failed write sets ok to false, which ends the loop after that block.
    for (uint64_t i = 0; i < sizeMb && ok; ++i) {
        for (uint64_t& word : block) {  // splitmix64
            uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
        const size_t bytes = block.size() * sizeof(uint64_t);
        ok = ::write(fd, block.data(), bytes) == static_cast<ssize_t>(bytes);
    }
    // The file is closed even after a failed write, and success needs both the close and every
    // write to succeed.
    return ::close(fd) == 0 && ok;
}

int64_t FileBytes(const std::string& path)
{
    const int64_t length = FileLength(path);
    if (length < 0)
        Fail("cannot open " + path);
    return length;
}

// Reads the file in CRC-sized chunks and hands each to `consume`.
void ReadInChunks(const std::string& path, const std::function<void(const uint8_t*, uint32_t)>& consume)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open " + path);
    std::vector<uint8_t> buffer(kCrcChunk);
    // A read may return fewer bytes than the buffer holds; each piece is passed on as it comes,
    // and zero bytes marks the end of the file.
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0)
            Fail("read error on " + path);
        if (got == 0)
            break;
        consume(buffer.data(), static_cast<uint32_t>(got));
    }
    ::close(fd);
}

std::string OurCrcLoop(const std::string& path)
{
    // Starts from 0, the value zlib's crc32(0, Z_NULL, 0) returns, so its hex can be compared with
    // the zlib loop's in main.
    uint32_t crc = 0;
    ReadInChunks(path, [&](const uint8_t* data, uint32_t length) { Crc32Update(crc, data, length); });
    return Crc32ToHex(crc);
}

std::string ZlibCrcLoop(const std::string& path)
{
    uLong crc = ::crc32(0, Z_NULL, 0);
    ReadInChunks(path, [&](const uint8_t* data, uint32_t length) { crc = ::crc32(crc, data, length); });
    return Crc32ToHex(static_cast<uint32_t>(crc));
}

std::string ShellQuoted(const std::string& text)
{
    // Wraps the text in single quotes for the shell and turns each quote inside into '\'' (close,
    // escaped quote, reopen); for example, it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Sha1sumCommand(const std::string& path)
{
    const std::string command = "sha1sum -b " + ShellQuoted(path);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        Fail("cannot run sha1sum");
    char line[256] = {};
    // Only the first line of output is read. A nonzero exit status or no line at all counts as a
    // failure.
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (::pclose(pipe) != 0 || !read)
        Fail("sha1sum failed on " + path);
    // Keeps the first 40 characters, the hex digest that begins sha1sum's line, and drops the rest
    // of the line after it.
    return std::string(line, std::min<size_t>(40, std::string(line).size()));
}

struct Measure {
    std::string result;
    double mbPerSecond;
};

// Best of kRuns; MB here is 10^6 bytes.
Measure Time(const std::string& name, int64_t bytes, const std::function<std::string()>& run)
{
    // An empty result marks the first run, and a rate of 0 lets any run beat it.
    Measure best{std::string(), 0.0};
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::string result = run();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        // For example, 1,000,000,000 bytes in 0.5 s gives 2000 MB/s.
        const double rate = static_cast<double>(bytes) / 1e6 / seconds.count();
        // Each later run must give the first run's checksum.
        if (!best.result.empty() && result != best.result)
            Fail(name + " gave different results between runs");
        best.result = result;
        best.mbPerSecond = std::max(best.mbPerSecond, rate);
    }
    std::printf("  %-34s %9.0f MB/s   %s\n", name.c_str(), best.mbPerSecond, best.result.c_str());
    std::fflush(stdout);
    return best;
}

bool Report(const char* what, const Measure& ours, const Measure& reference)
{
    const double ratio = ours.mbPerSecond / reference.mbPerSecond;
    const bool met = ratio >= kGoal;
    std::printf("  %-34s %9.3f   goal >= %.1f: %s\n", what, ratio, kGoal, met ? "met" : "NOT MET");
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    if (argc == 4 && std::string(argv[1]) == "--make") {
        // atoll gives 0 for text that is not a number, which the check below rejects.
        const long long sizeMb = std::atoll(argv[2]);
        path = argv[3];
        if (sizeMb <= 0)
            Fail("SIZE_MB must be a positive number");
        std::printf("Writing %lld MiB of random bytes to %s\n", sizeMb, path.c_str());
        if (!MakeRandomFile(path, static_cast<uint64_t>(sizeMb)))
            Fail("cannot write " + path);
    } else if (argc == 2) {
        path = argv[1];
    } else {
        std::fprintf(stderr, "usage: %s FILE | --make SIZE_MB FILE\n", argv[0]);
        // Bad usage exits with 2, apart from 1 for a failed step and 3 for a missed goal.
        return 2;
    }

    const int64_t bytes = FileBytes(path);
    std::printf("File: %s (%lld bytes), best of %d runs, warm cache\n", path.c_str(),
                static_cast<long long>(bytes), kRuns);
    // Its result is thrown away; only the reading matters here.
    ZlibCrcLoop(path);  // warm-up pass: brings the file into the page cache

    std::printf("CRC-32 (reads of %zu bytes):\n", kCrcChunk);
    const Measure zlibCrc = Time("zlib crc32 loop (reference)", bytes, [&] { return ZlibCrcLoop(path); });
    const Measure ourCrc = Time("Crc32Update loop", bytes, [&] { return OurCrcLoop(path); });
    // FileCrc32 takes and returns wxString, so its result is turned back into UTF-8 to compare
    // with the other strings.
    const Measure fileCrc = Time("FileCrc32", bytes, [&] { return FileCrc32(wxString::FromUTF8(path)).utf8_string(); });
    // All three CRCs must agree before any speed is reported.
    if (ourCrc.result != zlibCrc.result || fileCrc.result != zlibCrc.result)
        Fail("CRC-32 results differ");

    std::printf("SHA-1:\n");
    const Measure sha1sum = Time("sha1sum command (reference)", bytes, [&] { return Sha1sumCommand(path); });
    const Measure ourSha = Time("FileSha1Hex", bytes, [&] { return FileSha1Hex(path); });
    if (ourSha.result != sha1sum.result)
        Fail("SHA-1 results differ");

    std::printf("Ratios (ours / reference):\n");
    bool met = Report("Crc32Update loop / zlib", ourCrc, zlibCrc);
    // met stands after the && so that each Report still runs and prints after an earlier goal was
    // missed.
    met = Report("FileCrc32 / zlib", fileCrc, zlibCrc) && met;
    met = Report("FileSha1Hex / sha1sum", ourSha, sha1sum) && met;
    std::printf("%s\n", met ? "All goals met." : "Some goals NOT met.");
    return met ? 0 : 3;
}
