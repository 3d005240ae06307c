/*
 * Reads the /proc/self/exe link to find the running executable, and gives its path, or its folder
 * with a trailing separator, as a wxString built from the exact bytes. Any failure to read the
 * link gives an empty result.
 */
#include "platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

#include <wx/filefn.h>

#include "platform/ExactFileNames.h"

namespace platform {

namespace {

std::filesystem::path Executable()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // A relative link target cannot place the file, so it counts as unknown, like a failed read.
    if (error || !executable.is_absolute())
        return std::filesystem::path();
    return executable;
}

}  // namespace

wxString ProgramFolder()
{
    const std::filesystem::path executable = Executable();
    if (executable.empty())
        return wxString();
    return NameOfBytes(executable.parent_path().native()) + wxString(wxFILE_SEP_PATH);
}

wxString ProgramPath()
{
    return NameOfBytes(Executable().native());
}

}  // namespace platform
