#pragma once

#include <wx/string.h>
#include <wx/treebase.h>

// The job list filter that an item of the navigation tree stands for:
// "Home", "All Jobs", "Failed", "Running", "Scheduled", "Warnings" or
// "Disabled".
class NavigationItemData : public wxTreeItemData {
public:
    explicit NavigationItemData(const wxString& name) : name(name) {}

    wxString GetName() const { return name; }

private:
    wxString name;
};
