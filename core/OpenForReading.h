#pragma once

// How every archive, and every file a backup reads, is opened for reading:
// the header read, the catalogue, the checks over a job's backups, restores
// and the chains they walk, the source files of a backup. Opening never
// blocks (a named pipe or a device put in a file's place opens at once),
// and what is opened is checked on the descriptor itself to be a regular
// file before anything is read, so that nothing swapped in between a check
// of the name and the opening is read instead.

#include <functional>
#include <string>

#include <wx/string.h>

// The errors OpenRegularFileForReading gives, besides the system's errno
// values, for a name that leads to something else than a regular file. A
// folder gives EISDIR; a socket cannot be opened (ENXIO).
constexpr int kOpenedNamedPipe = -1;
constexpr int kOpenedDevice = -2;
constexpr int kOpenedNotRegular = -3;

// The descriptor of the regular file at `path` opened for reading (a link
// to one is followed), or -1 with `error` set: the system's errno value
// where it cannot be opened, or what else than a regular file it is. The
// caller closes the descriptor.
int OpenRegularFileForReading(const wxString& path, int& error);
// The same of a path already in the file system's encoding.
int OpenRegularFileForReading(const std::string& nativePath, int& error);

// The reason the user reads for an error of OpenRegularFileForReading, or
// for any errno value met reading the file.
wxString OpenErrorText(int error);

// Called with the path (in the file system's encoding) of every file this
// opens, once it is known to be a regular file and before any of it is
// read; the program has none. A test puts one in (an empty one takes it
// out) to hold a reader at exactly that moment. Any thread.
using OpenedForReadingHook = std::function<void(const std::string& nativePath)>;
void SetOpenedForReadingHook(OpenedForReadingHook hook);
