#include "core/ExtractZip.h"

#include <memory>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/FileUtil.h"
#include "core/Paths.h"
#include "platform/Folders.h"

namespace {

// Zip names use '/'; archives made elsewhere may use '\\'. Both separate.
wxString NativeEntryName(const wxString& zipName)
{
    wxString name = zipName;
    name.Replace("\\", wxString(kPathSeparator));
    name.Replace("/", wxString(kPathSeparator));
    return name;
}

bool CopyEntryData(wxZipInputStream& zip, const wxString& path)
{
    wxFileOutputStream out(path);
    if (!out.IsOk())
        return false;
    std::vector<char> buffer(196608);
    for (;;) {
        zip.Read(buffer.data(), buffer.size());
        const size_t got = zip.LastRead();
        if (got > 0 && out.WriteAll(buffer.data(), got) == false)
            return false;
        if (zip.Eof())
            break;
        if (got == 0 || !zip.IsOk())
            return false;
    }
    return out.Close();
}

}  // namespace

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
        if (!JoinInside(root, NativeEntryName(entry->GetInternalName()), target)) {
            if (refused)
                refused->push_back(entry->GetInternalName());
            continue;
        }
        if (entry->IsDir()) {
            ok = platform::MakeFolders(target, 0777) && ok;
            continue;
        }
        ok = CreateParentFolders(target) && CopyEntryData(zip, target) && ok;
    }
    return ok && zip.GetLastError() == wxSTREAM_EOF;
}
