#pragma once

// Loading and saving the program's XML data files: UTF-8, indent 2, each
// file replaced atomically; a file that cannot be read is kept aside.

#include <cstdint>
#include <string>

#include <wx/string.h>
#include <wx/xml/xml.h>

#include "core/XmlParser.h"

// Loads the file; false (quietly) when it is missing, unreadable or not
// well-formed XML with a root element.
bool LoadXmlFile(const wxString& path, wxXmlDocument& document);

enum class XmlFileState {
    Loaded,
    Missing,     // nothing at the path
    Unreadable,  // no regular file, or it could not be read: left alone
    TooLarge,    // larger than asked for: not read
    Damaged,     // read whole, but no well-formed document
};

// Loads a data file of at most `largestSize` bytes, quietly, and tells why
// it was not loaded. With `keep`, only the elements below the root that it
// accepts are loaded (the whole file is still checked).
XmlFileState LoadXmlDataFile(const wxString& path, wxXmlDocument& document, uint64_t largestSize,
                             const XmlRootChildFilter* keep = nullptr);

// Reads a whole regular file of at most `largestSize` bytes into `bytes`.
XmlFileState ReadDataFile(const wxString& path, std::string& bytes, uint64_t largestSize);

// The document as the bytes of its file: UTF-8, indented by 2. False when
// it could not be formed.
bool XmlDocumentBytes(const wxXmlDocument& document, std::string& bytes);

// True when XML 1.0 can hold every character of the text: no control
// character but tab, line feed and carriage return, no surrogate, neither
// U+FFFE nor U+FFFF.
bool IsXmlText(const wxString& text);

// Writes the document with an indent of 2 to a new file and renames it over
// `path`. False, with `path` untouched, on any failure, and when the text
// written would not load again (a control character in a value); `why`,
// when given, then names the file and the reason.
bool SaveXmlFile(const wxXmlDocument& document, const wxString& path, wxString* why = nullptr);

// Adds an empty element named `name` as the last child of `parent`.
wxXmlNode* AddElement(wxXmlNode* parent, const wxString& name);

// True when `node` is an element named `name`.
bool IsElement(const wxXmlNode* node, const char* name);

// The value of an element's "option" attribute, the form in which the
// settings and job files hold their values; empty text without one.
wxString OptionOf(const wxXmlNode& element);

// Renames a file that could not be read to a free name beside it
// ("<name>.damaged-<timestamp>", never overwriting an earlier one). Returns
// the new name, or empty text when it could not be renamed.
wxString KeepFileAside(const wxString& path);

// The name a file had before KeepFileAside gave it `name`; empty text when
// `name` is no such name.
wxString NameBeforeKeptAside(const wxString& name);
