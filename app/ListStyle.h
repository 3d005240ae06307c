#pragma once

class wxDataViewCtrl;

// Gives a list its window style (rules, alternate row colours) also after
// it was created: GTK's list reads the rules only when it is made, so they
// are passed on to it directly, and it draws no alternate row colours of
// its own, so a list with a striped store stripes its rows itself.
void ApplyListStyle(wxDataViewCtrl& list, long style);
