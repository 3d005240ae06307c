#pragma once

// The job editor as the code below the windows sees it. The GUI registers
// the real editor (a modal dialog) at start-up; with none registered no job
// can be edited. GUI thread only.

#include <atomic>

#include "jobs/Job.h"

class JobEditor {
public:
    // Opens the editor on `job`, showing page `page` first (0 Basics,
    // 1 Schedules, 2 Pre/Post Backup Actions, 3 Filters, 4 Options,
    // 5 Locations). `editing` is false for a new job. True when the user
    // saved: `job` then holds the edited values. False when the user
    // cancelled: `job` is unchanged.
    virtual bool Edit(Job& job, bool editing, int page) = 0;

    // Makes `editor` (not owned; nullptr for none) the program's job editor
    // and returns the one registered before.
    static JobEditor* Register(JobEditor* editor) { return Registered().exchange(editor); }
    // The registered editor, or nullptr.
    static JobEditor* Current() { return Registered().load(); }

protected:
    ~JobEditor() = default;

private:
    static std::atomic<JobEditor*>& Registered()
    {
        static std::atomic<JobEditor*> registered{nullptr};
        return registered;
    }
};
