#pragma once

// A main window that records every text written to the Status column of the
// job list, as "title: text", in order, and does nothing else.

#include <string>
#include <vector>

#include <wx/string.h>

#include "core/ui/MainWindowView.h"

namespace quorvel::test {

class StatusCellRecorder : public MainWindowView {
public:
    void SetJobCellText(const wxString& text, const wxString& jobTitle, unsigned column) override
    {
        if (column == StatusColumn)
            written.push_back((jobTitle + ": " + text).utf8_string());
    }
    void ShowInfoMessage(const wxString&, int) override {}
    void ClearJobList() override {}
    void SetStatusBarText(const wxString&, int) override {}
    void RemoveLoadLayoutMenuItem(const wxString&) override {}

    std::vector<std::string> written;
};

}  // namespace quorvel::test
