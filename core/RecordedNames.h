#pragma once

// How a file's name is written in the program's XML files: the manifests
// and change records of the backups (and what they name in the program's
// own lists). XML holds text, and neither the bytes of a name that are no
// UTF-8 nor most control characters, not even as character references. So
// a name is recorded as its text, except that each byte that XML cannot
// carry is written as a tab and two upper-case hexadecimal digits: every
// byte that is no UTF-8, every byte of a control character U+0000 to
// U+001F (the tab itself included, so that the form reads back exactly),
// and the bytes of U+FFFE and U+FFFF. A name of plain text, the usual
// kind, is recorded as it is, as earlier versions recorded every name they
// could: those left out names with control characters, so none of their
// records holds a tab followed by two such digits (a folder of a job file
// could: it would read otherwise now). The tab is written in XML as a
// character reference.
//
// These functions are the one place that reads and writes that form.

#include <string>
#include <string_view>

#include <wx/string.h>

// The recorded form of a name held as text (platform/ExactFileNames.h).
wxString RecordedName(const wxString& name);
// The recorded form, as UTF-8, of a name given by its bytes.
std::string RecordedNameOfBytes(std::string_view bytes);
// The name that a recorded form stands for, as text.
wxString NameOfRecord(const wxString& record);
// The bytes of the name that a recorded form, given as UTF-8, stands for.
std::string BytesOfRecord(std::string_view record);
