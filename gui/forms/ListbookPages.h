#pragma once

// The pages of the editors' list books: each page with its picture, 48 by 48
// pixels, and a dialog tall enough for its list to show every page and for
// its pages to show their content.

#include <wx/bitmap.h>
#include <wx/listbook.h>
#include <wx/string.h>
#include <wx/toplevel.h>

// The file of the page picture `fileName` ("Basics.bmp") in the resource
// folder "48x48": a picture of that name, read as the small pictures are
// ("Basics.png"), or else a drawing ("Basics.svg"); empty when there is
// neither.
wxString PagePicturePath(const wxString& fileName);

// The page picture, 48 by 48 pixels; invalid when none can be read. Nothing
// is reported.
wxBitmap LoadPagePicture(const wxString& fileName);

// Adds `page` to `book` under `label` and gives it its picture; a page whose
// picture does not load has none.
void AddPageWithPicture(wxListbook* book, wxWindow* page, const wxString& label, bool selected,
                        const wxString& pictureName);

// `dialog`, laid out at its size, grows where `book`'s list is too short to
// show the entry of every page, and its least height grows alike, so that
// no page is hidden below the list at any size.
void MakeRoomForEveryPage(wxTopLevelWindow* dialog, wxListbook* book);

// `dialog`, laid out at its size, grows where `book` is too small to show the
// whole of its largest page, as far as the screen lets it: GTK's scroll bars
// show only under the pointer, so a page cut at its bottom would not tell
// that there is more. Its least size stays: made smaller, a page scrolls.
void MakeRoomForLargestPage(wxTopLevelWindow* dialog, wxListbook* book);
