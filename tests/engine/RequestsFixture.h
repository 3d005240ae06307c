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

    // A chain of three backups over a changing source, in `chain`: full,
    // differential, incremental; each with the tree it saw.
    void MakeChain(const Job& job)
    {
        WriteBytes(job.GetSource() + "a.txt", "first");
        WriteBytes(job.GetSource() + "b/c.bin", Pattern(200000, 3));
        chain.push_back({BackupTypeFull, BackUp(job, BackupTypeFull), TreeOf(job.GetSource()), {}});
        WriteBytes(job.GetSource() + "a.txt", "second, longer");
        chain.push_back({BackupTypeDifferential, BackUp(job, BackupTypeDifferential), TreeOf(job.GetSource()), {}});
        WriteBytes(job.GetSource() + "new.txt", "new");
        chain.push_back({BackupTypeIncremental, BackUp(job, BackupTypeIncremental), TreeOf(job.GetSource()), {}});
        for (const ChainEntry& entry : chain)
            ASSERT_FALSE(entry.archive.empty());
    }

    std::vector<ChainEntry> chain;
    quorvel::test::RecordingRequestPrompts requestPrompts;
    Installed<RequestPrompts> requestPromptsInstalled;
    quorvel::test::ScriptedBackupPicker picker;
    Installed<BackupPicker> pickerInstalled;
    int saves = 0;
};

}  // namespace quorvel::test::changes
