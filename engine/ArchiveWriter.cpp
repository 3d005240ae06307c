// The archive writers of full backups: a list of files into a new standard
// zip archive (zip64 entries, names in UTF-8 with '/' between their parts),
// compressed at the job's level.
//
// The archive is written under a temporary name beside its final one (not
// ending in ".zip", so no reader takes it for a backup) and renamed only
// once complete and flushed to disk; an existing archive is never replaced.
// Whatever goes wrong, a cancel included, the temporary file is removed.

#include "engine/BackupEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>
#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/zipstrm.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "jobs/Job.h"
#include "platform/FileEntries.h"

namespace {

// Files are read and handed to the compressor in pieces of this size.
constexpr size_t kCopyChunk = 1 << 20;
constexpr int kDefaultCompressionLevel = 5;
constexpr int kStoredFileMode = 0644;

// Every text and progress step of the archive writer goes to the job's log
// window through the Logger.
Logger& Report()
{
    return *Manager::Instance()->GetLogger();
}

struct ArchiveItem {
    wxString path;      // the file to store
    wxString relative;  // its name in the archive, native separators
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
            items.push_back({path, RelativePath(base, path)});
    }
}

// A source file opened for reading; never blocks on a FIFO put in the
// place of a file.
class SourceFile {
public:
    explicit SourceFile(const wxString& path)
    {
        const wxScopedCharBuffer native = path.fn_str();
        if (!native)
            return;
        fd = ::open(native, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat info {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)))
            Close();
        if (fd >= 0)
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~SourceFile() { Close(); }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    bool IsOpen() const { return fd >= 0; }

    // The number of bytes read, 0 at the end, -1 on a read error.
    ssize_t Read(char* buffer, size_t size)
    {
        for (;;) {
            const ssize_t got = ::read(fd, buffer, size);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

private:
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int fd = -1;
};

// For a file system whose rename cannot refuse to replace: a new hard link
// never replaces anything; without links, look first. 0 or an errno value.
int MoveByLinkOrAfterCheck(const char* source, const char* target)
{
    if (::link(source, target) == 0) {
        ::unlink(source);
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat existing {};
    if (::lstat(target, &existing) == 0)
        return EEXIST;
    return ::rename(source, target) == 0 ? 0 : errno;
}

// Puts `from` at `to` unless something already exists there.
bool RenameWithoutReplacing(const wxString& from, const wxString& to, wxString* why)
{
    const wxScopedCharBuffer source = from.fn_str();
    const wxScopedCharBuffer target = to.fn_str();
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS)
        error = MoveByLinkOrAfterCheck(source, target);
    if (error == 0)
        return true;
    SetWhy(why, error == EEXIST ? wxString::Format("\"%s\" exists already", to)
                                : wxString::Format("cannot name the archive \"%s\": %s", to, SystemError(error)));
    return false;
}

// The archive file as the zip library writes it: buffered writes and seeks
// over a file descriptor. A write error is remembered, not passed on: the
// zip library cannot recover from a failing stream (it crashes when it
// closes after one), so it goes on writing into a sink that drops the
// bytes, and the writer checks Error() and gives up.
class ArchiveFileStream : public wxOutputStream {
public:
    explicit ArchiveFileStream(int fd) : fd(fd) { pending.reserve(kCopyChunk); }

    bool IsSeekable() const override { return true; }
    // The first write error (an errno value), 0 while there is none.
    int Error() const { return error; }
    // Writes what is buffered and flushes the file to disk; false on error.
    bool Finish()
    {
        Flush();
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        return error == 0;
    }

protected:
    size_t OnSysWrite(const void* data, size_t size) override
    {
        if (error == 0)
            pending.append(static_cast<const char*>(data), size);
        position += static_cast<wxFileOffset>(size);
        end = std::max(end, position);
        if (pending.size() >= kCopyChunk)
            Flush();
        return size;
    }

    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override
    {
        Flush();
        const wxFileOffset base = mode == wxFromCurrent ? position : mode == wxFromEnd ? end : 0;
        position = base + offset;
        pendingOffset = position;
        return position;
    }

    wxFileOffset OnSysTell() const override { return position; }

private:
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

// The archive file under its temporary name; removed when the object goes
// unless it was committed to its final name.
class TemporaryArchive {
public:
    explicit TemporaryArchive(const wxString& zipPath) : finalPath(zipPath) {}
    ~TemporaryArchive()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.fn_str());
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    bool Create(wxString* why);
    ArchiveFileStream& Stream() { return *stream; }
    // Flushes the file to disk, closes it and gives it its final name.
    bool Commit(wxString* why);

private:
    wxString finalPath;
    wxString path;
    int fd = -1;
    std::unique_ptr<ArchiveFileStream> stream;
};

bool TemporaryArchive::Create(wxString* why)
{
    std::string pattern = std::string(finalPath.fn_str()) + ".partial-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        SetWhy(why, wxString::Format("cannot create the archive \"%s\": %s", finalPath, SystemError(errno)));
        return false;
    }
    path = wxString(pattern.c_str(), *wxConvFileName);
    stream = std::make_unique<ArchiveFileStream>(fd);
    return true;
}

bool TemporaryArchive::Commit(wxString* why)
{
    if (!stream->Finish()) {
        SetWhy(why, "cannot write the archive: " + SystemError(stream->Error()));
        return false;
    }
    const int closing = ::close(fd);
    fd = -1;
    if (closing != 0) {
        SetWhy(why, "cannot write the archive: " + SystemError(errno));
        return false;
    }
    if (!RenameWithoutReplacing(path, finalPath, why))
        return false;
    path.clear();
    return true;
}

// Writes the archive's entries and closes it; the temporary file is left
// for the caller to commit or drop.
class ArchiveWriter {
public:
    // `entryText` (with the entry's name) is shown for each file, and
    // logged too with `logEntries`.
    ArchiveWriter(const Job& job, ArchiveFileStream& output, const wxString& entryText, bool logEntries)
        : job(job), output(output), zip(output, CompressionLevelOf(job)), buffer(kCopyChunk),
          entryText(entryText), logEntries(logEntries)
    {
        zip.SetFormat(wxZIP_FORMAT_ZIP64);
    }

    bool WriteAll(const std::vector<ArchiveItem>& items, wxString* why);

private:
    // False when the archive failed; a file that cannot be opened is left
    // out and the writing goes on.
    bool AddFile(const ArchiveItem& item, wxString* why);
    bool CopyContent(SourceFile& source, const ArchiveItem& item, wxString* why);
    bool Writing() const { return zip.IsOk() && output.Error() == 0; }
    bool WriteFailed(wxString* why);

    const Job& job;
    ArchiveFileStream& output;
    wxZipOutputStream zip;
    std::vector<char> buffer;
    wxString entryText;
    bool logEntries;
};

bool ArchiveWriter::WriteAll(const std::vector<ArchiveItem>& items, wxString* why)
{
    const int total = static_cast<int>(items.size());
    Report().SetProgressRange(total, &job);
    for (int n = 1; n <= total; ++n) {
        boost::this_thread::interruption_point();
        if (!AddFile(items[n - 1], why))
            return false;
        Report().SetProgressValue(n, &job);
        Report().SetStatusText(wxString::Format("Completed: %d , Remaining: %d", n, total - n), &job);
    }
    // A closed stream no longer reports itself as ok.
    return (zip.Close() && output.Error() == 0) || WriteFailed(why);
}

bool ArchiveWriter::AddFile(const ArchiveItem& item, wxString* why)
{
    SourceFile source(item.path);
    if (!source.IsOpen()) {
        Report().Log(wxString::Format("File could not be read: \"%s\".", item.relative), &job);
        return true;
    }
    const wxString message = wxString::Format(entryText, item.relative);
    Report().SetTaskText(message, &job);
    if (logEntries)
        Report().Log(message, &job);

    wxString name = item.relative;
    name.Replace(wxString(kPathSeparator), "/");
    auto entry = std::make_unique<wxZipEntry>(wxString(), wxDateTime::Now());
    entry->SetName(name, wxPATH_UNIX);
    // Made on a Unix system: readers then take the names flagged as UTF-8
    // as they are, instead of converting them from a DOS code page.
    entry->SetSystemMadeBy(wxZIP_SYSTEM_UNIX);
    entry->SetMode(kStoredFileMode);
    if (!zip.PutNextEntry(entry.release()) || !Writing())
        return WriteFailed(why);
    if (!CopyContent(source, item, why))
        return false;
    return (zip.CloseEntry() && Writing()) || WriteFailed(why);
}

bool ArchiveWriter::CopyContent(SourceFile& source, const ArchiveItem& item, wxString* why)
{
    for (;;) {
        const ssize_t got = source.Read(buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            Report().Log(wxString::Format("File could not be read: \"%s\".", item.relative), &job);
            SetWhy(why, wxString::Format("\"%s\" could not be read to its end", item.path));
            return false;
        }
        zip.Write(buffer.data(), static_cast<size_t>(got));
        if (!Writing() || zip.LastWrite() != static_cast<size_t>(got))
            return WriteFailed(why);
    }
}

bool ArchiveWriter::WriteFailed(wxString* why)
{
    SetWhy(why, output.Error() != 0 ? "cannot write the archive: " + SystemError(output.Error())
                                    : wxString("the archive could not be written"));
    return false;
}

const char* const kFullBackupEntryText = "Adding file to full backup: \"%s\".";

bool WriteArchive(const std::vector<ArchiveItem>& items, const wxString& zipPath, const Job& job, wxString* why,
                  const wxString& entryText = kFullBackupEntryText, bool logEntries = true)
{
    wxLogNull silence;
    TemporaryArchive archive(zipPath);
    if (!archive.Create(why))
        return false;
    {
        ArchiveWriter writer(job, archive.Stream(), entryText, logEntries);
        if (!writer.WriteAll(items, why))
            return false;
    }
    return archive.Commit(why);
}

std::vector<ArchiveItem> ItemsBelow(const wxString& root, const wxArrayString& files)
{
    std::vector<ArchiveItem> items;
    items.reserve(files.size());
    for (const wxString& path : files)
        items.push_back({path, RelativePath(root, path)});
    return items;
}

}  // namespace

bool BackupEngine::WriteFullBackupZip(const wxString& root, const wxArrayString& files, const wxString& zipPath,
                                      const Job& job, wxString* why)
{
    return WriteArchive(ItemsBelow(root, files), zipPath, job, why);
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
    return WriteArchive(items, zipPath, job, why);
}

bool BackupEngine::WriteChangesZip(const wxString& workFolder, const wxString& zipPath, const Job& job,
                                   wxString* why)
{
    const wxString folder = WithTrailingBackslash(workFolder);
    std::vector<ArchiveItem> items;
    ListFolderFiles(folder, folder, items);
    Report().Log("Saving backup.", &job);
    return WriteArchive(items, zipPath, job, why, "Adding file to backup: \"%s\".", false);
}
