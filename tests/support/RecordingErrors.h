#pragma once

#include <vector>

#include <wx/string.h>

#include "core/ui/UserMessages.h"

namespace quorvel::test {

// Records the text of each error shown, its caption left out.
class RecordingErrors final : public UserMessages {
public:
    void ShowError(const wxString& text, const wxString&) override { shown.push_back(text); }

    std::vector<wxString> shown;
};

}  // namespace quorvel::test
