#pragma once

// Where the platform keeps a user's data and temporary files, and the
// creation of folders that must be private to the user.

#include <string>

#include <wx/string.h>

namespace platform {

// The user's data home: $XDG_DATA_HOME, else ~/.local/share; with separator.
wxString UserDataHome();
// The user's configuration home: $XDG_CONFIG_HOME, else ~/.config; with
// separator.
wxString UserConfigHome();
// The system's temporary folder ($TMPDIR, else /tmp); with separator.
wxString SystemTempDir();
// The user's numeric id as text, to keep per-user names apart.
wxString UserIdText();
// The folder the program works in, and starts its own programs in: the
// user's home folder ($HOME when it is an absolute path to a folder), else
// "/". Never the folder it was started in, which may lie on a medium to be
// unmounted or in a folder other users can write. With separator.
wxString WorkingFolder();
// The current folder's path as the bytes it is; empty when it cannot be
// read (errno tells why).
std::string CurrentFolderBytes();

// Creates the folder with every missing parent (new folders get `mode`).
// True when the folder exists afterwards.
bool MakeFolders(const wxString& path, int mode = 0700);

// Creates the folder with every missing parent, each with `mode`. False when
// one could not be made: `why` then names the folder that refused it and the
// system's reason ("cannot create a folder in /a/b: Permission denied"). An
// entry already in the folder's place counts as made; the caller examines it.
bool MakeFoldersOrSayWhy(const wxString& path, int mode, wxString* why);

// Why `path` could not be examined or made, the system having said
// `error`: where an entry on the way to it is no folder (ENOTDIR), that
// entry is named ("/tmp/afile is not a folder"); else `otherwise`.
wxString WhyNoFolderAt(const wxString& path, int error, const wxString& otherwise);

// Makes sure `path` is a folder only this user controls: creates it 0700
// when missing; refuses a link, a non-folder, or a folder owned by another
// user. `why` receives the reason of a refusal.
bool EnsurePrivateFolder(const wxString& path, wxString* why = nullptr);

// The name of the mark that the program makes in a folder of its own when
// it makes the folder, where a folder of that name may as well be the
// user's (in a temporary folder).
extern const char kOwnFolderMark[];

// Makes sure `path` is the program's own folder, known by its mark: when
// missing it is made 0700 (with its missing parents) and the mark is made
// in it at once, through the new folder's descriptor. What is already there
// is the program's own only when it is the user's folder, not a link,
// holding the mark as the user's own regular file; it is made 0700 when
// group or others may use it. Anything else, a folder of the user's of that
// name included, is refused and left exactly as it is; `why` receives the
// reason, naming it.
bool MakeMarkedFolder(const wxString& path, wxString* why = nullptr);

// Whether the folder open at `fd` is the user's own and holds the program's
// mark as the user's own regular file (not a link).
bool IsMarkedFolderAt(int fd);

// The program's folder `name` in the user's cache folder:
// $XDG_CACHE_HOME/quorvel/<name> (~/.cache when that variable is not an
// absolute path). With separator. Makes nothing.
wxString CacheFolderPath(const wxString& name);
// That folder, made 0700 (with its missing parents) when missing; a link, a
// non-folder or a folder of another user is refused, and the user's own
// folder is made 0700 when group or others may use it; and so is the
// program's folder that holds it. With separator; empty, with
// the reason in `why`, when it cannot be used.
wxString CacheFolder(const wxString& name, wxString* why = nullptr);

// Where the program's own folder for what lives only while it runs (the
// command listener's socket) is: $XDG_RUNTIME_DIR/quorvel when that variable
// names a usable folder (an absolute path to a folder of this user that no
// one else can write), else $XDG_CACHE_HOME/quorvel/run (~/.cache when the
// variable is not an absolute path). With separator. Makes nothing.
wxString RuntimeFolderPath();

// The runtime folder, made when missing and checked: a link, a non-folder,
// or a folder of another user is refused; the user's own folder open to
// group or others is tightened to 0700, and the entries in it that another
// user owns are removed. With separator; empty, with the reason in `why`,
// when it cannot be used.
wxString RuntimeFolder(wxString* why = nullptr);

// Creates exactly this folder, 0700; fails when anything already exists
// there, so a folder is never shared with another caller. `error` receives
// the system's error number of a failure.
bool MakeFolderExclusive(const wxString& path, int* error = nullptr);

// Removes everything in the folder open at `fd`, which stays: folders with
// all they hold, links as links (never followed), each folder opened from
// the one above it, and nothing on another file system than the folder's.
// True when the folder is empty afterwards.
bool EmptyFolderAt(int fd);

// Removes the folder with everything in it, on this file system only; links
// inside are removed, never followed. True when the folder is gone.
bool RemoveTreeWithoutFollowingLinks(const wxString& folder);

}  // namespace platform
