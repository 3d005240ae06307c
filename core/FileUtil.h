#pragma once

// Checksums, sizes and small file operations used across the program. None
// of them shows a message; each reports failure through its result.

#include <cstdint>

#include <wx/string.h>

class OpenedFile;

// The CRC-32 of the file's bytes (as far as its length when opened) as 8
// lower-case hexadecimal digits; empty text for an empty path;
// kUnreadableChecksum when the file cannot be read.
wxString FileCrc32(const wxString& path);
// The same of what is left to read of an opened file (engine/OpenedFile.h).
wxString FileCrc32(OpenedFile& file);
// The SHA-1 of the file's bytes as 40 lower-case hexadecimal digits; empty
// text for an empty path; an error text (never hexadecimal) on failure.
wxString FileSha1(const wxString& path);

// What FileCrc32 gives for a file it cannot read: not hexadecimal, so it
// never equals a checksum that a real file has.
extern const wxString kUnreadableChecksum;

// True when both texts are the same real checksum. A failure text on
// either side never matches, not even the same failure text.
bool ChecksumsMatch(const wxString& first, const wxString& second);

// The length of the regular file at `path`; -1 for an empty path, a missing
// file or one that cannot be opened for reading.
int64_t FileSize(const wxString& path);

// The total size of the files in the folder tree, by the one rule for links
// and special files (platform/FileEntries.h). 0 for a folder that cannot be
// listed.
uint64_t FolderSize(const wxString& folder);

// Cuts or extends the file to `size` bytes (extension with zero bytes) by
// writing a new file beside it and renaming it over the old one. A missing
// file is left missing. False when the new content could not be made.
bool SetFileLength(const wxString& path, uint64_t size);

// Creates a new empty file with a random name in `folder` (which ends with
// the separator), never reusing an existing file; returns its path, or
// empty text when none could be created.
wxString CreateTempFileIn(const wxString& folder);

// Appends the first `count` bytes of `source` to `destination`. False when
// the source ends early or a read or write fails.
bool CopyFilePrefix(const wxString& destination, const wxString& source, int64_t count);

// Appends `count` zero bytes to the file. False when a write fails.
bool AppendZeroBytes(const wxString& path, int64_t count);

// Puts `replacement` in the place of `target` in one step.
bool ReplaceFile(const wxString& target, const wxString& replacement);

// Creates the folder that holds `path`, with every missing parent.
bool CreateParentFolders(const wxString& path);
