/*
 * Lists every entry below a folder that is not itself a folder, working through descriptors rather
 * than paths. ListFilesBelow trims the folder's trailing separators and opens it. ListBelow reads
 * each folder once, opens each subfolder relative to its parent with O_NOFOLLOW, and lists it
 * before the folder's own entries. Folder status comes from d_type, or from fstatat without
 * following links where d_type is DT_UNKNOWN, so a link to a folder is listed and never entered.
 * ListBelow owns each descriptor it is given.
 */
#include "platform/TreeFiles.h"

#include <cstring>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/strconv.h>

#include "platform/NativePath.h"

namespace platform {

namespace {

struct Entry {
    std::string name;
    bool isFolder = false;
};

bool IsFolderEntry(int folderFd, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat info {};
    // A failed lookup counts as no folder, so the entry is still listed as a file.
    return ::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

using Folder = std::unique_ptr<DIR, int (*)(DIR*)>;

// The entries of the folder, "." and ".." left out.
std::vector<Entry> ReadEntries(DIR* folder)
{
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entries.push_back({name, IsFolderEntry(::dirfd(folder), *entry)});
    }
    return entries;
}

// Lists the open folder `fd` (taking it over), whose entries are shown
// below `prefix`.
void ListBelow(int fd, const wxString& prefix, std::vector<wxString>& files)
{
    // fdopendir takes over the descriptor only on success; on failure it is still open and is
    // closed here.
    const Folder folder(::fdopendir(fd), ::closedir);
    if (!folder) {
        ::close(fd);
        return;
    }
    // The entries are held in a vector because they are walked twice: subfolders first, then
    // everything else.
    const std::vector<Entry> entries = ReadEntries(folder.get());
    for (const Entry& entry : entries) {
        if (!entry.isFolder)
            continue;
        // A folder replaced by a link meanwhile is not entered.
        const int inner =
            ::openat(::dirfd(folder.get()), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A subfolder that cannot be opened, or is now a link so that O_NOFOLLOW refuses it, is
        // passed over; it is never listed itself.
        if (inner >= 0)
            ListBelow(inner, prefix + wxString(entry.name.c_str(), *wxConvFileName) + wxFILE_SEP_PATH, files);
    }
    for (const Entry& entry : entries) {
        if (!entry.isFolder)
            files.push_back(prefix + wxString(entry.name.c_str(), *wxConvFileName));
    }
}

}  // namespace

std::vector<wxString> ListFilesBelow(const wxString& folder)
{
    std::vector<wxString> files;
    wxString prefix = folder;
    // For example "/a/b//" becomes "/a/b", and entries then read as "/a/b/c"; a lone "/" is kept.
    while (prefix.length() > 1 && prefix.Last() == wxFILE_SEP_PATH)
        prefix.RemoveLast();
    const int fd = ::open(NativePath(prefix).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        ListBelow(fd, prefix + wxFILE_SEP_PATH, files);
    return files;
}

}  // namespace platform
