#pragma once

// What a list's rows need from the toolkit that the list control does not
// offer: each falls back on the control's own call elsewhere.

#include <wx/dataview.h>

// Puts the toolkit's cursor, from which the arrow keys move, on the row and
// selects it. The control's SetCurrentItem leaves the cursor where it was
// once rows have been removed and added.
void PutCursorOnRow(wxDataViewListCtrl& list, unsigned row);

// Scrolls the list at once, as little as it takes, so that it shows all of
// the row. The control's EnsureVisible glides there over the next frames,
// so the row's place read just after it is the place it had before.
void BringRowIntoSightAtOnce(wxDataViewListCtrl& list, unsigned row);
