#include "platform/ConfinedFiles.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/arrstr.h>
#include <wx/filefn.h>

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsLinkAt(int folderFd, const std::string& name)
{
    struct stat info {};
    return ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The mode that asks ConfinedFolder::Open to create nothing.
constexpr int kNoCreation = -1;

// Opens the folder `name` inside `folderFd`, creating it when missing (and
// `mode` is not kNoCreation); `made` tells whether this call created it. On
// failure errno says why.
ConfinedResult OpenOrCreateBelow(int folderFd, const std::string& name, int mode, int& opened, bool& made)
{
    made = false;
    opened = ::openat(folderFd, name.c_str(), kFolderFlags);
    if (opened >= 0)
        return ConfinedResult::Ok;
    if (errno == ENOENT && mode != kNoCreation) {
        made = ::mkdirat(folderFd, name.c_str(), static_cast<mode_t>(mode)) == 0;
        if (made || errno == EEXIST)
            opened = ::openat(folderFd, name.c_str(), kFolderFlags);
    }
    if (opened >= 0)
        return ConfinedResult::Ok;
    const int why = errno;
    if (IsLinkAt(folderFd, name))
        return ConfinedResult::LinkOnTheWay;
    errno = why;
    return ConfinedResult::Failed;
}

// The part as the system calls take it; false unless it is exactly one
// name below a folder: not empty, "." or "..", without a separator, and
// without a NUL that would end it early.
bool NativeName(const wxString& part, std::string& native)
{
    native = NativePath(part);
    return part.find(wxUniChar(0)) == wxString::npos && !native.empty() && native != "." && native != ".." &&
           native.find('/') == std::string::npos;
}

constexpr char kPartialPrefix[] = ".qv-partial-";
constexpr size_t kPartialLetters = 12;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string TemporaryName()
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = kPartialPrefix;
    for (size_t i = 0; i < kPartialLetters; ++i)
        name += kLetters[random() % (sizeof(kLetters) - 1)];
    return name;
}

// Exactly a name that TemporaryName gives.
bool IsPartialName(const char* name)
{
    const size_t prefix = sizeof(kPartialPrefix) - 1;
    if (std::strncmp(name, kPartialPrefix, prefix) != 0 || std::strlen(name) != prefix + kPartialLetters)
        return false;
    return std::strspn(name + prefix, kLetters) == kPartialLetters;
}

// The folder `root`, reached through links: the folder the caller chose.
// A folder that may be written into but not read (a drop box) is opened
// only to reach and make what lies in it (O_PATH), and so is any where
// only the folders below it are wanted (`onlyToLookThrough`).
int OpenRoot(const wxString& root, bool onlyToLookThrough)
{
    const std::string native = NativePath(root);
    if (!onlyToLookThrough) {
        const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 || errno != EACCES)
            return fd;
    }
    return ::open(native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The folder `parts` below `root`, opened without following links below it
// and without making anything; -1 when it cannot be.
int OpenExistingBelow(const wxString& root, const std::vector<wxString>& parts)
{
    int fd = OpenRoot(root, !parts.empty());
    for (const wxString& part : parts) {
        std::string native;
        const int next = fd >= 0 && NativeName(part, native) ? ::openat(fd, native.c_str(), kFolderFlags) : -1;
        if (fd >= 0)
            ::close(fd);
        fd = next;
    }
    return fd;
}

}  // namespace

ConfinedFolder::~ConfinedFolder()
{
    Close();
}

ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept : fd(other.fd)
{
    other.fd = -1;
}

ConfinedFolder& ConfinedFolder::operator=(ConfinedFolder&& other) noexcept
{
    if (this != &other) {
        Close();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

void ConfinedFolder::Close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

ConfinedResult ConfinedFolder::OpenExisting(const wxString& root, const std::vector<wxString>& parts,
                                            ConfinedFolder& folder, int* error)
{
    return Open(root, parts, kNoCreation, folder, nullptr, error);
}

ConfinedResult ConfinedFolder::Open(const wxString& root, const std::vector<wxString>& parts, int mode,
                                    ConfinedFolder& folder, wxString* blocking, int* error, size_t* firstMade)
{
    if (firstMade)
        *firstMade = parts.size();
    folder.Close();
    folder.fd = OpenRoot(root, !parts.empty());
    if (folder.fd < 0) {
        if (error)
            *error = errno;
        if (blocking)
            *blocking = root;
        return ConfinedResult::Failed;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const wxString& part = parts[i];
        int next = -1;
        bool made = false;
        std::string native;
        const ConfinedResult result = NativeName(part, native) ? OpenOrCreateBelow(folder.fd, native, mode, next, made)
                                                               : ConfinedResult::NotAName;
        if (made && firstMade && *firstMade == parts.size())
            *firstMade = i;
        if (result != ConfinedResult::Ok) {
            if (error)
                *error = result == ConfinedResult::Failed ? errno : 0;
            folder.Close();
            if (blocking)
                *blocking = part;
            return result;
        }
        folder.Close();
        folder.fd = next;
    }
    return ConfinedResult::Ok;
}

bool ConfinedFolder::SetStamp(const FileStamp& stamp) const
{
    return fd >= 0 && ApplyStampToDescriptor(fd, stamp);
}

ConfinedNewFile::ConfinedNewFile(const ConfinedFolder& folder, const wxString& name)
    : folderFd(folder.Descriptor())
{
    if (folderFd < 0 || !NativeName(name, this->name))
        return;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporaryName = TemporaryName();
        fd = ::openat(folderFd, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        Failed();
        temporaryName.clear();  // nothing of ours to remove
    } else {
        data = SparseWriter(fd);
    }
}

ConfinedNewFile::~ConfinedNewFile()
{
    if (fd >= 0)
        ::close(fd);
    if (!temporaryName.empty())
        ::unlinkat(folderFd, temporaryName.c_str(), 0);
}

bool ConfinedNewFile::Failed()
{
    if (error == 0)
        error = errno != 0 ? errno : EIO;
    return false;
}

bool ConfinedNewFile::Write(const char* bytes, size_t size)
{
    return fd >= 0 && (data.Write(bytes, size) || Failed());
}

bool ConfinedNewFile::WriteZeros(uint64_t size)
{
    return fd >= 0 && (data.WriteZeros(size) || Failed());
}

bool ConfinedNewFile::Place(uint64_t offset, const char* bytes, size_t size)
{
    return fd >= 0 && (data.Place(offset, bytes, size) || Failed());
}

bool ConfinedNewFile::PlaceZeros(uint64_t offset, uint64_t size)
{
    return fd >= 0 && (data.PlaceZeros(offset, size) || Failed());
}

bool ConfinedNewFile::FinishData()
{
    return data.Finish() || Failed();
}

bool ConfinedNewFile::SetStamp(const FileStamp& stamp)
{
    // Writing the held-back data later would change the time again.
    return fd >= 0 && FinishData() && (ApplyStampToDescriptor(fd, stamp) || Failed());
}

bool ConfinedNewFile::Commit()
{
    if (fd < 0)
        return false;
    const bool finished = FinishData();
    const bool closed = (::close(fd) == 0 || Failed()) && finished;
    fd = -1;
    if (!closed || ::renameat(folderFd, temporaryName.c_str(), folderFd, name.c_str()) != 0)
        return Failed();
    temporaryName.clear();
    return true;
}

void RemovePartialFiles(const wxString& root, const std::vector<wxString>& parts)
{
    const int fd = OpenExistingBelow(root, parts);
    if (fd < 0)
        return;
    // The listing takes a descriptor of its own; `fd` stays for the removals.
    const int listed = ::dup(fd);
    DIR* folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder && listed >= 0)
        ::close(listed);
    while (folder) {
        const dirent* entry = ::readdir(folder);
        if (!entry)
            break;
        struct stat info {};
        if (IsPartialName(entry->d_name) && ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    if (folder)
        ::closedir(folder);
    ::close(fd);
}

std::vector<wxString> PathParts(const wxString& relative)
{
    std::vector<wxString> parts;
    for (const wxString& part : wxSplit(relative, wxFILE_SEP_PATH, '\0')) {
        if (!part.empty() && part != ".")
            parts.push_back(part);
    }
    return parts;
}

}  // namespace platform
