#pragma once

// The selection a file manager lists as URIs (Nautilus hands its scripts
// NAUTILUS_SCRIPT_SELECTED_URIS: one URI a line, percent-encoded), read back
// into the local paths it names. Percent-encoding carries every byte of a
// name, a line break or a '%' included.

#include <string>
#include <vector>

namespace platform {

// The lines of `list`, one URI each; empty lines are passed over.
std::vector<std::string> UriLines(const std::string& list);

// The path that a `file:` URI names on this computer (no host, or
// "localhost"), with each %XX sequence decoded to its byte. False, with the
// reason in `why`, for a URI of another scheme or computer, a URI with a
// fragment, a broken %XX sequence, or a name holding a NUL byte or an
// encoded '/'.
bool LocalPathOfUri(const std::string& uri, std::string& path, std::string& why);

}  // namespace platform
