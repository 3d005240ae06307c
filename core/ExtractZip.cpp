#include "core/ExtractZip.h"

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

bool WriteZipEntryTo(wxZipInputStream& zip, const wxString& target)
{
    if (!CreateParentFolders(target))
        return false;
    RemoveLinkAt(target);
    bool complete = false;
    {
        wxFileOutputStream out(target);
        if (!out.IsOk())
            return false;
        std::vector<char> buffer(196608);
        for (;;) {
            zip.Read(buffer.data(), buffer.size());
            const size_t got = zip.LastRead();
            if (got > 0 && !out.WriteAll(buffer.data(), got))
                break;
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
            ok = WriteZipEntryTo(zip, target) && ok;
    }
    return ok && zip.GetLastError() == wxSTREAM_EOF;
}
