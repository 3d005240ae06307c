#pragma once

// The operations of an earlier run of the program that never ended (it was
// killed, or the machine went off), found by the markers their traces left
// (OperationTrace.h). For each:
// - its log file gets a last line, kCutOffLogLine (a new log file in the
//   job's log folder holds that line alone when the one the marker names is
//   not there or is none of the job's log files); a marker that came along
//   with a home names its log file in that home's logs folder, and the log
//   file of its name in the job's log folder here is the one
//   (RecentIndexCleaner::LogFileHere);
// - its job's past operations list it as Failed, its duration the time
//   until its log file was last written;
// - a listed job of its title shows Failed, as after a worker's failure;
// then its marker is removed. One notification, in the info bar and the
// tray's balloon as every problem found at start, names them all. A marker
// that cannot be read, or names no valid title, is removed and told as an
// operation of no known job. A marker whose operation's end is listed in
// its job's past operations (the program ended between that and the
// marker's removal) is only removed.
//
// An operation whose marker records its end (the program ended after the
// operation logged how it ended, completed, failed or cancelled, before
// its end was listed) is no operation cut off: its record is completed as
// it ended, without a word. Its log file ends with the line the marker
// records (added when it lacks it), its past operations list it with the
// recorded status and duration, and a listed job of its title shows
// Failed after a failure, Warnings after a completion with warnings.
//
// New files of markers (platform::RemoveNewFilesLeftIn) are removed first.
//
// Run on the GUI thread once the jobs are loaded, and only while this run
// is the program's only one: the markers of this run's own operations are
// passed over, but those of another run still going would be taken for cut
// off. Returns how many operations cut off it found.
int ReportCutOffOperations();

// "Quorvel ended before this operation finished."
extern const char* const kCutOffLogLine;
