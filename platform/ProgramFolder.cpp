#include "platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

#include <wx/filefn.h>

namespace platform {

wxString ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.is_absolute())
        return wxString();
    return wxString::FromUTF8(executable.parent_path().native()) + wxString(wxFILE_SEP_PATH);
}

}  // namespace platform
