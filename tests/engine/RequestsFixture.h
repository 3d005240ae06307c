#pragma once

// The tests of requests over backup chains (restores asked for, snapshots):
// the request prompts and the backup picker recorded and scripted.

#include <wx/filefn.h>

#include "core/ui/Installed.h"
#include "ChangesFixture.h"
#include "RequestFakes.h"

namespace quorvel::test::changes {

class RequestsFixture : public ChangesFixture {
protected:
    void SetUp() override
    {
        ChangesFixture::SetUp();
        requestPromptsInstalled = Installed<RequestPrompts>(requestPrompts);
        pickerInstalled = Installed<BackupPicker>(picker);
    }
    void TearDown() override
    {
        pickerInstalled.Uninstall();
        requestPromptsInstalled.Uninstall();
        ChangesFixture::TearDown();
    }

    // Runs a snapshot of the file at the archive to its end; the path it
    // was saved to, or empty when nothing was saved.
    wxString SaveSnapshot(const Job& job, const wxString& relative, const wxString& archive)
    {
        picker.pick = archive;
        requestPrompts.saveTo = PathOf(wxString::Format("saved-%d", ++saves));
        engine->ShowSnapshots(job.GetSource() + relative);
        EXPECT_TRUE(WaitForIdle(2 * SourceBytes(job)));
        return wxFileExists(requestPrompts.saveTo) ? requestPrompts.saveTo : wxString();
    }

    quorvel::test::RecordingRequestPrompts requestPrompts;
    Installed<RequestPrompts> requestPromptsInstalled;
    quorvel::test::ScriptedBackupPicker picker;
    Installed<BackupPicker> pickerInstalled;
    int saves = 0;
};

}  // namespace quorvel::test::changes
