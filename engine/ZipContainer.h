#pragma once

// The container of a new zip archive, written through minizip into a
// seekable output stream: entries whose data come already compressed (raw
// deflate), zip64 records where sizes or offsets need them or may come to
// (a local header with a zip64 field holds the entry's sizes there, its
// 32-bit sizes set to 0xFFFFFFFF), names as given (the bytes of the file's
// name, flagged UTF-8 where they are UTF-8 and left unflagged where they
// are not, as Unix zip tools write them), every entry made on Unix whatever
// its size and offset, so that readers take the names as they are. Each entry records the permission bits and
// modification time of its file or folder as Unix zip tools do: the mode in
// the high 16 bits of the external attributes, the time as the local DOS
// date and time and, to the second, in an extended time stamp field, or in
// an NTFS times field where the time lies outside 1970-2038.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <wx/filefn.h>

#include "platform/FileStamps.h"

class wxOutputStream;
// The output as the zip library writes into it (ZipContainer.cpp).
class ZipSink;

class ZipContainer {
public:
    explicit ZipContainer(wxOutputStream& output);
    // An archive not closed is ended as it is: the caller drops its file.
    ~ZipContainer();
    ZipContainer(const ZipContainer&) = delete;
    ZipContainer& operator=(const ZipContainer&) = delete;

    bool IsOpen() const { return zip != nullptr; }
    // Starts an entry named `name` ('/' between folders) for a file of
    // that `stamp`, deflated at `level` (or stored as it is with `stored`).
    // Unless `smallData` (a few MiB at most, known whole) and the archive
    // still far below 4 GiB, its local header makes room for zip64 sizes.
    // A folder's entry is named with a trailing '/', stored, and holds no
    // data.
    bool BeginEntry(const std::string& name, const platform::FileStamp& stamp, int level, bool stored = false,
                    bool smallData = false);
    // Appends the entry's data: raw deflate data, or the bytes of a stored
    // entry.
    bool Write(const std::string& deflated);
    // Ends the entry with the length and CRC-32 of its uncompressed data.
    bool EndEntry(uint64_t size, uint32_t crc);
    // Writes the central directory and the end records, with zip64 ones
    // where the count of entries or the offsets need them.
    bool Close();

private:
    bool WriteZip64End(uint64_t directoryStart);
    // Completes the local header of the entry just ended, which has a zip64
    // field, with the entry's sizes.
    bool WriteLocalZip64Sizes(uint64_t size);
    // Writes the bytes at `offset`, leaving the stream after them.
    bool WriteAt(wxFileOffset offset, const std::string& bytes);

    wxOutputStream& output;
    std::unique_ptr<ZipSink> sink;
    void* zip = nullptr;
    bool entryOpen = false;
    uint64_t entryCount = 0;
    // The open entry: where its local header begins (-1 when the header has
    // no zip64 field) and where that field's sizes lie, and the length of
    // its data so far.
    wxFileOffset localHeaderAt = -1;
    wxFileOffset localZip64SizesAt = -1;
    uint64_t compressedSize = 0;
};
