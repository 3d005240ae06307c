#pragma once

#include <wx/infobar.h>

// The strip under the job list in which short messages appear.
class InfoBar : public wxInfoBarGeneric {
public:
    using wxInfoBarGeneric::wxInfoBarGeneric;
};
