#pragma once

// Recording stand-ins for the windows of the snapshot and restore requests.

#include <functional>
#include <vector>

#include <wx/string.h>

#include "core/ui/BackupPicker.h"
#include "core/ui/JobEditor.h"
#include "core/ui/RequestPrompts.h"
#include "jobs/Job.h"

namespace quorvel::test {

// Records every message and question, and answers as set.
class RecordingRequestPrompts : public RequestPrompts {
public:
    struct Message {
        wxString text;
        wxString caption;
        Icon icon;
    };
    struct SaveDialog {
        wxString title;
        wxString filePath;
        wxString filter;
    };

    void ShowMessage(const wxString& text, const wxString& caption, Icon icon) override
    {
        messages.push_back({text, caption, icon});
        if (whileMessageShown)
            whileMessageShown();
    }
    bool AskYesNo(const wxString& text, const wxString& caption) override
    {
        questions.push_back({text, caption, Icon::Information});
        return answerYes;
    }
    int ChooseOne(const wxString& message, const wxString& caption, const std::vector<wxString>& offered) override
    {
        choices.push_back(offered);
        questions.push_back({message, caption, Icon::Information});
        return chosenIndex;
    }
    wxString ChooseSaveLocation(const wxString& title, const wxString& filePath, const wxString& filter) override
    {
        saveDialogs.push_back({title, filePath, filter});
        if (whileSaveDialogOpen)
            whileSaveDialogOpen();
        return saveTo;
    }

    bool answerYes = false;
    int chosenIndex = -1;
    wxString saveTo;
    std::function<void()> whileSaveDialogOpen;
    std::function<void()> whileMessageShown;

    std::vector<Message> messages;
    std::vector<Message> questions;
    std::vector<std::vector<wxString>> choices;
    std::vector<SaveDialog> saveDialogs;
};

// Picks the archive set in `pick` when it is offered; records what it was
// offered. `whilePicking` runs while the picker is open.
class ScriptedBackupPicker : public BackupPicker {
public:
    PickedBackup Pick(const BackupCatalogue& backups, bool snapshots) override
    {
        offered.push_back(backups);
        askedForSnapshots.push_back(snapshots);
        if (whilePicking)
            whilePicking();
        for (const auto& entry : backups) {
            if (entry.second.first == pick)
                return PickedBackup{entry.second.first, entry.second.second};
        }
        return PickedBackup();
    }

    wxString pick;
    std::function<void()> whilePicking;
    std::vector<BackupCatalogue> offered;
    std::vector<bool> askedForSnapshots;
};

// Records the jobs it is opened on; saves with the changes in `edit`. A
// save the opener's step refuses is recorded, and then cancelled.
class RecordingJobEditor : public JobEditor {
public:
    bool Edit(Job& job, bool editing, int page, const SaveStep& step) override
    {
        opened.push_back(job);
        openedForEditing.push_back(editing);
        openedOnPage.push_back(page);
        if (!save)
            return false;
        Job edited = job;
        if (edit)
            edit(edited);
        if (step) {
            if (const auto problem = step(edited)) {
                refused.push_back(problem->message);
                return false;
            }
        }
        job = edited;
        return true;
    }

    bool save = false;
    std::function<void(Job&)> edit;
    std::vector<Job> opened;
    std::vector<bool> openedForEditing;
    std::vector<int> openedOnPage;
    std::vector<wxString> refused;
};

}  // namespace quorvel::test
