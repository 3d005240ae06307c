#pragma once

// A list's column headers as the display shows them, clicked with the
// display's mouse as a user clicks them, and the order the list then shows.

#include <string>
#include <vector>

#include <wx/dataview.h>
#include <wx/gdicmn.h>

namespace quorvel::test {

// The column's header on the screen; empty where the toolkit does not tell.
wxRect HeaderOnScreen(wxDataViewColumn& column);

// The width the column's header needs to show all of its title and, when
// the list is sorted by the column, the arrow of its order; 0 where the
// toolkit does not tell.
int HeaderWidthNeeded(wxDataViewColumn& column);

// A click of the display's mouse on the middle of the column's header; waits
// until the list is sorted by the column in the order a click on it gives,
// `ascending` (the first click on a column sorts it ascending, the next
// descending), and fails the test when it is not. The list's window must be
// shown on top, with the header in sight.
void ClickHeader(wxDataViewListCtrl& list, wxDataViewColumn& column, bool ascending);

// The cells of the model column (UTF-8), from the top, in the order the
// list shows its rows.
std::vector<std::string> ShownColumn(wxDataViewListCtrl& list, unsigned column);

}  // namespace quorvel::test
