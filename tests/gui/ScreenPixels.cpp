/*
 * Reads what the X display shows through Xlib. ScreenImage opens its own connection, checks that
 * the area lies wholly on the default screen, copies it with XGetImage and turns each pixel into
 * RGB using the image's channel masks. ScreenColourAt reads a 1 x 1 area. Any failed step gives a
 * not-ok wxImage or an invalid wxColour.
 */
#include "ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quorvel::test {

namespace {

// The channel of `pixel` that `mask` selects, as 0 to 255.
unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    // With a zero mask the shift loop below would never end, so the channel reads as 0.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long most = mask >> shift;
    // Scales the field to its full range. Mask 0xF800 gives shift 11 and most 31, so a field of 31
    // becomes 255 and a field of 16 becomes 131.
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / most);
}

}  // namespace

wxImage ScreenImage(const wxRect& area)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return wxImage();
    // The display refuses, ending the program, to read past its edges.
    const int screen = DefaultScreen(display);
    const wxRect whole(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    if (area.IsEmpty() || !whole.Contains(area)) {
        XCloseDisplay(display);
        return wxImage();
    }
    wxImage picture;
    // If XGetImage fails, `picture` stays a default, not-ok image. The display connection is
    // closed on every path.
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                                  static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), AllPlanes,
                                  ZPixmap)) {
        picture.Create(area.width, area.height);
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.SetRGB(x, y, Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                               Channel(pixel, image->blue_mask));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return picture;
}

wxColour ScreenColourAt(const wxPoint& at)
{
    const wxImage picture = ScreenImage(wxRect(at, wxSize(1, 1)));
    if (!picture.IsOk())
        return wxColour();
    return wxColour(picture.GetRed(0, 0), picture.GetGreen(0, 0), picture.GetBlue(0, 0));
}

}  // namespace quorvel::test
