#pragma once

// Reading zip archives and unpacking them into a folder.
//
// An archive is read through its central directory and each entry is opened
// on its own, so a damaged entry spoils only itself: every other entry is
// still unpacked. Entry names are the names' bytes (UTF-8 where they are
// text) with '/' between folders; every other byte, a backslash included,
// belongs to the name. Nothing is
// written through a symbolic link that lies below the destination folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/ZipNames.h"
#include "platform/ConfinedFiles.h"
#include "platform/RestoredFolders.h"

class Job;

// The mode folders are made with when entries are unpacked (the umask
// applies).
constexpr int kUnpackedFolderMode = 0777;

enum class ZipEntryOutcome {
    Written,      // the entry's file or folder is in place, whole
    Outside,      // refused: its name would land outside the destination
    ThroughLink,  // refused: a folder on its way is a symbolic link
    Damaged,      // its data cannot be read whole (nothing is written)
    NotWritten,   // read, but the file or folder could not be made
    Skipped,      // not asked for (an extraction of chosen entries)
};

// What became of one entry; for one not written, the system's reason.
struct ZipEntryResult {
    ZipEntryResult() = default;
    ZipEntryResult(ZipEntryOutcome outcome, int error = 0, const wxString& sameNameAs = wxString())
        : outcome(outcome), error(error), sameNameAs(sameNameAs)
    {
    }

    ZipEntryOutcome outcome = ZipEntryOutcome::Written;
    int error = 0;  // an errno value, for NotWritten
    // For a file not written because the drive takes its name for that of
    // a file the restore wrote: that file's path below the root.
    wxString sameNameAs;

    bool operator==(ZipEntryOutcome other) const { return outcome == other; }
    bool operator!=(ZipEntryOutcome other) const { return outcome != other; }
};

// The folder a thread last unpacked a file into, kept open for the next
// file of the same folder (the files of a folder mostly follow each other).
class ZipFolderCache {
public:
    // The open folder of `parts` below `root`, or null.
    const platform::ConfinedFolder* Find(const wxString& root, const std::vector<wxString>& parts) const;
    const platform::ConfinedFolder& Keep(const wxString& root, std::vector<wxString> parts,
                                         platform::ConfinedFolder folder);
    // Whether a file was written into the folder kept, and noted so.
    bool WrittenInto() const { return written; }
    void SetWrittenInto() { written = true; }

private:
    wxString root;
    std::vector<wxString> parts;
    platform::ConfinedFolder folder;
    bool written = false;
};

// What of an archive's directory a ZipArchive reads.
enum class ZipDirectoryPart {
    Whole,
    // Only its last entry (ReadLastZipEntry): where the archive's writer put
    // the entry wanted last, a read whose cost does not grow with the
    // archive's entries. Count() is 0 where the archive is not laid out so.
    LastEntry,
};

class ZipArchive {
public:
    // Reads the archive's directory, or the part of it asked for, once.
    explicit ZipArchive(const wxString& path, ZipDirectoryPart part = ZipDirectoryPart::Whole);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Reads the whole directory where only a part of it was read, through
    // the file opened then (a pipe in an archive's place is opened once).
    // False as IsOk().
    bool ReadWholeDirectory();
    // The same, keeping of the directory's entries only the last that
    // `take` takes, asked of each entry's name as stored (its bytes) in the
    // directory's order: Count() is then 0 or 1, however many entries the
    // archive has.
    using EntryChoice = std::function<bool(const std::string& rawName)>;
    bool ReadWholeDirectoryKeeping(const EntryChoice& take);

    // True when the directory (or the part asked for) was read to its end.
    bool IsOk() const { return directoryRead; }
    // Where it is not: the system's reason why the archive could not be
    // opened or its directory read (an errno value: no descriptor left, an
    // I/O error, permissions), or what else than a regular file stands in
    // its place (core/OpenForReading.h; OpenErrorText tells it); 0 when it
    // was read, and when it is damaged or cut short.
    int Error() const { return error; }
    size_t Count() const { return entries.size(); }
    // The entry's name exactly as stored.
    StoredZipName Name(size_t index) const;
    // The same as its bytes, a folder's trailing '/' kept.
    const std::string& RawName(size_t index) const { return entries[index].name; }
    // The number of bytes its data take in the archive.
    uint64_t StoredSize(size_t index) const { return entries[index].compressedSize; }
    // The length of its data unpacked.
    uint64_t Size(size_t index) const { return entries[index].size; }

    // Unpacks one entry below `root`, an existing folder: a file replaces
    // the file or link at its name in one step, only once its data were
    // read whole, with the mode (set-id and sticky bits left out) and
    // modification time the entry records; a folder, and the folders on
    // its way, are made with the default mode. With `restored` (the
    // folders of a restore below `root`), folders are made open to their
    // owner alone and noted there, and a folder's entry notes its mode and
    // time, to be set once the restore has written everything. Entries may be unpacked on
    // several threads at once, each thread with its own `folders`; once
    // `stop` is set, a file being unpacked is dropped (as Damaged).
    ZipEntryResult Extract(size_t index, const wxString& root, const std::atomic<bool>* stop = nullptr,
                           ZipFolderCache* folders = nullptr, platform::RestoredFolders* restored = nullptr) const;
    // The same under another name: `relative` below `root`, native
    // separators (not checked: the caller joined it inside `root`).
    ZipEntryResult ExtractAs(size_t index, const wxString& root, const wxString& relative,
                             const std::atomic<bool>* stop = nullptr, ZipFolderCache* folders = nullptr,
                             platform::RestoredFolders* restored = nullptr) const;
    // The mode and time the entry records (StampOfEntry).
    platform::FileStamp Stamp(size_t index) const;

private:
    friend class ZipEntryReader;

    ZipEntryResult ExtractFolder(const ZipDirectoryEntry& entry, const wxString& root, const wxString& relative,
                                 platform::RestoredFolders* restored) const;
    bool ReadAt(uint64_t offset, char* data, size_t size) const;

    int fd = -1;
    bool directoryRead = false;
    int error = 0;
    std::vector<ZipDirectoryEntry> entries;
};

// Writes a new file at `relative` below `root` (native separators, not
// checked: the caller joined it inside `root`), reaching its folder without
// following a link and making the missing folders as ZipArchive::Extract
// does: `fill` writes its data and gives it its mode and time, and the file
// then replaces what stands at its name in one step. What `fill` tells
// other than Written leaves that untouched.
using NewFileFill = std::function<ZipEntryResult(platform::ConfinedNewFile& file)>;
ZipEntryResult WriteFileBelow(const wxString& root, const wxString& relative, ZipFolderCache* folders,
                              platform::RestoredFolders* restored, const NewFileFill& fill);

// What an extraction did, entry names as shown (StoredZipName::shown).
struct ZipExtraction {
    bool archiveRead = false;  // the archive's directory could be read
    int destinationError = 0;  // the system's reason when the destination could not be made
    int filesWritten = 0;
    std::vector<wxString> refused;  // outside the destination, or through a link
    std::vector<wxString> damaged;
    std::vector<wxString> notWritten;
    // The folders whose recorded mode and time could not be set (the
    // restore is not failed for them).
    std::vector<platform::RestoredFolders::NotStamped> notStamped;

    bool Complete() const
    {
        return archiveRead && destinationError == 0 && refused.empty() && damaged.empty() && notWritten.empty();
    }
    // True when reading the archive failed somewhere: its directory, or the
    // data of an entry.
    bool ReadFailed() const { return !archiveRead || !damaged.empty(); }
};

// Called after each entry with its index, its name and what became of it.
using ZipEntryReport = std::function<void(size_t index, const StoredZipName& name, const ZipEntryResult& result)>;

// Unpacks every entry of `archive` into `destination` (created with its
// parents when missing) on several threads; what became of each entry is
// reported in archive order, with a thread interruption point before each
// entry. The partial files of an earlier extraction cut off are removed
// first from the folders the entries go into (RemovePartialFiles). Entries
// whose names meet (the same name, or a file's name on the way to another
// entry) are unpacked one after the other in archive order, so the outcome
// is that of unpacking the archive from its first entry to its last. With
// `stampFolders`, the folders are those of a restore
// (platform/RestoredFolders.h): each takes the mode and time its entry
// records once every entry is unpacked, and the destination itself those
// of `root` when it holds a record; without, they keep the default mode.
ZipExtraction ExtractZipArchive(ZipArchive& archive, const wxString& destination,
                                const ZipEntryReport& report = ZipEntryReport(), bool stampFolders = true,
                                const platform::RestoredRoot& root = platform::RestoredRoot());

// The same for the archive at `zipPath`. False when the archive cannot be
// read, or an entry was refused, damaged or not written whole; the names of
// refused entries are added to `refused`.
bool ExtractZip(const wxString& zipPath, const wxString& destination,
                std::vector<wxString>* refused = nullptr);

// The same, logging in the job's log window, by name, each entry that was
// not unpacked whole (ZipEntryProblem), and a destination that could not
// be made, with the reason; into a work folder, whose folders keep the
// default mode.
ZipExtraction ExtractZipLogged(const wxString& zipPath, const wxString& destination, const Job& job);

// The log line for an entry that was not unpacked whole below `root`;
// empty for one that was.
wxString ZipEntryProblem(const StoredZipName& entry, const ZipEntryResult& result, const wxString& root);

// The log line for a file (or, with `isFolder`, a folder) at `target`,
// below the folder `root`, that could not be written for the system's
// reason `error`: a folder standing where a file goes, or a file where a
// folder goes, is named as such.
wxString WriteProblem(const wxString& root, const wxString& target, bool isFolder, int error);
// The same for the file at `target` that `result` tells was not written:
// one whose name the drive takes for another's is named with that one.
wxString FileNotWrittenProblem(const wxString& root, const wxString& target, const ZipEntryResult& result);
