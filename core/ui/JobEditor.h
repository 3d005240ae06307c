#pragma once

// The job editor as the code below the windows sees it. The program's
// windows install the real editor (a modal dialog) with
// Installed<JobEditor>; with none installed no job can be edited.
//
// Threads: GUI thread only (the editor is a modal dialog).

#include "core/ui/Installed.h"

class Job;

class JobEditor {
public:
    // Opens the editor on `job`, showing page `page` first (0 Basics,
    // 1 Schedules, 2 Pre/Post Backup Actions, 3 Filters, 4 Options,
    // 5 Locations). `editing` is false for a new job. True when the user
    // saved: `job` then holds the edited values. False when the user
    // cancelled: `job` is unchanged.
    virtual bool Edit(Job& job, bool editing, int page) = 0;

    // Edits through the installed editor; false (nothing edited, `job`
    // unchanged) when none is installed.
    static bool EditWithCurrent(Job& job, bool editing, int page)
    {
        JobEditor* editor = Installed<JobEditor>::Current();
        return editor && editor->Edit(job, editing, page);
    }

protected:
    ~JobEditor() = default;
};
