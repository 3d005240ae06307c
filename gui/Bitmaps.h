#pragma once

// Loading the program's pictures. None of these shows an error: a picture
// that cannot be read gives an empty (invalid) bitmap or icon bundle. Call
// them on the GUI thread.

#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

// Whether the toolkit draws the alpha channel of a picture. GTK does, so a
// picture keeps its alpha channel instead of having it turned into a mask.
bool IsComCtl6();

// The picture at `path`, opened through wx's virtual file system (a local
// path or any location the file system understands), its type detected from
// the data, made at the screen's depth.
wxBitmap LoadBitmapFile(const wxString& path);

// The resource file name of a picture: the windows name their pictures with
// the ".bmp" they were drawn for, and the pictures are stored as PNG files of
// the same name ("AddJob.bmp" is read from "AddJob.png").
wxString ResourcePictureName(const wxString& name);

// A picture below the resource folder, `relativePath` written with '/'
// ("16x16/AddJob.bmp"), at its own size.
wxString ResourcePicturePath(const wxString& relativePath);
wxBitmap LoadResourcePicture(const wxString& relativePath);

// A small picture of the "16x16" resource folder by file name ("AddJob.bmp"),
// scaled to 16 by 16 when it has another size.
wxBitmap LoadResourceBitmap(const wxString& fileName);

// The program's own icon ("MainIcon") in all its sizes, for the windows,
// the notification area and message boxes.
wxIconBundle LoadMainIcon();
