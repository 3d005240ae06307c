#pragma once

// The bytes of a backup manifest that lists many files: the header elements
// go through the XML document writer, the per-file records are written
// straight into the bytes the same way, so that no element is held in
// memory for each file.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <wx/string.h>
#include <wx/xml/xml.h>

// Appends an attribute's value escaped as the document writer escapes it.
void AppendEscapedAttribute(std::string& bytes, std::string_view value);

// The document `header` as the bytes of its file (UTF-8, indented by 2),
// with what `appendRecords` appends (about `recordBytes` bytes) placed after
// the last element under the root, before the root's end tag. Each record is a line of its own:
// two spaces, the element, a line feed. False, with the reason in `why`,
// when the header could not be formed.
bool ManifestBytes(const wxXmlDocument& header, size_t recordBytes,
                   const std::function<void(std::string&)>& appendRecords, std::string& bytes, wxString* why);
