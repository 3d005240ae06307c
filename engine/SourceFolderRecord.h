#pragma once

// What a backup records of its source folder itself, beside its files and
// the folders below it: the folder's permission bits and modification
// time, in an element of the manifest's header,
//   <SourceFolder Mode="0700" Modified="1734300000"/>
// the mode in octal, the time in seconds since 1970 (UTC), as the archive's
// entries carry them. Every restore gives them to the job's folder inside
// the folder the user chose once its content is written. A manifest
// without the element (an earlier version's) records nothing: its restore
// leaves the job's folder as it makes it.

#include <functional>
#include <optional>

#include <wx/string.h>

#include "platform/FileStamps.h"

class wxXmlNode;
class ZipArchive;

constexpr char kSourceFolderElement[] = "SourceFolder";

// Adds the record of `folder` below the manifest's root element `root`;
// nothing when the folder's status cannot be read.
void AddSourceFolderRecord(wxXmlNode* root, const wxString& folder);

// The mode and time that the attributes of a record give (`attribute`
// gives an empty text for one it lacks); empty when they hold none.
std::optional<platform::FileStamp> SourceFolderStampOf(const std::function<wxString(const char*)>& attribute);

// The record of the manifest that the archive holds; empty when it holds
// none, or its manifest cannot be read.
std::optional<platform::FileStamp> SourceFolderRecordOf(const ZipArchive& archive);
