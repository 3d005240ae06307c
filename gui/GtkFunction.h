#pragma once

// GTK is loaded by the toolkit; the few of its functions the program calls
// itself are looked up at run time, so that building needs no GTK headers.

#ifdef __WXGTK__
#include <dlfcn.h>

// The GTK function `name`, or null.
template <class Function>
Function LookUpGtk(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}
#endif
