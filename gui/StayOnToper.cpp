/*
 * The weak reference guards both toggles, and each checks the style first.
 */
#include "gui/StayOnToper.h"

StayOnToper::StayOnToper(wxWindow* kept) : window(kept)
{
    if (window && !window->HasFlag(wxSTAY_ON_TOP))
        window->ToggleWindowStyle(wxSTAY_ON_TOP);
}

StayOnToper::~StayOnToper()
{
    if (window && window->HasFlag(wxSTAY_ON_TOP))
        window->ToggleWindowStyle(wxSTAY_ON_TOP);
}
