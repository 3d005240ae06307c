/*
 * Builds a backup's closing lines: one counted line for each kind of thing that could not be read,
 * and the last line naming the backup's kind and how it completed.
 */
#include "engine/NotStoredLines.h"

wxArrayString NotStoredLines(int unreadFiles, int unreadFolders, int unexaminedEntries)
{
    wxArrayString lines;
    // A count of zero or below adds no line, so a backup that read everything gets an empty array.
    if (unreadFiles > 0)
        lines.push_back(wxString::Format("Files that could not be read: %d.", unreadFiles));
    if (unreadFolders > 0)
        lines.push_back(wxString::Format("Folders that could not be read: %d.", unreadFolders));
    if (unexaminedEntries > 0)
        lines.push_back(wxString::Format("Entries that could not be examined: %d.", unexaminedEntries));
    return lines;
}

wxString CompletedLine(const wxString& type, bool leftSomethingOut)
{
    return type + (leftSomethingOut ? " backup completed with warnings: what could not be read is not in it."
                                    : " backup completed successfully.");
}
