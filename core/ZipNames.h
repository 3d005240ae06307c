#pragma once

// Zip entry names as Quorvel stores and reads them: UTF-8, '/' between
// folders, and every other character, a backslash included, part of the
// name. The zip library takes a backslash at either end of a name, and a
// leading "./" or ".\", for separators and drops them; so names are written
// through ExactNameZipEntry and read from the archive's central directory
// here.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/zipstrm.h>

// A zip entry written under exactly the name given (the zip writer asks an
// entry for its name when it writes the headers).
class ExactNameZipEntry : public wxZipEntry {
public:
    // `name` with '/' between folders; a folder's name ends with '/'.
    explicit ExactNameZipEntry(const wxString& name);

    wxString GetName(wxPathFormat format = wxPATH_NATIVE) const override;

protected:
    wxZipEntry* ZipClone() const override { return new ExactNameZipEntry(*this); }

private:
    wxString exactName;
};

struct StoredZipName {
    wxString name;  // without the trailing '/' of a folder
    bool isFolder = false;
};

// An entry of the central directory: its name and where and how its data
// are stored.
struct ZipDirectoryEntry {
    std::string name;          // the UTF-8 bytes as stored, a folder's '/' kept
    uint64_t localHeader = 0;  // where its local header begins in the file
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
    uint16_t method = 0;
    uint16_t flags = 0;
};

// The central directory's entries, in its order. False when the directory
// cannot be found or read whole; the entries read before the fault are kept.
bool ReadZipDirectory(const wxString& archive, std::vector<ZipDirectoryEntry>& entries);

// The names of the central directory's entries, in its order. False when
// the directory cannot be found or read, or a name is not UTF-8.
bool ReadStoredZipNames(const wxString& archive, std::vector<StoredZipName>& names);

// A stored name from its UTF-8 bytes as the directory holds them; false
// when they are not UTF-8.
bool StoredNameOf(const std::string& raw, StoredZipName& stored);

// A stored name with the platform's separator in the place of '/'.
wxString NativeZipName(const wxString& storedName);

// Where an entry of that stored name lands below `root`; false for a name
// that would land outside it (absolute, or leading up with "..").
bool ZipNameTarget(const wxString& root, const wxString& storedName, wxString& target);
