/*
 * Finds, loads and scales the 48-pixel page pictures of a list book, and grows a dialog so that
 * its list shows every page entry and its pages show their content.
 */
#include "gui/forms/ListbookPages.h"

#include <algorithm>

#include <wx/bmpbndl.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "gui/Bitmaps.h"
#include "gui/ResourcePaths.h"

namespace {

const wxSize kPagePictureSize(48, 48);
const wxString kPagePictureFolder = "48x48/";

bool IsFile(const wxString& path)
{
    // An empty path is rejected before the file system is asked.
    return !path.empty() && wxFileName::FileExists(path);
}

}  // namespace

wxString PagePicturePath(const wxString& fileName)
{
    // For example, "Basics.bmp" first tries ResourcePicturePath("48x48/Basics.bmp"), then
    // ResourcePath("48x48/Basics.svg"), and the result is empty if neither exists.
    const wxString picture = ResourcePicturePath(kPagePictureFolder + fileName);
    if (IsFile(picture))
        return picture;
    const wxString drawing = ResourcePath(kPagePictureFolder + wxFileName(fileName).GetName() + ".svg");
    if (IsFile(drawing))
        return drawing;
    return wxString();
}

wxBitmap LoadPagePicture(const wxString& fileName)
{
    const wxString path = PagePicturePath(fileName);
    if (path.empty())
        return wxBitmap();
    if (path.Lower().EndsWith(".svg")) {
        // wxLogNull silences logging while it lives, so an unreadable SVG yields an invalid bitmap
        // without showing a message.
        wxLogNull quiet;
        return wxBitmapBundle::FromSVGFile(path, kPagePictureSize).GetBitmap(kPagePictureSize);
    }
    const wxBitmap bitmap = LoadBitmapFile(path);
    // A failed load, or a bitmap that is already 48 by 48, is returned as it is; any other size,
    // such as 32 by 32, is scaled to 48 by 48 at high quality.
    if (!bitmap.IsOk() || bitmap.GetSize() == kPagePictureSize)
        return bitmap;
    const wxImage scaled = bitmap.ConvertToImage().Scale(kPagePictureSize.GetWidth(), kPagePictureSize.GetHeight(),
                                                         wxIMAGE_QUALITY_HIGH);
    return wxBitmap(scaled, wxBITMAP_SCREEN_DEPTH);
}

void AddPageWithPicture(wxListbook* book, wxWindow* page, const wxString& label, bool selected,
                        const wxString& pictureName)
{
    book->AddPage(page, label, selected);
    const wxBitmap picture = LoadPagePicture(pictureName);
    if (!picture.IsOk())
        return;
    // This needs the book to have an image list already; the picture goes to the page just added,
    // which is the last one.
    const int image = book->GetImageList()->Add(picture);
    book->SetPageImage(book->GetPageCount() - 1, image);
}

void MakeRoomForEveryPage(wxTopLevelWindow* dialog, wxListbook* book)
{
    wxListView* list = book->GetListView();
    if (list->GetItemCount() == 0)
        return;
    const wxRect entries = list->GetViewRect();
    // As much room below the last entry as above the first.
    const int listNeeds = entries.GetBottom() + 1 + entries.GetTop();
    const wxSize size = dialog->GetSize();
    // For example, if the entries span y 4 to 243, the list needs 244 + 4 = 248 pixels, and a
    // 400-pixel-high dialog whose list is 200 high needs 400 - 200 + 248 = 448.
    const int enough = size.GetHeight() - list->GetClientSize().GetHeight() + listNeeds;
    wxSize least = dialog->GetMinSize();
    // The least height only ever rises, so a larger minimum set elsewhere stays in place.
    if (least.GetHeight() < enough) {
        least.SetHeight(enough);
        dialog->SetMinSize(least);
    }
    if (size.GetHeight() < enough) {
        dialog->SetSize(size.GetWidth(), enough);
        dialog->Layout();
    }
}

void MakeRoomForLargestPage(wxTopLevelWindow* dialog, wxListbook* book)
{
    wxSize largest;
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
        if (wxSizer* sizer = book->GetPage(page)->GetSizer())
            largest.IncTo(sizer->GetMinSize());
    }
    // CalcSizeFromPage turns the largest page content into a book size; only the positive part of
    // the gap to the current book size is added to the dialog.
    const wxSize missing = book->CalcSizeFromPage(largest) - book->GetSize();
    const wxSize size = dialog->GetSize();
    wxSize enough = size;
    enough.IncBy(std::max(0, missing.GetWidth()), std::max(0, missing.GetHeight()));
    // The size is clipped to the display's work area, then raised back to at least the current
    // size, so the dialog grows or stays the same but never shrinks.
    enough.DecTo(wxDisplay(dialog).GetClientArea().GetSize());
    enough.IncTo(size);
    if (enough != size) {
        dialog->SetSize(enough);
        dialog->Layout();
    }
}
