#include "core/ExtractZip.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/FileUtil.h"
#include "core/Paths.h"
#include "platform/Folders.h"

namespace {

void RemoveLinkAt(const wxString& path)
{
    struct stat info {};
    const wxScopedCharBuffer native = path.fn_str();
    if (::lstat(native, &info) == 0 && S_ISLNK(info.st_mode))
        ::unlink(native);
}

}  // namespace

wxString NativeEntryName(const wxZipEntry& entry)
{
    wxString name = entry.GetInternalName();
    name.Replace("\\", wxString(kPathSeparator));
    name.Replace("/", wxString(kPathSeparator));
    return name;
}

bool ZipEntryTarget(const wxString& root, const wxZipEntry& entry, wxString& target)
{
    return JoinInside(root, NativeEntryName(entry), target);
}

bool WriteZipEntryTo(wxZipInputStream& zip, const wxZipEntry& entry, const wxString& target)
{
    if (!CreateParentFolders(target))
        return false;
    RemoveLinkAt(target);
    bool complete = false;
    {
        wxFileOutputStream out(target);
        if (!out.IsOk())
            return false;
        // One buffer per thread; and each read asks for no more than the
        // entry still holds (the zip reader clears all it is asked to fill),
        // then one byte more to reach the entry's end and its CRC check.
        thread_local std::vector<char> buffer(196608);
        wxFileOffset remaining = entry.GetSize();
        for (;;) {
            const size_t want =
                remaining > 0 ? static_cast<size_t>(std::min<wxFileOffset>(remaining, buffer.size()))
                              : (remaining == 0 ? 1 : buffer.size());
            zip.Read(buffer.data(), want);
            const size_t got = zip.LastRead();
            if (got > 0 && !out.WriteAll(buffer.data(), got))
                break;
            if (remaining > 0)
                remaining -= std::min<wxFileOffset>(remaining, static_cast<wxFileOffset>(got));
            if (zip.Eof()) {
                complete = zip.GetLastError() == wxSTREAM_EOF;
                break;
            }
            if (got == 0 || !zip.IsOk())
                break;
        }
        complete = out.Close() && complete;
    }
    if (!complete)
        wxRemoveFile(target);
    return complete;
}

bool ExtractZip(const wxString& zipPath, const wxString& destination, std::vector<wxString>* refused)
{
    wxLogNull silence;
    const wxString root = WithTrailingBackslash(destination);
    if (!platform::MakeFolders(root, 0777))
        return false;

    wxFFileInputStream file(zipPath);
    if (!file.IsOk())
        return false;
    wxZipInputStream zip(file, wxConvUTF8);

    bool ok = true;
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) {
        boost::this_thread::interruption_point();
        wxString target;
        if (!ZipEntryTarget(root, *entry, target)) {
            if (refused)
                refused->push_back(entry->GetInternalName());
            continue;
        }
        if (entry->IsDir())
            ok = platform::MakeFolders(target, 0777) && ok;
        else
            ok = WriteZipEntryTo(zip, *entry, target) && ok;
    }
    return ok && zip.GetLastError() == wxSTREAM_EOF;
}
