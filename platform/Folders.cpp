#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>

namespace platform {

namespace {

wxString FromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value ? wxString(value, *wxConvFileName) : wxString();
}

wxString WithSeparator(wxString folder)
{
    if (!folder.empty() && !folder.EndsWith(wxFILE_SEP_PATH))
        folder += wxFILE_SEP_PATH;
    return folder;
}

int RemoveEntry(const char* entry, const struct stat*, int kind, struct FTW*)
{
    // FTW_PHYS reports a link as a link: it is unlinked, its target untouched.
    if (kind == FTW_DP)
        ::rmdir(entry);
    else
        ::unlink(entry);
    return 0;
}

}  // namespace

namespace {

// An XDG base folder: the variable's absolute path, else `fallback` below
// the home folder.
wxString XdgHome(const char* variable, const char* fallback)
{
    wxString base = FromEnvironment(variable);
    if (base.empty() || !wxIsAbsolutePath(base))
        base = WithSeparator(FromEnvironment("HOME")) + fallback;
    return WithSeparator(base);
}

}  // namespace

wxString UserDataHome()
{
    return XdgHome("XDG_DATA_HOME", ".local/share");
}

wxString UserConfigHome()
{
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

wxString SystemTempDir()
{
    wxString base = FromEnvironment("TMPDIR");
    if (base.empty() || !wxIsAbsolutePath(base))
        base = "/tmp";
    return WithSeparator(base);
}

wxString UserIdText()
{
    return wxString::Format("%lu", static_cast<unsigned long>(::getuid()));
}

bool MakeFolders(const wxString& path, int mode)
{
    if (path.empty())
        return false;
    if (wxDirExists(path))
        return true;
    wxLogNull silence;
    return wxFileName::Mkdir(path, mode, wxPATH_MKDIR_FULL) || wxDirExists(path);
}

bool EnsurePrivateFolder(const wxString& path, wxString* why)
{
    auto refuse = [why](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    wxString folder = path;
    while (folder.length() > 1 && folder.EndsWith(wxFILE_SEP_PATH))
        folder.RemoveLast();
    const wxString parent = wxFileName(folder).GetPath();
    if (!parent.empty() && !MakeFolders(parent, 0700))
        return refuse("cannot create " + parent);

    const wxScopedCharBuffer native = folder.fn_str();
    if (::mkdir(native, 0700) != 0 && errno != EEXIST)
        return refuse("cannot create " + folder);

    struct stat info {};
    if (::lstat(native, &info) != 0)
        return refuse("cannot examine " + folder);
    if (S_ISLNK(info.st_mode))
        return refuse(folder + " is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return refuse(folder + " is not a folder");
    if (info.st_uid != ::getuid())
        return refuse(folder + " belongs to another user");
    return true;
}

wxString RuntimeFolder(wxString* why)
{
    const wxString runtime = FromEnvironment("XDG_RUNTIME_DIR");
    const wxString folder = !runtime.empty() && wxIsAbsolutePath(runtime)
                                ? WithSeparator(runtime) + "quorvel"
                                : SystemTempDir() + "quorvel-" + UserIdText();
    return EnsurePrivateFolder(folder, why) ? WithSeparator(folder) : wxString();
}

bool MakeFolderExclusive(const wxString& path)
{
    wxString folder = path;
    while (folder.length() > 1 && folder.EndsWith(wxFILE_SEP_PATH))
        folder.RemoveLast();
    return ::mkdir(folder.fn_str(), 0700) == 0;
}

bool RemoveTreeWithoutFollowingLinks(const wxString& folder)
{
    wxString top = folder;
    while (top.length() > 1 && top.EndsWith(wxFILE_SEP_PATH))
        top.RemoveLast();
    const wxScopedCharBuffer native = top.fn_str();
    ::nftw(native, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    struct stat left {};
    return ::lstat(native, &left) != 0 && errno == ENOENT;
}

}  // namespace platform
