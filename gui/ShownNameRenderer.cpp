/*
 * Shows path cells through platform::ShownName while the model keeps the exact path.
 */
#include "gui/ShownNameRenderer.h"

#include "platform/ExactFileNames.h"

ShownNameRenderer::ShownNameRenderer() : wxDataViewTextRenderer(GetDefaultType(), wxDATAVIEW_CELL_INERT) {}

bool ShownNameRenderer::SetValue(const wxVariant& value)
{
    return wxDataViewTextRenderer::SetValue(wxVariant(platform::ShownName(value.GetString())));
}

wxDataViewColumn* AppendShownNameColumn(wxDataViewListCtrl* list, const wxString& label, int width,
                                        wxAlignment align, int flags)
{
    // The new column reads the model column equal to the current column count: the third column
    // appended reads model column 2.
    const unsigned modelColumn = list->GetColumnCount();
    auto* column = new wxDataViewColumn(label, new ShownNameRenderer(), modelColumn, width, align, flags);
    list->AppendColumn(column);
    return column;
}
