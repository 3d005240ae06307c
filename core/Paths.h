#pragma once

// The program's folders and the helpers with which paths are built and taken
// apart. Every path uses the platform's separator; a folder text ends with it.

#include <vector>

#include <wx/filefn.h>
#include <wx/string.h>

// The one separator of the platform's paths ('/' here, '\\' on Windows).
constexpr wxChar kPathSeparator = wxFILE_SEP_PATH;

// Folders of the program's own data, each created (private to the user) when
// missing; the path is returned even when it could not be created.
wxString AppDataFolder();
wxString JobsFolder();
wxString NotesFolder();
wxString BackupsFolder();
wxString LogsFolder();
wxString SettingsFolder();
// The file whose lock lets one copy of the program run per user, in the
// program's data folder.
wxString InstanceLockFile();

// The system's temporary folder (honours TMPDIR), not created.
wxString SystemTempFolder();
// The default root of the work folders below the system temporary folder,
// "QuorvelTemp-<user id>"; not created here (see FindDefaultWorkRoot).
wxString AppTempFolder();
// The program's own folder for its work folders in `folder` (a temporary
// folder chosen in Settings, or the system's), named as the default one,
// "QuorvelTemp-<user id>", so that a user sees whose it is. With separator;
// not created.
wxString OwnTempFolderIn(const wxString& folder);

// Whether a stored folder setting stands for the default folder. A
// settings file brought along with a home holds its first user's defaults
// as full paths, in the form this program gives them; such a folder stands
// for this user's default unless it is a folder of this user's, which the
// user chose. This user's own default always stands for it. A trailing
// separator makes no difference. Looks at the disk, makes nothing.
// The temporary folder: any folder named "QuorvelTemp-<user id>".
bool StandsForDefaultTempFolder(const wxString& folder);
// The logs folder: the folder ".local/share/Quorvel/Logs" of any home.
bool StandsForDefaultLogsFolder(const wxString& folder);
// This user's default folders, as a stored setting may name them. Pure
// text.
bool IsOwnDefaultTempFolder(const wxString& folder);
bool IsOwnDefaultLogsFolder(const wxString& folder);
// Whether the folder is, by its text alone, the logs folder in the form of
// a default: this user's default (LogsFolder), or the folder
// ".local/share/Quorvel/Logs" of any home. The log files an index or a
// marker brought along with a home names lie in such a folder.
bool IsDefaultLogsFolderOfAnyUser(const wxString& folder);

// The name of the resource subfolder of the small bitmaps.
wxString IconSizeFolder();

// Path helpers: pure text, none touches the disk.
wxString WithTrailingBackslash(const wxString& text);
wxString FirstPathComponent(const wxString& path);
wxString AfterFirstPathComponent(const wxString& path);
wxString LastPathComponent(const wxString& path);
// The path without its trailing separators; the root stays "/".
wxString WithoutTrailingSeparator(wxString path);
wxString ParentFolder(const wxString& path);
wxString RelativePath(const wxString& base, const wxString& full);
wxString Remainder(const wxString& prefix, const wxString& text);
// True when `path` is a full path. An empty or relative path would be read
// against whatever folder the program was started from; "~" names no home
// folder here, it is the first letter of a relative name.
bool IsFullPath(const wxString& path);

// True when the name holds one of the nine characters / : ? * " < > |.
bool HasInvalidFileNameChars(const wxString& name);

wxString ExtensionWithDot(const wxString& path);
std::vector<wxString> SplitExtensionList(const wxString& list);
bool ExtensionInList(const wxString& path, const wxString& list);

// Joins a relative path that came from outside (an archive entry, a manifest,
// a data file) onto `folder`. Refuses an empty or absolute path, any ".."
// component and a NUL character, so that the result always lies inside
// `folder`. Empty and "." components are dropped. Returns false, leaving
// `joined` empty, on refusal.
bool JoinInside(const wxString& folder, const wxString& relative, wxString& joined);
