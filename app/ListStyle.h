#pragma once

class wxDataViewCtrl;

// Gives a list its window style (rules, alternate row colours) also after
// it was created: GTK's list reads these only when it is made, so the style
// is passed on to it directly.
void ApplyListStyle(wxDataViewCtrl& list, long style);
