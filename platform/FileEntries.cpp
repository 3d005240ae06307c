/*
 * Sorts entries by their kind, as the walk rule in FileEntries.h sets it, using lstat first and
 * stat only through a link, and tells files and folders apart by device and inode rather than by
 * path. ListFolder turns each listed name into text with NameOfBytes, so that passing that text
 * back to ClassifyEntry reaches the same bytes.
 */
#include "platform/FileEntries.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/ExactFileNames.h"
#include "platform/NativePath.h"

namespace platform {

namespace {

wxString KindOfSpecial(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Two paths to the same file, such as a link and its target, give equal identities.
EntryIdentity IdentityOf(const struct stat& info)
{
    return EntryIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The identity of what `path` names, links followed, when it is of `kind`
// (S_IFDIR, S_IFREG).
bool IdentifyOfKind(const wxString& path, mode_t kind, EntryIdentity& identity)
{
    const std::string native = NativePath(path);
    struct stat info {};
    // stat follows links, so here a link to a folder counts as a folder, unlike in ClassifyEntry;
    // masking with S_IFMT makes S_IFREG match regular files only.
    if (native.empty() || ::stat(native.c_str(), &info) != 0 || (info.st_mode & S_IFMT) != kind)
        return false;
    identity = IdentityOf(info);
    return true;
}

}  // namespace

EntryInfo ClassifyEntry(const wxString& path)
{
    EntryInfo info;
    const wxScopedCharBuffer native = path.fn_str();
    struct stat own {};
    if (!native || ::lstat(native, &own) != 0) {
        // One gone since its folder was listed is simply not there.
        const bool gone = native && errno == ENOENT;
        info.kind = gone ? EntryKind::Skipped : EntryKind::Unexamined;
        info.skipReason = gone ? "it is gone" : "cannot be examined";
        return info;
    }
    // This test uses the lstat result, so a link to a folder never takes this branch.
    if (S_ISDIR(own.st_mode)) {
        info.kind = EntryKind::Folder;
        info.identity = IdentityOf(own);
        return info;
    }
    // A plain file keeps its own stat; only a link is replaced by its target's.
    struct stat target = own;
    if (S_ISLNK(own.st_mode)) {
        // This fails for a dangling link; kind stays at its default, Skipped.
        if (::stat(native, &target) != 0) {
            info.skipReason = "a link to nothing";
            return info;
        }
        if (S_ISDIR(target.st_mode)) {
            info.skipReason = "a link to a folder";
            return info;
        }
    }
    if (!S_ISREG(target.st_mode)) {
        info.skipReason = KindOfSpecial(target.st_mode);
        return info;
    }
    info.kind = EntryKind::File;
    info.size = static_cast<uint64_t>(target.st_size);
    info.identity = IdentityOf(target);
    return info;
}

bool IdentifyFolder(const wxString& path, EntryIdentity& identity)
{
    return IdentifyOfKind(path, S_IFDIR, identity);
}

bool IdentifyFile(const wxString& path, EntryIdentity& identity)
{
    return IdentifyOfKind(path, S_IFREG, identity);
}

FolderListing ListFolder(const wxString& folder)
{
    FolderListing listing;
    const wxScopedCharBuffer native = folder.fn_str();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(native ? ::opendir(native) : nullptr, ::closedir);
    if (!dir) {
        // EILSEQ stands for a name that could not be converted, since opendir was never called.
        listing.error = native ? errno : EILSEQ;
        return listing;
    }
    listing.opened = true;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        listing.names.push_back(NameOfBytes(entry->d_name));
    }
    return listing;
}

}  // namespace platform
