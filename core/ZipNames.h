#pragma once

// Zip entry names as Quorvel stores and reads them: the bytes of the file's
// name (UTF-8, unless the file system's name is not), '/' between folders,
// and every other character, a backslash included, part of the name. The
// archive writer writes the names' bytes itself, and names are read from
// the archive's central directory here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/FileStamps.h"

// An entry's name as read from the archive, as text that turns back into
// its exact bytes (platform/ExactFileNames.h). A name holding a NUL byte
// names no file: it is refused, `name` stays empty, and only `shown` names
// it.
struct StoredZipName {
    wxString name;  // without the trailing '/' of a folder
    bool isFolder = false;
    wxString shown;  // the stored name for messages (shown readably by the log)
};

// An entry of the central directory: its name and where and how its data
// are stored.
struct ZipDirectoryEntry {
    std::string name;          // the bytes as stored, a folder's '/' kept
    uint64_t localHeader = 0;  // where its local header begins in the file
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint16_t madeBy = 0;              // the system (high byte) and zip version that made it
    uint32_t externalAttributes = 0;  // a Unix mode in the high 16 bits (StampOfEntry)
    uint32_t dosDateTime = 0;         // local date (high 16 bits) and time
    bool hasUnixTime = false;         // an extended time stamp gives the modification time
    int64_t unixTime = 0;
    bool hasNtfsTime = false;         // an NTFS times field gives it (to the second)
    int64_t ntfsTime = 0;
};

// The extended time stamp extra field, and its flag of a modification time.
constexpr uint16_t kExtendedTimeStampId = 0x5455;
constexpr unsigned char kModificationTimeFlag = 1;

// The NTFS times extra field: after 4 reserved bytes, tagged attributes, of
// which the file times (24 bytes: modification, access and creation time)
// count 100 ns ticks since 1601-01-01 UTC in 64 bits.
constexpr uint16_t kNtfsTimesId = 0x000a;
constexpr uint16_t kNtfsFileTimesTag = 1;
constexpr uint16_t kNtfsFileTimesLength = 24;

// The ticks of an NTFS time at the second `seconds` since 1970; false for a
// time the field cannot hold (before 1601).
bool NtfsTicksOf(int64_t seconds, uint64_t& ticks);
// The second since 1970 in which an NTFS time falls.
int64_t SecondsOfNtfsTicks(uint64_t ticks);

// Takes what an entry's extra fields (`length` bytes at `extra`) add to
// `entry`: the sizes and offset that a zip64 field holds in the place of
// those marked as too large for their 32 bits, and the modification time
// of an extended time stamp or an NTFS times field.
void TakeZipExtraFields(const unsigned char* extra, size_t length, bool sizeMarked, bool compressedMarked,
                        bool offsetMarked, ZipDirectoryEntry& entry);

// The mode and modification time an entry records for its file: the mode
// when the entry was made on Unix, or when its external attributes hold a
// file's or folder's Unix mode whatever system it names (else 0: not
// recorded); the time from its NTFS times field, else from its extended
// time stamp, else from its DOS date and time.
platform::FileStamp StampOfEntry(const ZipDirectoryEntry& entry);
// Whether the entry records its time to the second: not by its DOS date and
// time alone.
bool RecordsTimeToTheSecond(const ZipDirectoryEntry& entry);

// Hands each entry of the central directory of the file open at `fd` (left
// open) to `visit`, in the directory's order, as it is read: the directory
// is read in blocks, so what is held while it is read does not grow with
// what its end records declare, nor with its entries. False when the
// directory cannot be found or read whole (a record that runs past its end
// is damage); the entries before the fault have been visited. `error` as
// for ReadZipDirectory.
using ZipDirectoryVisitor = std::function<void(ZipDirectoryEntry&& entry)>;
bool VisitZipDirectory(int fd, const ZipDirectoryVisitor& visit, int* error = nullptr);

// The central directory's entries, in its order. False when the directory
// cannot be found or read whole; the entries read before the fault are kept.
bool ReadZipDirectory(const wxString& archive, std::vector<ZipDirectoryEntry>& entries);
// The same of the file open at `fd`, which is left open. Where reading it
// failed for a reason of the system's (an I/O error), `error`, when given,
// gets that errno value; it is left as it was for an archive that is
// damaged or cut short.
bool ReadZipDirectory(int fd, std::vector<ZipDirectoryEntry>& entries, int* error = nullptr);

// The last entry of the central directory of the file open at `fd` (left
// open), found from the directory's end without reading the entries before
// it: its cost does not grow with the archive's entries. Taken only when
// its local header agrees with it (name, method, CRC-32 and sizes) and its
// data end where the directory begins, as the writer of the archive leaves
// the entry it writes last; false otherwise, and when the directory's end
// cannot be found. `error` as for ReadZipDirectory.
bool ReadLastZipEntry(int fd, ZipDirectoryEntry& entry, int* error = nullptr);

// The names of the central directory's entries, in its order. False when
// the directory cannot be found or read, or a name holds a NUL byte.
bool ReadStoredZipNames(const wxString& archive, std::vector<StoredZipName>& names);

// A stored name from its bytes as the directory holds them; false, with an
// empty name, when they hold a NUL byte.
bool StoredNameOf(const std::string& raw, StoredZipName& stored);

// A stored name with the platform's separator in the place of '/'.
wxString NativeZipName(const wxString& storedName);
// The other way: a relative path's bytes (native separators) as an entry
// names it, '/' between folders.
std::string ZipEntryName(std::string nativeName);

// Where an entry of that stored name lands below `root`; false for a name
// that would land outside it (absolute, or leading up with "..").
bool ZipNameTarget(const wxString& root, const wxString& storedName, wxString& target);
