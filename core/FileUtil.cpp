/*
 * Computes checksums and sizes of files and folder trees, and changes a file's length by building
 * a replacement beside it. SetFileLength drives the other helpers in order. CreateTempFileIn makes
 * an empty sibling file, CopyFilePrefix and AppendZeroBytes fill it, and ReplaceFile renames it
 * over the original. Each function reports failure through its result, with wx logging silenced so
 * no message appears.
 */
#include "core/FileUtil.h"

#include <algorithm>
#include <vector>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "core/Format.h"
#include "core/Paths.h"
#include "engine/Checksums.h"
#include "engine/OpenedFile.h"
#include "platform/AtomicFile.h"
#include "platform/FileEntries.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

const wxString kUnreadableChecksum = "unreadable";

namespace {

constexpr size_t kChecksumChunk = 196608;
constexpr size_t kCopyBlock = 65536;

bool IsHexText(const wxString& text)
{
    // An empty text fails the check, so an empty checksum never counts as a real one.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](wxUniChar c) { return wxIsxdigit(c); });
}

bool OpenForReading(wxFile& file, const wxString& path)
{
    // Checking existence first makes a missing file a plain false, and wxLogNull then keeps wxFile
    // from logging a failed open.
    if (path.empty() || !wxFileName::FileExists(path))
        return false;
    wxLogNull silence;
    return file.Open(path, wxFile::read);
}

}  // namespace

wxString FileCrc32(const wxString& path)
{
    if (path.empty())
        return wxString();
    OpenedFile file(NativePath(path));
    return FileCrc32(file);
}

wxString FileCrc32(OpenedFile& file)
{
    // One buffer per thread: a backup checks tens of thousands of files.
    thread_local std::vector<uint8_t> buffer(kChecksumChunk);
    uint32_t crc = 0;
    // A failed read gives the non-hexadecimal marker, which ChecksumsMatch never treats as a
    // match.
    if (!OpenedFileCrc32(file, buffer, crc))
        return kUnreadableChecksum;
    return Crc32ToHex(crc);
}

wxString FileSha1(const wxString& path)
{
    if (path.empty())
        return wxString();
    return wxString::FromUTF8(FileSha1Hex(std::string(path.fn_str())));
}

bool ChecksumsMatch(const wxString& first, const wxString& second)
{
    // Two equal failure texts are still rejected, because kUnreadableChecksum and the SHA-1 error
    // texts are not hexadecimal.
    return first == second && IsHexText(first);
}

int64_t FileSize(const wxString& path)
{
    wxFile file;
    if (!OpenForReading(file, path))
        return -1;
    const wxFileOffset length = file.Length();
    // wxInvalidOffset becomes -1, the same result as a file that cannot be opened.
    return length == wxInvalidOffset ? -1 : static_cast<int64_t>(length);
}

uint64_t FolderSize(const wxString& folder)
{
    const wxString base = WithTrailingBackslash(folder);
    uint64_t total = 0;
    for (const wxString& name : platform::ListFolder(base).names) {
        const wxString path = base + name;
        const platform::EntryInfo entry = platform::ClassifyEntry(path);
        // Folders are summed recursively, and entries of any other kind than folder or file add
        // nothing.
        if (entry.kind == platform::EntryKind::Folder)
            total += FolderSize(path);
        else if (entry.kind == platform::EntryKind::File)
            total += entry.size;
    }
    return total;
}

bool SetFileLength(const wxString& path, uint64_t size)
{
    const int64_t current = FileSize(path);
    if (current < 0)
        return false;
    if (static_cast<uint64_t>(current) == size)
        return true;

    const wxString replacement = CreateTempFileIn(ParentFolder(path));
    if (replacement.empty())
        return false;
    // For example, a 10-byte file cut to 4 copies 4 bytes and appends 0, while one extended to 12
    // copies all 10 and appends 2 zero bytes.
    const uint64_t kept = std::min<uint64_t>(size, static_cast<uint64_t>(current));
    const bool built = CopyFilePrefix(replacement, path, static_cast<int64_t>(kept)) &&
                       AppendZeroBytes(replacement, static_cast<int64_t>(size - kept)) &&
                       platform::CopyPermissions(path, replacement);
    if (built && ReplaceFile(path, replacement))
        return true;
    // On any failure the half-built replacement is removed and the original file is left
    // untouched.
    wxLogNull silence;
    wxRemoveFile(replacement);
    return false;
}

wxString CreateTempFileIn(const wxString& folder)
{
    wxLogNull silence;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString path = folder + RandomLetters(10);
        wxFile file;
        // Passing false refuses to overwrite, so a name that already exists only costs another
        // attempt, up to 100 attempts.
        if (file.Create(path, false, wxS_IRUSR | wxS_IWUSR))
            return path;
        // A missing folder would fail every attempt, so the loop stops early.
        if (!wxDirExists(folder))
            break;
    }
    return wxString();
}

bool CopyFilePrefix(const wxString& destination, const wxString& source, int64_t count)
{
    if (count <= 0)
        return true;
    wxLogNull silence;
    wxFile in;
    wxFile out;
    if (!OpenForReading(in, source) || !out.Open(destination, wxFile::write_append))
        return false;

    std::vector<uint8_t> buffer(kCopyBlock);
    int64_t remaining = count;
    while (remaining > 0) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(remaining, kCopyBlock));
        const ssize_t got = in.Read(buffer.data(), want);
        // A read of zero bytes means the source ended before `count` bytes, and that counts as a
        // failure.
        if (got <= 0 || out.Write(buffer.data(), static_cast<size_t>(got)) != static_cast<size_t>(got))
            return false;
        remaining -= got;
    }
    // Close's result is returned so that a failure on the final flush is still reported.
    return out.Close();
}

bool AppendZeroBytes(const wxString& path, int64_t count)
{
    if (count <= 0)
        return true;
    wxLogNull silence;
    wxFile out;
    if (!out.Open(path, wxFile::write_append))
        return false;
    const std::vector<uint8_t> zeros(kCopyBlock, 0);
    for (int64_t remaining = count; remaining > 0;) {
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(remaining, kCopyBlock));
        if (out.Write(zeros.data(), chunk) != chunk)
            return false;
        remaining -= static_cast<int64_t>(chunk);
    }
    return out.Close();
}

bool ReplaceFile(const wxString& target, const wxString& replacement)
{
    return platform::RenameOver(replacement, target);
}

bool CreateParentFolders(const wxString& path)
{
    return platform::MakeFolders(ParentFolder(path), 0777);
}
