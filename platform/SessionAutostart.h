#pragma once

// Starting Quorvel with the user's desktop session: an autostart entry, as
// the desktop's autostart rules define it, that starts this program's own
// executable with "/minimize".

#include <wx/string.h>

namespace platform {

// $XDG_CONFIG_HOME/autostart/quorvel.desktop (~/.config when the variable
// is not set to an absolute path).
wxString SessionAutostartEntryPath();

// One argument of a desktop entry's Exec line: quoted, with the characters
// that the quoting and the desktop file's own string rules reserve escaped,
// so that the desktop hands the program exactly `argument`.
wxString DesktopExecArgument(const wxString& argument);

// The argument that DesktopExecArgument makes `value` of; false when it
// makes no argument's value.
bool ReadDesktopExecArgument(const wxString& value, wxString& argument);

// The whole entry that starts `executable` (a full path) with "/minimize",
// with the key that marks it as the program's own.
wxString SessionAutostartEntry(const wxString& executable);

// Writes the entry for `executable` where there is none, or in place of an
// entry of the program's own (see RemoveSessionAutostartEntry) that differs
// from it, whole (a reader sees the old or the new entry, never part of
// one), and makes the autostart folder when missing; the entry already as
// written for `executable` is left untouched. Any other entry (the user's
// own, or the program's changed since) is left in place and `error` names
// it. False, with the reason in `error`, when the entry for `executable` is
// not in place.
bool WriteSessionAutostartEntry(const wxString& executable, wxString& error);

// Removes the entry when it holds what WriteSessionAutostartEntry writes for
// any executable (so also what another copy of the program wrote, from
// another place), or what the program wrote for `executable` before its
// entries carried their key; one that is not there counts as removed. An
// entry that holds anything else (the user's own, or one changed since) is
// left, and `error` names it alongside true. False, with the reason in `error`, when
// the program's own entry is still there.
bool RemoveSessionAutostartEntry(const wxString& executable, wxString& error);

// After the program was moved: rewrites for `executable` the entry that
// another copy of the program wrote, unchanged since but for its path, when
// that copy's file can no longer be run. An entry of another copy still in
// place, and any entry not the program's own, is left alone. True when
// nothing needed rewriting or it was rewritten; false, with the reason in
// `error`, when it could not be.
bool RenewMovedSessionAutostartEntry(const wxString& executable, wxString& error);

// Writes the entry for this program's own executable when `enable` is set,
// else removes the entry written for it.
bool SetSessionAutostart(bool enable, wxString& error);

// RenewMovedSessionAutostartEntry for this program's own executable.
bool RenewMovedSessionAutostart(wxString& error);

}  // namespace platform
