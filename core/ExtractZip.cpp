#include "core/ExtractZip.h"

#include <algorithm>

#include <boost/thread/thread.hpp>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/Paths.h"
#include "platform/ConfinedFiles.h"
#include "platform/Folders.h"

namespace {

constexpr int kFolderMode = 0777;

ZipEntryOutcome FolderOutcome(platform::ConfinedResult result)
{
    switch (result) {
    case platform::ConfinedResult::Ok:
        return ZipEntryOutcome::Written;
    case platform::ConfinedResult::LinkOnTheWay:
        return ZipEntryOutcome::ThroughLink;
    case platform::ConfinedResult::Failed:
        break;
    }
    return ZipEntryOutcome::NotWritten;
}

}  // namespace

ZipArchive::ZipArchive(const wxString& path) : path(path)
{
    wxLogNull silence;
    wxFFileInputStream directoryFile(path);
    if (!directoryFile.IsOk())
        return;
    // On a seekable file the zip reader takes the entries from the central
    // directory, so a damaged entry's data do not hide the entries after it.
    wxZipInputStream directory(directoryFile, wxConvUTF8);
    while (wxZipEntry* entry = directory.GetNextEntry())
        entries.emplace_back(entry);
    directoryRead = directory.GetLastError() == wxSTREAM_EOF;
    TakeNames();
}

void ZipArchive::TakeNames()
{
    if (ReadStoredZipNames(path, names) && names.size() == entries.size())
        return;
    // A directory the zip library reads differently: its names, as it
    // gives them, are the best there are.
    names.clear();
    for (const auto& entry : entries)
        names.push_back({entry->GetInternalName(), entry->IsDir()});
}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::OpenEntry(const wxZipEntry& entry)
{
    // The reader is kept from entry to entry, and made anew after an entry
    // that left it in error.
    if (!zip || (!zip->IsOk() && zip->GetLastError() != wxSTREAM_EOF)) {
        zip.reset();
        file = std::make_unique<wxFFileInputStream>(path);
        if (!file->IsOk())
            return false;
        zip = std::make_unique<wxZipInputStream>(*file, wxConvUTF8);
    }
    wxZipEntry copy(entry);
    if (zip->OpenEntry(copy))
        return true;
    zip.reset();
    return false;
}

ZipEntryOutcome ZipArchive::CopyData(const wxZipEntry& entry, platform::ConfinedNewFile& out)
{
    if (!OpenEntry(entry))
        return ZipEntryOutcome::Damaged;
    // One buffer per thread; and each read asks for no more than the entry
    // still holds (the zip reader clears all it is asked to fill), then one
    // byte more to reach the entry's end and its CRC check.
    thread_local std::vector<char> buffer(196608);
    wxFileOffset remaining = entry.GetSize();
    for (;;) {
        const size_t want = remaining > 0 ? static_cast<size_t>(std::min<wxFileOffset>(remaining, buffer.size()))
                                          : (remaining == 0 ? 1 : buffer.size());
        zip->Read(buffer.data(), want);
        const size_t got = zip->LastRead();
        if (got > 0 && !out.Write(buffer.data(), got))
            return ZipEntryOutcome::NotWritten;
        if (remaining > 0)
            remaining -= std::min<wxFileOffset>(remaining, static_cast<wxFileOffset>(got));
        if (zip->Eof())
            return zip->GetLastError() == wxSTREAM_EOF ? ZipEntryOutcome::Written : ZipEntryOutcome::Damaged;
        if (got == 0 || !zip->IsOk())
            return ZipEntryOutcome::Damaged;
    }
}

ZipEntryOutcome ZipArchive::ExtractFile(const wxZipEntry& entry, const wxString& root, const wxString& relative)
{
    std::vector<wxString> folders = platform::PathParts(relative);
    const wxString name = folders.back();
    folders.pop_back();
    platform::ConfinedFolder folder;
    const platform::ConfinedResult opened = platform::ConfinedFolder::Open(root, folders, kFolderMode, folder);
    if (opened != platform::ConfinedResult::Ok)
        return FolderOutcome(opened);
    platform::ConfinedNewFile out(folder, name);
    if (!out.IsOpen())
        return ZipEntryOutcome::NotWritten;
    const ZipEntryOutcome copied = CopyData(entry, out);
    if (copied != ZipEntryOutcome::Written)
        return copied;
    return out.Commit() ? ZipEntryOutcome::Written : ZipEntryOutcome::NotWritten;
}

ZipEntryOutcome ZipArchive::Extract(size_t index, const wxString& root)
{
    wxLogNull silence;
    const wxZipEntry& entry = *entries[index];
    const wxString relative = NativeZipName(names[index].name);
    wxString target;
    if (!JoinInside(root, relative, target))
        return ZipEntryOutcome::Outside;
    if (names[index].isFolder) {
        platform::ConfinedFolder folder;
        return FolderOutcome(
            platform::ConfinedFolder::Open(root, platform::PathParts(relative), kFolderMode, folder));
    }
    return ExtractFile(entry, root, relative);
}

ZipExtraction ExtractZipArchive(ZipArchive& archive, const wxString& destination, const ZipEntryReport& report)
{
    ZipExtraction extraction;
    const wxString root = WithTrailingBackslash(destination);
    if (root.empty() || !platform::MakeFolders(root, kFolderMode))
        return extraction;
    extraction.archiveRead = archive.IsOk();
    for (size_t i = 0; i < archive.Count(); ++i) {
        boost::this_thread::interruption_point();
        const StoredZipName& stored = archive.Name(i);
        const ZipEntryOutcome outcome = archive.Extract(i, root);
        const wxString& name = stored.name;
        switch (outcome) {
        case ZipEntryOutcome::Written:
            if (!stored.isFolder)
                ++extraction.filesWritten;
            break;
        case ZipEntryOutcome::Outside:
        case ZipEntryOutcome::ThroughLink:
            extraction.refused.push_back(name);
            break;
        case ZipEntryOutcome::Damaged:
            extraction.damaged.push_back(name);
            break;
        case ZipEntryOutcome::NotWritten:
            extraction.notWritten.push_back(name);
            break;
        }
        if (report)
            report(i, stored, outcome);
    }
    return extraction;
}

bool ExtractZip(const wxString& zipPath, const wxString& destination, std::vector<wxString>* refused)
{
    ZipArchive archive(zipPath);
    const ZipExtraction extraction = ExtractZipArchive(archive, destination);
    if (refused)
        refused->insert(refused->end(), extraction.refused.begin(), extraction.refused.end());
    return extraction.Complete();
}
