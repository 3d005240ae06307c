#pragma once

// Each archive's manifest header read at most once. A question over many
// backups' chains (which backups need one, the chain of each) meets the
// same archives again and again; reading each costs an archive's opening
// and its manifest's extraction.

#include <map>
#include <string>

#include "engine/BackupEngine.h"

class BackupHeaderCache {
public:
    // The header of the archive, read on its first use. An archive is known
    // by the file it names, whatever the path (links resolved); one that is
    // not there has an empty header.
    const BackupHeader& Of(const wxString& archive);

private:
    std::map<std::string, BackupHeader> headers;
    BackupHeader none;
};
