#pragma once

// Each archive's manifest header read at most once. A question over many
// backups' chains (which backups need one, the chain of each) meets the
// same archives again and again; reading each costs an archive's opening
// and the unpacking of its manifest's head.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/BackupEngine.h"

class BackupHeaderCache {
public:
    using Reader = std::function<BackupHeader(const wxString& archive)>;
    // `read` reads an archive's header (BackupEngine::ReadBackupHeader).
    explicit BackupHeaderCache(Reader read = &BackupEngine::ReadBackupHeader) : read(std::move(read)) {}

    // The header of the archive, read on its first use. An archive is known
    // by the file it names, whatever the path (links resolved); one that is
    // not there has an empty header.
    const BackupHeader& Of(const wxString& archive);
    // How many headers were asked for: the work of a walk over chains.
    size_t Lookups() const { return lookups; }

private:
    Reader read;
    std::map<std::string, BackupHeader> headers;
    BackupHeader none;
    size_t lookups = 0;
};
