#include "platform/RestoredFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "platform/ConfinedFiles.h"

namespace platform {

namespace {

size_t Depth(const wxString& relative)
{
    return relative.empty() ? 0 : static_cast<size_t>(std::count(relative.begin(), relative.end(), wxFILE_SEP_PATH)) + 1;
}

}  // namespace

void RestoredFolders::Made(const std::vector<wxString>& parts, size_t from)
{
    if (from >= parts.size())
        return;
    wxString relative;
    for (size_t i = 0; i < from; ++i)
        relative += parts[i] + wxFILE_SEP_PATH;
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = from; i < parts.size(); ++i) {
        relative += parts[i];
        folders[relative].made = true;
        relative += wxFILE_SEP_PATH;
    }
}

void RestoredFolders::Record(const wxString& relative, const FileStamp& stamp)
{
    wxString key;
    for (const wxString& part : PathParts(relative))
        key += (key.empty() ? wxString() : wxString(wxFILE_SEP_PATH)) + part;
    if (key.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    Folder& folder = folders[key];
    folder.recorded = true;
    folder.stamp = stamp;
}

void RestoredFolders::OpenRecordedToOwner()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Sorted by path: a folder comes before the folders below it, which
    // can only be reached once it is open to its owner.
    for (auto& [relative, folder] : folders) {
        ConfinedFolder opened;
        struct stat status {};
        if (!folder.recorded || folder.made ||
            ConfinedFolder::OpenExisting(root, PathParts(relative), opened) != ConfinedResult::Ok ||
            ::fstat(opened.Descriptor(), &status) != 0)
            continue;
        if ((status.st_mode & S_IRWXU) == S_IRWXU || status.st_uid != ::geteuid())
            continue;
        folder.modeBefore = status.st_mode;
        ::fchmod(opened.Descriptor(), (status.st_mode & 07777) | S_IRWXU);
    }
}

std::vector<RestoredFolders::NotStamped> RestoredFolders::Apply() const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<const std::pair<const wxString, Folder>*> order;
    order.reserve(folders.size());
    for (const auto& entry : folders)
        order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return Depth(a->first) > Depth(b->first); });
    const uint32_t defaultMode = DefaultFolderMode();
    std::vector<NotStamped> notStamped;
    for (const auto* entry : order) {
        const Folder& folder = entry->second;
        FileStamp stamp = folder.stamp;
        ConfinedFolder opened;
        int error = 0;
        if (ConfinedFolder::OpenExisting(root, PathParts(entry->first), opened, &error) != ConfinedResult::Ok)
            continue;
        bool set = true;
        if (folder.recorded) {
            if (stamp.mode == 0)
                stamp.mode = folder.made ? S_IFDIR | defaultMode : folder.modeBefore;
            set = opened.SetStamp(stamp);
        } else {
            set = ::fchmod(opened.Descriptor(), static_cast<mode_t>(defaultMode)) == 0;
        }
        if (!set)
            notStamped.push_back({entry->first, errno});
    }
    return notStamped;
}

wxString RestoredFolders::NotStampedLine(const wxString& root, const NotStamped& folder)
{
    return wxString::Format("Folder \"%s\" was restored, but its permissions and modification time could not be "
                            "set: %s.",
                            root + folder.relative, wxString::FromUTF8(std::strerror(folder.error)));
}

}  // namespace platform
