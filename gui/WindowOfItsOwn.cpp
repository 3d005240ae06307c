/*
 * Gives a parentless dialog the program's icons and, under GTK, a normal window's type hint,
 * looked up by name once, so the window manager handles it as its own window.
 */
#include "gui/WindowOfItsOwn.h"

#include <wx/toplevel.h>

#include "gui/Bitmaps.h"
#include "gui/GtkFunction.h"

void MakeWindowOfItsOwn(wxTopLevelWindow& window)
{
    window.SetIcons(LoadMainIcon());
#ifdef __WXGTK__
    // GDK_WINDOW_TYPE_HINT_NORMAL in place of the dialog's.
    constexpr int kNormalWindow = 0;
    using SetTypeHint = void (*)(void*, int);
    static const SetTypeHint setTypeHint = LookUpGtk<SetTypeHint>("gtk_window_set_type_hint");
    if (setTypeHint && window.GetHandle())
        setTypeHint(window.GetHandle(), kNormalWindow);
#endif
}
