#pragma once

// The job editor as the code below the windows sees it. The program's
// windows install the real editor (a modal dialog) with
// Installed<JobEditor>; with none installed no job can be edited.
//
// Threads: GUI thread only (the editor is a modal dialog).

#include <functional>
#include <optional>

#include "core/ui/Installed.h"
#include "core/ui/JobEditorRules.h"

class Job;

class JobEditor {
public:
    // What "Save Job" does with the job once the editor's own checks have
    // passed, while the editor is still open: the opener stores it (lists
    // it, writes its file). A problem returned is shown on its page and the
    // editor stays open with the user's input; none closes the editor as
    // saved. An empty step stores nothing.
    using SaveStep = std::function<std::optional<JobSaveProblem>(Job& job)>;

    // Opens the editor on `job`, showing page `page` first (0 Basics,
    // 1 Schedules, 2 Pre/Post Backup Actions, 3 Filters, 4 Options,
    // 5 Locations). `editing` is false for a new job. True when the user
    // saved (and `save` took the job): `job` then holds the edited values.
    // False when the user cancelled: `job` is unchanged.
    virtual bool Edit(Job& job, bool editing, int page, const SaveStep& save) = 0;

    // Edits through the installed editor; false (nothing edited, `job`
    // unchanged) when none is installed.
    static bool EditWithCurrent(Job& job, bool editing, int page, const SaveStep& save = SaveStep())
    {
        JobEditor* editor = Installed<JobEditor>::Current();
        return editor && editor->Edit(job, editing, page, save);
    }

protected:
    ~JobEditor() = default;
};
