#pragma once

// The cells of a list column that holds file or folder paths. The list
// keeps each path exactly, so that a row read back gives the path itself
// (to find, open or delete the file), while the cell shows its readable
// form (platform::ShownName): a toolkit cell shows text only, and the bytes
// of a name that are no text would come out as garbage or not at all.

#include <wx/dataview.h>

class ShownNameRenderer : public wxDataViewTextRenderer {
public:
    ShownNameRenderer();

    bool SetValue(const wxVariant& value) override;
};

// Appends a column of such cells to `list`, as its AppendTextColumn appends
// a column of text cells.
wxDataViewColumn* AppendShownNameColumn(wxDataViewListCtrl* list, const wxString& label, int width,
                                        wxAlignment align, int flags);
