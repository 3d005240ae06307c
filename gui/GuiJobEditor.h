#pragma once

#include "core/ui/JobEditor.h"

// The job editor as a modal JobDialog without a parent.
class GuiJobEditor : public JobEditor {
public:
    bool Edit(Job& job, bool editing, int page, const SaveStep& save) override;
};
