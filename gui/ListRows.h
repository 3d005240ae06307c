#pragma once

// What a list's rows need from the toolkit that the list control does not
// offer: each falls back on the control's own call elsewhere.

#include <vector>

#include <wx/dataview.h>

// The ids of the list's items in the order the list shows them, sorted by a
// column or not; empty where the toolkit does not tell.
std::vector<void*> ShownItemIds(wxDataViewCtrl& list);

// Puts the toolkit's cursor, from which the arrow keys move, on the row
// (the row's number in the list's store, wherever the list shows it) and
// selects it. The control's SetCurrentItem leaves the cursor where it was
// once rows have been removed and added.
void PutCursorOnRow(wxDataViewListCtrl& list, unsigned row);

// Makes the row the selected one, the one the arrow keys go on from, and
// scrolls the list to show it: the row a command has just made or changed,
// which the user reads and works on next.
void MakeRowCurrent(wxDataViewListCtrl& list, unsigned row);

// Scrolls the list at once, as little as it takes, so that it shows all of
// the row. The control's EnsureVisible glides there over the next frames,
// so the row's place read just after it is the place it had before.
void BringRowIntoSightAtOnce(wxDataViewListCtrl& list, unsigned row);
