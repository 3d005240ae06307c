#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileLocks.h"
#include "platform/NativePath.h"
#include "platform/WriteAll.h"

namespace platform {

namespace {

struct WatchSlot {
    std::mutex mutex;
    std::shared_ptr<const DiskSyncWatch::Seen> seen;
};

WatchSlot& TheWatch()
{
    static WatchSlot slot;
    return slot;
}

void TellWatch(const wxString& path, bool folder)
{
    std::shared_ptr<const DiskSyncWatch::Seen> seen;
    {
        std::lock_guard<std::mutex> lock(TheWatch().mutex);
        seen = TheWatch().seen;
    }
    if (seen)
        (*seen)(path, folder);
}

// The folder of `path` without a trailing separator, "." for a bare name.
wxString FolderOf(const wxString& path)
{
    const size_t slash = path.rfind('/');
    if (slash == wxString::npos)
        return ".";
    return slash == 0 ? wxString("/") : path.Left(slash);
}

// The new files of WriteFileAtomically: the file's name, ".new-" and the
// six letters or digits that mkstemp puts in place of its pattern's Xs.
constexpr char kNewFileMark[] = ".new-";
constexpr char kNewFilePattern[] = ".new-XXXXXX";
constexpr size_t kNewFileLetters = 6;

bool IsLetterOrDigit(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The name of the data file whose write left the new file `name`: `name`
// without ".new-" and the six letters or digits at its end; empty when
// `name` is no such new file.
wxString DataFileOfNewFile(const wxString& name)
{
    const size_t markLength = std::char_traits<char>::length(kNewFileMark);
    if (name.length() <= markLength + kNewFileLetters)
        return wxString();
    const size_t mark = name.length() - kNewFileLetters - markLength;
    if (name.compare(mark, markLength, kNewFileMark) != 0)
        return wxString();
    for (size_t i = mark + markLength; i < name.length(); ++i) {
        if (!IsLetterOrDigit(name[i]))
            return wxString();
    }
    return name.Left(mark);
}

// Makes the new file beside `target`, held locked against the removal of
// new files left (RemoveNewFilesLeftIn); its path goes to `temporary`. -1,
// with errno set, when none could be made.
int CreateNewFileBeside(const std::string& target, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + kNewFilePattern;
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Another write's removal may take the new file in the moment
        // before it is locked; then it is its to remove.
        if (TryLockExclusive(fd) && IsStillAt(fd, wxString(temporary.c_str(), *wxConvFileName)))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::vector<wxString> RemoveNewFilesLeftIn(const wxString& folder,
                                           const std::function<bool(const wxString& fileName)>& isDataFile)
{
    return RemoveUnlockedEntries(folder, LeftoverKind::File, [&isDataFile](const wxString& name) {
        const wxString dataFile = DataFileOfNewFile(name);
        return !dataFile.empty() && isDataFile(dataFile);
    });
}

void RemoveNewFilesLeftBeside(const wxString& path)
{
    const wxString fileName = path.AfterLast('/');
    if (!fileName.empty())
        RemoveNewFilesLeftIn(FolderOf(path), [&fileName](const wxString& name) { return name == fileName; });
}

bool WriteFileAtomically(const wxString& path, const std::string& bytes, wxString* why)
{
    auto fail = [why](const wxString& reason) {
        if (why)
            *why = reason + ": " + wxString(std::strerror(errno));
        return false;
    };
    const std::string target(path.fn_str());
    if (target.empty())
        return fail("no file name");

    RemoveNewFilesLeftBeside(path);
    std::string temporary;
    const int fd = CreateNewFileBeside(target, temporary);
    if (fd < 0)
        return fail("cannot create a file beside " + path);
    ::fchmod(fd, 0600);

    const auto discard = [&](const wxString& reason) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ::close(fd);
        errno = error;
        return fail(reason);
    };
    if (!WriteAll(fd, bytes.data(), bytes.size()) || !SyncFile(fd, wxString(temporary.c_str(), *wxConvFileName)))
        return discard("cannot write " + path);
    // The file stays open, and so locked, until it has its name.
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return discard("cannot replace " + path);
    // Flushed already: closing cannot lose what was written.
    ::close(fd);
    SyncFolderOf(path);
    return true;
}

bool RenameOver(const wxString& replacement, const wxString& target)
{
    return ::rename(replacement.fn_str(), target.fn_str()) == 0;
}

bool CopyPermissions(const wxString& from, const wxString& to)
{
    struct stat info {};
    return ::stat(from.fn_str(), &info) == 0 && ::chmod(to.fn_str(), info.st_mode & 07777) == 0;
}

bool SyncFile(int fd, const wxString& path)
{
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    const int error = errno;
    TellWatch(path, false);
    errno = error;
    return result == 0;
}

void SyncFolder(const wxString& folder)
{
    const int fd = ::open(NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    TellWatch(folder, true);
}

void SyncFolderOf(const wxString& path)
{
    SyncFolder(FolderOf(path));
}

bool RenameDurably(const wxString& from, const wxString& to)
{
    if (::rename(NativePath(from).c_str(), NativePath(to).c_str()) != 0)
        return false;
    SyncFolderOf(to);
    if (FolderOf(from) != FolderOf(to))
        SyncFolderOf(from);
    return true;
}

bool RemoveFileDurably(const wxString& path)
{
    if (::unlink(NativePath(path).c_str()) != 0)
        return errno == ENOENT;
    SyncFolderOf(path);
    return true;
}

DiskSyncWatch::DiskSyncWatch(Seen seenSync) : seen(std::make_shared<const Seen>(std::move(seenSync)))
{
    std::lock_guard<std::mutex> lock(TheWatch().mutex);
    TheWatch().seen = seen;
}

DiskSyncWatch::~DiskSyncWatch()
{
    std::lock_guard<std::mutex> lock(TheWatch().mutex);
    if (TheWatch().seen == seen)
        TheWatch().seen.reset();
}

}  // namespace platform
