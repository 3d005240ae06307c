#pragma once

// Answers the job editor through wx's testing hook as a user would: fills
// its controls, then presses Save Job.

#include <functional>
#include <utility>

#include "DialogTesting.h"
#include "gui/editors/JobDialog.h"

namespace quorvel::test {

// The job editor's controls, reached through pointers to its members.
struct JobEditorControls : JobDialog {
    static constexpr auto title = &JobEditorControls::m_titleText;
    static constexpr auto description = &JobEditorControls::m_descriptionText;
    static constexpr auto documents = &JobEditorControls::m_documentsCheck;
    static constexpr auto source = &JobEditorControls::m_sourcePicker;
    static constexpr auto destination = &JobEditorControls::m_destinationPicker;
    static constexpr auto excludedFiles = &JobEditorControls::m_excludedFilesList;
    static constexpr auto excludedFolders = &JobEditorControls::m_excludedFoldersList;
    static constexpr auto save = &JobEditorControls::m_saveJobButton;
};

// Fills the job editor as a user would (`fill`), then presses Save Job.
class ExpectJobEditorSaved : public wxExpectModalBase<JobDialog, ExpectJobEditorSaved> {
public:
    explicit ExpectJobEditorSaved(std::function<void(JobDialog&)> fill) : fill(std::move(fill)) {}

protected:
    int OnInvoked(JobDialog* editor) const override
    {
        fill(*editor);
        Press(editor->*JobEditorControls::save);
        return editor->GetReturnCode();
    }

    std::function<void(JobDialog&)> fill;
};

}  // namespace quorvel::test
