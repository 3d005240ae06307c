#pragma once

// Archives of a job's backup folder that are named as its backups but
// cannot be read (their permissions, an I/O error), and folders there that
// cannot be listed: they are never left out of the job's backups without a
// word.

#include <wx/string.h>

#include "jobs/Job.h"

class ZipArchive;

// Whether `name` is named as a backup's archive: "_f", "_d" or "_i", the
// job's title, "_", the time stamp and ".zip".
bool IsBackupArchiveName(const wxString& name);

// The time stamp of a name IsBackupArchiveName takes, "YYYY-MM-DD-hh-mm-ss":
// the backup's creation time, whose text sorts as the times do.
wxString StampOfBackupArchiveName(const wxString& name);

// Whether nothing is at the path, as the system says (no such file, or a
// file where a folder of the path should be); not when the path may not be
// looked at (a folder on its way that cannot be searched): that is no
// proof of absence.
bool IsNotThere(const wxString& path);

// The system's reason why nothing at the path can be looked at (lstat
// fails otherwise than IsNotThere says); empty when it can be, or is not
// there.
wxString WhyPathCannotBeLookedAt(const wxString& path);

// The system's reason why the file cannot be read; empty when it can (also
// when it is not a whole archive: that makes it damaged, not unreadable).
wxString WhyArchiveCannotBeRead(const wxString& archive);

// The system's reason why the user may not read the file (its
// permissions); empty when they may. Opens nothing: cheap enough for every
// archive a catalogue lists.
wxString WhyReadingArchiveIsRefused(const wxString& archive);

// What fails an operation that needs the backup: the archive, or the
// folder that cannot be listed, named with the system's reason.
wxString CannotBeReadLine(const UnreadableBackup& backup);

// Whether a folder stands at the path (a link is not followed).
bool IsFolderAt(const wxString& path);

// What fails an operation that needs the backup `archive` where a folder
// stands in its place.
wxString FolderInPlaceLine(const wxString& archive);

// What fails an operation that needs the backup `archive`, which is there,
// when it cannot be read: the folder in its place (FolderInPlaceLine), or
// CannotBeReadLine with the system's reason (WhyArchiveCannotBeRead).
// Empty when it can be read.
wxString ArchiveCannotBeReadLine(const wxString& archive);

// What is said of an archive that could be read, but not whole: damaged or
// cut short.
wxString NotReadWholeLine(const wxString& archive);

// Notes the archive in `unreadable`, with the system's reason, when it is
// named as a backup and cannot be read (WhyArchiveCannotBeRead).
void NoteIfUnreadable(const wxString& archive, UnreadableBackupList& unreadable);

// The reason beside an archive that could be opened but not read whole
// (damaged or cut short), as an unreadable backup is listed.
extern const char* const kNotReadWholeReason;

// Notes in `unreadable` the archive, named as a backup, whose header could
// not be read: with the system's reason where it could not be opened or its
// directory read, else as not read whole (kNotReadWholeReason). An empty
// file is passed over: it is the name a writer reserved for an archive it
// is still writing (or the clean-up's to remove, its writer gone), never a
// backup.
void NoteIfHeaderNotRead(const wxString& archive, UnreadableBackupList& unreadable);

// Fails the operation with ArchiveCannotBeReadLine when the archive cannot
// be read.
void FailIfArchiveCannotBeRead(const wxString& archive);

// What is said of the archive at `path`, opened as `zip`, whose directory
// or data could not be read: the folder in its place (FolderInPlaceLine);
// CannotBeReadLine with the system's reason where opening or reading it
// failed (ZipArchive::Error); else that it could not be read whole
// (damaged or cut short).
wxString ArchiveNotReadLine(const ZipArchive& zip, const wxString& path);

// Among unreadable backups, the one that may be newer than the newest
// readable backup, given that backup's time stamp (empty for none): the
// archive stamped latest, not before it; else the first folder that cannot
// be listed, which may hold anything. Null for none.
const UnreadableBackup* UnreadableMaybeNewer(const UnreadableBackupList& unreadable, const wxString& newestStamp);

// The archives in the job's backup folder named as backups of `kinds` (of
// "fdi") that cannot be read, and its folders that cannot be listed, each
// with the system's reason.
UnreadableBackupList FindUnreadableBackups(const Job& job, const wxString& kinds);

// What the user is told of the job's unreadable archives: each one named
// with its reason, as the job's backups list shows it (a row of its own,
// Unreadable); of a folder that cannot be listed, that the backups it
// holds are not listed. Empty text for none.
wxString UnreadableBackupsText(const wxString& jobTitle, const UnreadableBackupList& unreadable);

// Tells the user the job's unreadable archives, as start-up problems are
// told (a notification, also in the info bar and the tray's balloon);
// nothing for none. Any thread.
void TellUnreadableBackups(const wxString& jobTitle, const UnreadableBackupList& unreadable);
