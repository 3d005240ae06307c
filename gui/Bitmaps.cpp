#include "gui/Bitmaps.h"

#include <memory>
#include <mutex>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/wfstream.h>
#include <wx/image.h>
#include <wx/log.h>

#include "core/Paths.h"
#include "gui/ResourcePaths.h"

namespace {

constexpr int kSmallPictureSize = 16;
// The sizes in which the program's icon is rendered (resources/icons).
constexpr int kMainIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

void EnsurePngHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    });
}

// The stream of the picture at `path`: an existing local file is read
// directly, since wx's file system would take a '#' or ':' in its name as
// location markers; anything else goes through wx's file system.
std::unique_ptr<wxInputStream> OpenPicture(const wxString& path, std::unique_ptr<wxFSFile>& holder)
{
    if (wxFileName(path).IsAbsolute() && wxFileName::FileExists(path)) {
        auto stream = std::make_unique<wxFFileInputStream>(path);
        return stream->IsOk() ? std::move(stream) : nullptr;
    }
    wxFileSystem fileSystem;
    holder.reset(fileSystem.OpenFile(path));
    return holder ? std::unique_ptr<wxInputStream>(holder->DetachStream()) : nullptr;
}

}  // namespace

bool IsComCtl6()
{
    return true;
}

wxBitmap LoadBitmapFile(const wxString& path)
{
    if (path.empty())
        return wxBitmap();
    EnsurePngHandler();
    wxLogNull quiet;
    std::unique_ptr<wxFSFile> file;
    const std::unique_ptr<wxInputStream> stream = OpenPicture(path, file);
    if (!stream)
        return wxBitmap();
    wxImage image;
    if (!image.LoadFile(*stream, wxBITMAP_TYPE_ANY) || !image.IsOk())
        return wxBitmap();
    if (!IsComCtl6() && image.HasAlpha())
        image.ConvertAlphaToMask(128);
    return wxBitmap(image, wxBITMAP_SCREEN_DEPTH);
}

wxString ResourcePictureName(const wxString& name)
{
    const wxString extension = ".bmp";
    if (name.Lower().EndsWith(extension))
        return name.Left(name.length() - extension.length()) + ".png";
    return name;
}

wxString ResourcePicturePath(const wxString& relativePath)
{
    return ResourcePath(ResourcePictureName(relativePath));
}

wxBitmap LoadResourcePicture(const wxString& relativePath)
{
    return LoadBitmapFile(ResourcePicturePath(relativePath));
}

wxBitmap LoadResourceBitmap(const wxString& fileName)
{
    wxBitmap bitmap = LoadResourcePicture(IconSizeFolder() + "/" + fileName);
    if (!bitmap.IsOk() || (bitmap.GetWidth() == kSmallPictureSize && bitmap.GetHeight() == kSmallPictureSize))
        return bitmap;
    wxImage image = bitmap.ConvertToImage();
    image.Rescale(kSmallPictureSize, kSmallPictureSize, wxIMAGE_QUALITY_NORMAL);
    return wxBitmap(image, wxBITMAP_SCREEN_DEPTH);
}

wxIconBundle LoadMainIcon()
{
    wxIconBundle icons;
    for (const int size : kMainIconSizes) {
        const wxBitmap bitmap = LoadBitmapFile(ResourcePath(wxString::Format("icons/quorvel-%d.png", size)));
        if (bitmap.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(bitmap);
            icons.AddIcon(icon);
        }
    }
    return icons;
}
