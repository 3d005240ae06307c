// The archive writers of full backups: a list of files, and the folders
// among them, into a new standard zip archive (zip64 entries, names
// as the files' bytes with '/' between their parts), compressed at the
// job's level.
//
// The archive is written under a temporary name beside its final one (not
// ending in ".zip", so no reader takes it for a backup), held locked while
// it is written, so that the clean-up after ended runs only ever removes
// the temporary files of writers that are gone. Its final name is reserved
// (an empty file created exclusively, held locked too) once every listed
// file is stored; only then is the manifest written, so that it can carry
// the time stamp of that name. The complete archive, flushed to disk, then
// takes the place of its reservation, and the folder is flushed: an
// existing archive is never replaced, and the archive keeps its name after
// a power cut. Whatever goes wrong, a cancel included, the temporary file
// and the reservation are removed.

#include "engine/BackupEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>
#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <zlib.h>

#include "core/AppConstants.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ZipNames.h"
#include "jobs/Job.h"
#include "engine/ParallelDeflate.h"
#include "engine/PathList.h"
#include "engine/ZipContainer.h"
#include "platform/AtomicFile.h"
#include "platform/FileEntries.h"
#include "platform/FileLocks.h"
#include "platform/ExactFileNames.h"

namespace {

// The archive is written to its file in pieces of this size.
constexpr size_t kWriteChunk = 1 << 20;
constexpr int kDefaultCompressionLevel = 5;
// How many seconds after the wanted one a new archive's name may move.
constexpr int kMaxStampSteps = 3600;
// While the lines held back are given, the entries ready are written after
// every so many of them.
constexpr size_t kAnnouncedBetweenStores = 64;

struct ArchiveItem {
    wxString path;      // the file to store
    wxString relative;  // its name in the archive, native separators
    // The mode and time its entry records; none: the file's own when it is
    // opened.
    std::optional<platform::FileStamp> stamp;
};

wxString SystemError(int error)
{
    return wxString::FromUTF8(std::strerror(error));
}

void SetWhy(wxString* why, const wxString& text)
{
    if (why)
        *why = text;
}

int CompressionLevelOf(const Job& job)
{
    const int level = job.GetCompressionLevel();
    return level >= 1 && level <= 9 ? level : kDefaultCompressionLevel;
}

// Every file below `folder`, at any depth, hidden ones included, by the walk
// rule of the backups; names relative to `folder`.
void ListFolderFiles(const wxString& folder, const wxString& base, std::vector<ArchiveItem>& items)
{
    platform::FolderListing listing = platform::ListFolder(folder);
    std::sort(listing.names.begin(), listing.names.end());
    for (const wxString& name : listing.names) {
        const wxString path = folder + name;
        const platform::EntryKind kind = platform::ClassifyEntry(path).kind;
        if (kind == platform::EntryKind::Folder)
            ListFolderFiles(WithTrailingBackslash(path), base, items);
        else if (kind == platform::EntryKind::File)
            items.push_back({path, RelativePath(base, path), {}});
    }
}

// The archive file as the zip library writes it: buffered writes and seeks
// over a file descriptor. The library goes back to each entry's local header
// to complete it; while that header is still in the buffer it is completed
// there, so a small entry costs no write of its own. Writing back to disk
// is started as each piece is written, so that flushing at the end waits
// for little. A write error is remembered, not passed on: the zip library
// goes on writing into a sink that drops the bytes, and the writer checks
// Error() after each step and gives up.
class ArchiveFileStream : public wxOutputStream {
public:
    explicit ArchiveFileStream(int fd) : fd(fd) { pending.reserve(kWriteChunk); }

    bool IsSeekable() const override { return true; }
    // The first write error (an errno value), 0 while there is none.
    int Error() const { return error; }
    // Writes what is buffered and flushes the file to disk; false on error.
    bool FlushToDisk()
    {
        Flush();
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        return error == 0;
    }

protected:
    size_t OnSysWrite(const void* data, size_t size) override
    {
        if (position < pendingOffset || position > pendingOffset + static_cast<wxFileOffset>(pending.size()))
            Flush();
        if (error == 0)
            Put(static_cast<const char*>(data), size);
        position += static_cast<wxFileOffset>(size);
        end = std::max(end, position);
        if (pending.size() >= kWriteChunk)
            Flush();
        return size;
    }

    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override
    {
        const wxFileOffset base = mode == wxFromCurrent ? position : mode == wxFromEnd ? end : 0;
        position = base + offset;
        return position;
    }

    wxFileOffset OnSysTell() const override { return position; }

private:
    // Puts bytes at `position`, within the buffer or just after it.
    void Put(const char* data, size_t size)
    {
        const size_t at = static_cast<size_t>(position - pendingOffset);
        const size_t over = std::min(size, pending.size() - at);
        std::copy(data, data + over, pending.begin() + static_cast<std::ptrdiff_t>(at));
        pending.append(data + over, size - over);
    }

    void Flush()
    {
        size_t done = 0;
        while (error == 0 && done < pending.size()) {
            const ssize_t wrote = ::pwrite(fd, pending.data() + done, pending.size() - done,
                                           static_cast<off_t>(pendingOffset + static_cast<wxFileOffset>(done)));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                error = wrote < 0 ? errno : EIO;
            else
                done += static_cast<size_t>(wrote);
        }
        if (error == 0 && !pending.empty())
            ::sync_file_range(fd, static_cast<off_t>(pendingOffset), static_cast<off_t>(pending.size()),
                              SYNC_FILE_RANGE_WRITE);
        pendingOffset = position;
        pending.clear();
    }

    int fd;
    int error = 0;
    std::string pending;             // bytes not yet written, from pendingOffset
    wxFileOffset pendingOffset = 0;
    wxFileOffset position = 0;       // where the next byte goes
    wxFileOffset end = 0;            // the length of the file
};

// The final name of a new archive: exactly one path, or the first free
// second's name of a series from a wanted time on. Reserve() creates it as
// an empty file, exclusively, so no other writer can take it, and holds it
// locked, so that no clean-up takes it for one a power cut left; the
// reservation is removed when the object goes unless the archive took it.
class ArchiveName {
public:
    explicit ArchiveName(const wxString& exactPath) : path(exactPath) {}
    explicit ArchiveName(const BackupEngine::ArchiveSeries& series)
        : series(series), isSeries(true), path(BackupEngine::NewArchivePath(series.folder, series.prefix,
                                                                            series.title, series.when, &stamp))
    {
    }
    ~ArchiveName()
    {
        if (reserved && !taken)
            ::unlink(path.fn_str());
        Release();
    }
    ArchiveName(const ArchiveName&) = delete;
    ArchiveName& operator=(const ArchiveName&) = delete;

    bool Reserve(wxString* why);
    // Called once the archive has been renamed onto the reservation.
    void Taken()
    {
        taken = true;
        Release();
    }
    const wxString& Path() const { return path; }
    // The time the name carries (series only).
    const wxDateTime& Stamp() const { return stamp; }

private:
    // 0, or the errno value of the exclusive creation.
    int CreateExclusively();
    void Release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    BackupEngine::ArchiveSeries series;
    bool isSeries = false;
    wxDateTime stamp;
    wxString path;
    bool reserved = false;
    bool taken = false;
    int fd = -1;  // the reservation, open and locked
};

int ArchiveName::CreateExclusively()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int made = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made < 0)
            return errno;
        // The clean-up of another process may take the new file in the
        // moment before it is locked; then it is its to remove.
        if (platform::TryLockExclusive(made) && platform::IsStillAt(made, path)) {
            fd = made;
            return 0;
        }
        ::close(made);
    }
    return EEXIST;
}

bool ArchiveName::Reserve(wxString* why)
{
    for (int step = 0; step <= kMaxStampSteps; ++step) {
        const int error = CreateExclusively();
        if (error == 0) {
            reserved = true;
            return true;
        }
        if (error != EEXIST) {
            SetWhy(why, wxString::Format("cannot name the archive \"%s\": %s", path, SystemError(error)));
            return false;
        }
        if (!isSeries)
            break;
        // Taken since the writing began (another process's backup of the
        // same second): the next free second.
        path = BackupEngine::NewArchivePath(series.folder, series.prefix, series.title,
                                            stamp + wxTimeSpan::Second(), &stamp);
    }
    SetWhy(why, wxString::Format("\"%s\" exists already", path));
    return false;
}

// The archive file under its temporary name, locked while it lives;
// removed when the object goes unless it was committed to its final name.
class TemporaryArchive {
public:
    explicit TemporaryArchive(const wxString& nameBeside) : nameBeside(nameBeside) {}
    ~TemporaryArchive()
    {
        if (!path.empty())
            ::unlink(path.fn_str());
        if (fd >= 0)
            ::close(fd);
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    bool Create(wxString* why);
    ArchiveFileStream& Stream() { return *stream; }
    // Flushes the file to disk and renames it onto its reserved name.
    bool Commit(ArchiveName& name, wxString* why);

private:
    wxString nameBeside;
    wxString path;
    int fd = -1;
    std::unique_ptr<ArchiveFileStream> stream;
};

bool TemporaryArchive::Create(wxString* why)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string pattern = std::string(nameBeside.fn_str()) + ".partial-XXXXXX";
        const int made = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (made < 0) {
            SetWhy(why, wxString::Format("cannot create the archive \"%s\": %s", nameBeside, SystemError(errno)));
            return false;
        }
        const wxString madePath(pattern.c_str(), *wxConvFileName);
        // The clean-up of another process may take the new file in the
        // moment before it is locked; then it is its to remove.
        if (!platform::TryLockExclusive(made) || !platform::IsStillAt(made, madePath)) {
            ::close(made);
            continue;
        }
        fd = made;
        path = madePath;
        stream = std::make_unique<ArchiveFileStream>(fd);
        return true;
    }
    SetWhy(why, wxString::Format("cannot create the archive \"%s\"", nameBeside));
    return false;
}

bool TemporaryArchive::Commit(ArchiveName& name, wxString* why)
{
    if (!stream->FlushToDisk()) {
        SetWhy(why,
               wxString::Format("cannot write the archive \"%s\": %s", nameBeside, SystemError(stream->Error())));
        return false;
    }
    // The file stays open, and so locked, until it has its final name. The
    // name, flushed to disk before the archive is catalogued, survives a
    // power cut: no empty reservation stays behind for good.
    if (!platform::RenameDurably(path, name.Path())) {
        SetWhy(why, wxString::Format("cannot name the archive \"%s\": %s", name.Path(), SystemError(errno)));
        return false;
    }
    name.Taken();
    path.clear();
    // Flushed already: closing cannot lose what was written.
    ::close(fd);
    fd = -1;
    return true;
}

// How an archive's entries are shown (`text`, with the entry's name) and
// whether logged too; and whether a file that cannot be opened is left out
// (a source file of a full backup: logged, and marked in its manifest) or
// fails the archive (a file of a changes backup's work folder, which the
// manifest already names as stored).
struct EntryStyle {
    const char* text;
    bool logged;
    bool everyFileRequired;
};

const EntryStyle kFullBackupEntries{"Adding file to full backup: \"%s\".", true, false};
const EntryStyle kChangesEntries{"Adding file to backup: \"%s\".", false, true};

// Gives the name of the list's file at a place: its path relative to the
// root, the file system's bytes, native separators.
using NameOfFile = std::function<std::string(size_t)>;
// Gives the full path of the list's file at a place.
using PathOfFile = std::function<wxString(size_t)>;
// Gives the mode and time the entry of the list's file at a place records
// in place of the file's own; null for the file's own.
using StampOfFile = std::function<const platform::FileStamp*(size_t)>;

// Writes the archive's entries and closes it, reporting each stored file
// and the progress over the total of entries; the temporary file is left
// for the caller to commit or drop. The files are read and compressed on
// every core while the entries are written in list order, as the list is
// handed over (Offer) or when it is given whole (Add).
class ArchiveWriter {
public:
    // `archiveName` is the name the archive takes, by which a failure to
    // write it is told.
    ArchiveWriter(const Job& job, ArchiveFileStream& output, const EntryStyle& style, const wxString& archiveName)
        : job(job), output(output), zip(output), level(CompressionLevelOf(job)), style(style),
          archiveName(archiveName)
    {
    }

    // The number of entries the progress counts to.
    void SetTotal(int entries)
    {
        total = entries;
        TheLogger().SetProgressRange(total, &job);
    }

    // Stores the files in order, each after an interruption point. False
    // when the archive failed; a file that cannot be opened is logged and,
    // unless the style requires every file, left out (its `stored` says so)
    // while the writing goes on.
    bool Add(const std::vector<ArchiveItem>& items, std::vector<StoredFile>& stored, wxString* why,
             const std::vector<BackupEngine::FolderEntryToStore>& folderEntries = {});

    // Begins a list handed over file by file: `stored` receives what was
    // stored of each. With `holdLines`, the lines and progress of the files
    // stored are held back until Finish().
    void Open(const wxString& root, NameOfFile nameOf, std::vector<StoredFile>& stored, bool holdLines);
    // Appends the next file of the list and writes the entries whose data
    // are ready; once the archive has failed, it only counts the file.
    void Offer();
    // Appends a folder (its name as NameOfFile gives names) after the
    // files offered so far; its entry is written in that place.
    void OfferFolder(const std::string& name, const platform::FileStamp& stamp);
    // No more files follow: gives the lines held back, writes the remaining
    // entries. False, with the reason, when the archive failed.
    bool Finish(wxString* why);

    // Ends the archive (central directory); false when it failed.
    bool Close(wxString* why);

private:
    // What became of a file whose entry failed the archive, and why.
    struct Failure {
        bool failed = false;
        size_t file = 0;
        bool begun = false;       // its line was given (the entry was begun)
        bool unreadable = false;  // it failed to be read
        wxString why;
    };

    // A folder to store, in its place among the files.
    struct FolderEntry {
        std::string name;  // as the entry names it, ending with '/'
        platform::FileStamp stamp;
        size_t beforeFile = 0;  // the file it precedes (the count of files when it is last)
    };

    void Begin(NameOfFile names, PathOfFile paths, StampOfFile stamps, std::vector<StoredFile>& stored,
               bool holdLines, std::unique_ptr<ParallelDeflate> files);
    // Writes the entries of the folders that precede the file at `file`;
    // false when the archive failed.
    bool WriteFoldersBefore(size_t file);
    // Writes the entry of the file whose first piece is `piece`.
    void Store(DeflatedPiece piece);
    // Takes the next file's pieces: false when none is ready (and `wait`
    // is not set) or none is in flight.
    bool StoreNext(bool wait);
    // Stores the files whose data are ready, without waiting.
    void StoreReady();
    bool WriteEntry(DeflatedPiece& piece, StoredFile& stored);
    void Fail(size_t file, bool begun, bool unreadable, const wxString& why);
    // The lines and progress of one file stored, or not stored.
    void Announce(size_t file);
    void AnnounceFailure();
    bool Writing() const { return zip.IsOpen() && output.Error() == 0; }
    wxString WriteError() const;

    const Job& job;
    ArchiveFileStream& output;
    ZipContainer zip;
    int level;
    int total = 0;
    int done = 0;
    EntryStyle style;
    wxString archiveName;

    // The list being written.
    std::unique_ptr<ParallelDeflate> deflate;
    std::string rootNative;
    NameOfFile nameOf;
    PathOfFile pathOf;
    StampOfFile stampOf;
    std::vector<StoredFile>* storedFiles = nullptr;
    size_t offered = 0;
    std::deque<FolderEntry> folders;
    bool holding = false;
    Failure failure;
};

bool ArchiveWriter::Add(const std::vector<ArchiveItem>& items, std::vector<StoredFile>& stored, wxString* why,
                        const std::vector<BackupEngine::FolderEntryToStore>& folderEntries)
{
    std::vector<std::string> paths;
    paths.reserve(items.size());
    for (const ArchiveItem& item : items) {
        const wxScopedCharBuffer native = item.path.fn_str();
        paths.emplace_back(native ? native.data() : "");
    }
    Begin([&items](size_t file) { return platform::BytesOfName(items[file].relative); },
          [&items](size_t file) { return items[file].path; },
          [&items](size_t file) { return items[file].stamp ? &*items[file].stamp : nullptr; }, stored, false,
          std::make_unique<ParallelDeflate>(std::move(paths), level));
    for (const BackupEngine::FolderEntryToStore& folder : folderEntries)
        OfferFolder(folder.name, folder.stamp);
    offered = items.size();
    return Finish(why);
}

void ArchiveWriter::Open(const wxString& root, NameOfFile names, std::vector<StoredFile>& stored, bool holdLines)
{
    const wxScopedCharBuffer native = root.fn_str();
    rootNative = native ? native.data() : "";
    PathOfFile paths = [root, names](size_t file) { return root + platform::NameOfBytes(names(file)); };
    Begin(std::move(names), std::move(paths), nullptr, stored, holdLines, std::make_unique<ParallelDeflate>(level));
}

void ArchiveWriter::Begin(NameOfFile names, PathOfFile paths, StampOfFile stamps, std::vector<StoredFile>& stored,
                          bool holdLines, std::unique_ptr<ParallelDeflate> files)
{
    nameOf = std::move(names);
    pathOf = std::move(paths);
    stampOf = std::move(stamps);
    storedFiles = &stored;
    stored.clear();
    offered = 0;
    folders.clear();
    holding = holdLines;
    failure = Failure();
    deflate = std::move(files);
}

void ArchiveWriter::Offer()
{
    const size_t file = offered++;
    if (failure.failed)
        return;
    // The hand-off stays small: entries are written before more is added.
    while (deflate->Saturated() && StoreNext(true)) {
    }
    // A failure met while taking pieces: nothing more is read.
    if (failure.failed)
        return;
    deflate->Add(rootNative + nameOf(file));
    StoreReady();
}

void ArchiveWriter::OfferFolder(const std::string& name, const platform::FileStamp& stamp)
{
    if (!failure.failed)
        folders.push_back({ZipEntryName(name) + '/', stamp, offered});
}

bool ArchiveWriter::WriteFoldersBefore(size_t file)
{
    for (; !folders.empty() && folders.front().beforeFile <= file; folders.pop_front()) {
        const FolderEntry& folder = folders.front();
        if (!zip.BeginEntry(folder.name, folder.stamp, level, true, true) || !Writing() || !zip.EndEntry(0, 0) ||
            !Writing()) {
            Fail(file, false, false, WriteError());
            return false;
        }
    }
    return true;
}

void ArchiveWriter::StoreReady()
{
    while (StoreNext(false)) {
    }
}

bool ArchiveWriter::Finish(wxString* why)
{
    if (deflate)
        deflate->Close();
    if (holding) {
        // The files still being read and compressed are stored as the lines
        // are given, so that the reading goes on meanwhile; their lines wait
        // their turn in this loop.
        for (size_t file = 0; file < storedFiles->size(); ++file) {
            boost::this_thread::interruption_point();
            Announce(file);
            if (file % kAnnouncedBetweenStores == 0)
                StoreReady();
        }
        holding = false;
    }
    while (!failure.failed && storedFiles->size() < offered) {
        boost::this_thread::interruption_point();
        StoreNext(true);
    }
    if (!failure.failed)
        WriteFoldersBefore(offered);
    deflate.reset();
    if (!failure.failed)
        return true;
    AnnounceFailure();
    SetWhy(why, failure.why);
    return false;
}

bool ArchiveWriter::StoreNext(bool wait)
{
    if (failure.failed || storedFiles->size() >= offered)
        return false;
    DeflatedPiece piece;
    if (wait)
        piece = deflate->Next();
    else if (!deflate->TryNext(piece))
        return false;
    Store(std::move(piece));
    return !failure.failed;
}

void ArchiveWriter::Store(DeflatedPiece piece)
{
    const size_t file = storedFiles->size();
    if (!WriteFoldersBefore(file))
        return;
    StoredFile stored;
    if (piece.kind == DeflatedPiece::Kind::Unopened) {
        if (style.everyFileRequired) {
            Fail(file, false, true, wxString::Format("\"%s\" could not be read", pathOf(file)));
            return;
        }
    } else if (!WriteEntry(piece, stored)) {
        return;
    }
    storedFiles->push_back(stored);
    if (!holding)
        Announce(file);
}

bool ArchiveWriter::WriteEntry(DeflatedPiece& piece, StoredFile& stored)
{
    const size_t file = storedFiles->size();
    const std::string name = ZipEntryName(nameOf(file));
    // A file of one piece is known whole before its entry begins. The
    // entry records the mode and time of the file as it was opened, unless
    // the list gives others.
    const platform::FileStamp* given = stampOf ? stampOf(file) : nullptr;
    if (!zip.BeginEntry(name, given ? *given : piece.stamp, level, piece.stored, piece.last) || !Writing()) {
        Fail(file, true, false, WriteError());
        return false;
    }
    uint32_t crc = 0;
    uint64_t size = 0;
    for (;;) {
        if (piece.kind != DeflatedPiece::Kind::Data) {
            Fail(file, true, true, wxString::Format("\"%s\" could not be read to its end", pathOf(file)));
            return false;
        }
        if (!zip.Write(piece.deflated) || !Writing()) {
            Fail(file, true, false, WriteError());
            return false;
        }
        deflate->Recycle(std::move(piece.deflated));
        crc = static_cast<uint32_t>(crc32_combine(crc, piece.crc, static_cast<z_off_t>(piece.size)));
        size += piece.size;
        if (piece.last)
            break;
        piece = deflate->Next();
    }
    if (!zip.EndEntry(size, crc) || !Writing()) {
        Fail(file, true, false, WriteError());
        return false;
    }
    stored.stored = true;
    stored.crc = crc;
    stored.size = static_cast<int64_t>(size);
    return true;
}

void ArchiveWriter::Fail(size_t file, bool begun, bool unreadable, const wxString& why)
{
    failure.failed = true;
    failure.file = file;
    failure.begun = begun;
    failure.unreadable = unreadable;
    failure.why = why;
    // Nothing more is read: the rest of the list is only counted.
    deflate.reset();
}

void ArchiveWriter::Announce(size_t file)
{
    const wxString name = platform::NameOfBytes(nameOf(file));
    if (!(*storedFiles)[file].stored) {
        TheLogger().Log("File could not be read: \"" + name + "\".", &job);
    } else {
        const wxString message = wxString::Format(style.text, name);
        TheLogger().SetTaskText(message, &job);
        if (style.logged)
            TheLogger().Log(message, &job);
    }
    ++done;
    TheLogger().SetProgressValue(done, &job);
    TheLogger().SetStatusText(wxString::Format("Completed: %d , Remaining: %d", done, total - done), &job);
}

void ArchiveWriter::AnnounceFailure()
{
    // A folder's entry failed, or the archive itself: nothing to name.
    if (!failure.begun && !failure.unreadable)
        return;
    const wxString name = platform::NameOfBytes(nameOf(failure.file));
    if (failure.begun) {
        const wxString message = wxString::Format(style.text, name);
        TheLogger().SetTaskText(message, &job);
        if (style.logged)
            TheLogger().Log(message, &job);
    }
    if (failure.unreadable)
        TheLogger().Log("File could not be read: \"" + name + "\".", &job);
}

bool ArchiveWriter::Close(wxString* why)
{
    if (zip.Close() && output.Error() == 0)
        return true;
    SetWhy(why, WriteError());
    return false;
}

wxString ArchiveWriter::WriteError() const
{
    return output.Error() != 0
               ? wxString::Format("cannot write the archive \"%s\": %s", archiveName, SystemError(output.Error()))
               : wxString::Format("the archive \"%s\" could not be written", archiveName);
}

// A list handed to the writer file by file while a walk makes it: the files
// below `root` that `nameOf` names.
struct Feed {
    wxString root;
    NameOfFile nameOf;
    BackupEngine::SourceWalk walk;
};

// Writes the files of `items`, or those `feed` hands over, into a new
// archive under `name`; with `finishManifest`, the manifest it gives, once
// the name is reserved, is the last entry. A walk that returns false ends
// the writing, with nothing left behind and `why` untouched.
bool WriteArchive(const std::vector<ArchiveItem>& items, const Feed* feed, ArchiveName& name, const Job& job,
                  const BackupEngine::ManifestFinisher& finishManifest, std::vector<StoredFile>& stored,
                  wxString* why, const EntryStyle& style = kFullBackupEntries,
                  const std::vector<BackupEngine::FolderEntryToStore>& folderEntries = {})
{
    wxLogNull silence;
    TemporaryArchive archive(name.Path());
    if (!archive.Create(why)) {
        // The walk still gives all its lines before the failure.
        if (feed)
            feed->walk([] {}, [](const std::string&, const platform::FileStamp&) {});
        return false;
    }
    {
        ArchiveWriter writer(job, archive.Stream(), style, name.Path());
        const int manifestEntries = finishManifest ? 1 : 0;
        if (feed) {
            size_t found = 0;
            writer.Open(feed->root, feed->nameOf, stored, true);
            const bool walked = feed->walk(
                [&] {
                    ++found;
                    writer.Offer();
                },
                [&](const std::string& folder, const platform::FileStamp& stamp) { writer.OfferFolder(folder, stamp); });
            if (!walked)
                return false;
            writer.SetTotal(static_cast<int>(found) + manifestEntries);
            if (!writer.Finish(why))
                return false;
        } else {
            writer.SetTotal(static_cast<int>(items.size()) + manifestEntries);
            if (!writer.Add(items, stored, why, folderEntries))
                return false;
        }
        // Most of the archive reaches the disk before its name is taken, so
        // that the reservation stands alone only for a moment.
        if (!archive.Stream().FlushToDisk()) {
            SetWhy(why, wxString::Format("cannot write the archive \"%s\": %s", name.Path(),
                                         SystemError(archive.Stream().Error())));
            return false;
        }
        if (!name.Reserve(why))
            return false;
        if (finishManifest) {
            wxString manifest;
            if (!finishManifest(name.Stamp(), stored, manifest, why))
                return false;
            std::vector<StoredFile> storedManifest;
            if (!writer.Add({{manifest, AppConstants::InfoFileName, {}}}, storedManifest, why))
                return false;
            if (!storedManifest.front().stored) {
                SetWhy(why, "the backup information could not be stored");
                return false;
            }
        }
        if (!writer.Close(why))
            return false;
    }
    return archive.Commit(name, why);
}

bool WriteArchiveAt(const std::vector<ArchiveItem>& items, const wxString& zipPath, const Job& job, wxString* why,
                    const EntryStyle& style = kFullBackupEntries,
                    const std::vector<BackupEngine::FolderEntryToStore>& folderEntries = {})
{
    ArchiveName name(zipPath);
    std::vector<StoredFile> stored;
    return WriteArchive(items, nullptr, name, job, BackupEngine::ManifestFinisher(), stored, why, style,
                        folderEntries);
}

std::vector<ArchiveItem> ItemsBelow(const wxString& root, const wxArrayString& files)
{
    std::vector<ArchiveItem> items;
    items.reserve(files.size());
    for (const wxString& path : files)
        items.push_back({path, RelativePath(root, path), {}});
    return items;
}

bool WriteSeriesArchive(const std::vector<ArchiveItem>& items, const Feed* feed,
                        const BackupEngine::ArchiveSeries& series, const Job& job,
                        const BackupEngine::ManifestFinisher& finishManifest,
                        BackupEngine::CommittedArchive& committed, wxString* why)
{
    ArchiveName name(series);
    std::vector<StoredFile> stored;
    if (!WriteArchive(items, feed, name, job, finishManifest, stored, why))
        return false;
    committed.path = name.Path();
    committed.stamp = name.Stamp();
    return true;
}

}  // namespace

bool BackupEngine::WriteFullBackupZip(const wxString& root, const wxArrayString& files, const wxString& zipPath,
                                      const Job& job, wxString* why)
{
    return WriteArchiveAt(ItemsBelow(root, files), zipPath, job, why);
}

bool BackupEngine::WriteFullBackupZipWithInfoFolder(const wxString& root, const wxArrayString& files,
                                                    const wxString& zipPath, const Job& job,
                                                    const wxString& infoFolder, wxString* why)
{
    const wxString folder = WithTrailingBackslash(infoFolder);
    std::vector<ArchiveItem> infoItems;
    ListFolderFiles(folder, folder, infoItems);
    std::vector<ArchiveItem> items = ItemsBelow(root, files);
    items.insert(items.end(), infoItems.begin(), infoItems.end());
    return WriteArchiveAt(items, zipPath, job, why);
}

bool BackupEngine::WriteFullBackupArchive(const wxString& root, const wxArrayString& files,
                                          const ArchiveSeries& series, const Job& job,
                                          const ManifestFinisher& finishManifest, CommittedArchive& committed,
                                          wxString* why)
{
    return WriteSeriesArchive(ItemsBelow(root, files), nullptr, series, job, finishManifest, committed, why);
}

bool BackupEngine::WriteFullBackupArchive(const wxString& root, const PathList& names, const SourceWalk& walk,
                                          const ArchiveSeries& series, const Job& job,
                                          const ManifestFinisher& finishManifest, CommittedArchive& committed,
                                          wxString* why)
{
    const Feed feed{WithTrailingBackslash(root), [&names](size_t file) { return std::string(names[file]); }, walk};
    return WriteSeriesArchive({}, &feed, series, job, finishManifest, committed, why);
}

bool BackupEngine::WriteChangesZip(const wxString& workFolder, const wxString& zipPath, const Job& job,
                                   wxString* why, const std::vector<FolderEntryToStore>& folders,
                                   const EntryStamps& fileStamps)
{
    const wxString folder = WithTrailingBackslash(workFolder);
    std::vector<ArchiveItem> items;
    ListFolderFiles(folder, folder, items);
    for (ArchiveItem& item : items) {
        const auto given = fileStamps.find(platform::BytesOfName(item.relative));
        if (given != fileStamps.end())
            item.stamp = given->second;
    }
    TheLogger().Log("Saving backup.", &job);
    return WriteArchiveAt(items, zipPath, job, why, kChangesEntries, folders);
}
