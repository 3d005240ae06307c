#pragma once

// A fixture for tests that work the real main window through its commands:
// default settings, the window of type `Frame` (a QuorvelFrame made
// reachable by the test), and recorders of the system's actions and of the
// launched backups and restores, installed after the window's own so that
// they are the current ones.

#include <vector>

#include <wx/app.h>
#include <wx/filename.h>

#include "DialogTesting.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/ui/Installed.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "jobs/ScheduleTestSupport.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingRestoreLauncher.h"
#include "support/RecordingSystemActions.h"

namespace quorvel::test {

template <class Frame>
class FrameCommandsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Manager::Instance()->GetConfigManager()->LoadDefaults();
        frame = new Frame;
        systemInstalled = Installed<SystemActions>(system);
        launcherInstalled = Installed<BackupLauncher>(launcher);
        restoresInstalled = Installed<RestoreLauncher>(restores);
    }

    void TearDown() override
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        restoresInstalled.Uninstall();
        launcherInstalled.Uninstall();
        systemInstalled.Uninstall();
        DialogTest::TearDown();
    }

    // A listed job with its row; its source folder exists. With an enabled
    // nightly schedule when `scheduled`.
    Job List(const wxString& title, bool scheduled = false)
    {
        Job job;
        job.SetTitle(title);
        job.SetDescription(title + " files");
        job.SetSource(PathOf("source-" + title));
        job.SetDestination(PathOf("backups"));
        job.SetDataType(JobDataDocuments);
        job.SetComparisonMode(ComparisonCrc32Checksum);
        if (scheduled) {
            Schedule nightly;
            nightly.SetTitle("Nightly");
            nightly.SetEnabled(true);
            nightly.full = Daily({2, 0, 0});
            job.AddSchedule(nightly);
        }
        EXPECT_TRUE(wxFileName::Mkdir(job.GetSource(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        EXPECT_TRUE(Manager::Instance()->GetJobManager()->AddJob(job, -1));
        return job;
    }

    // The Title cells of the job list, from the top.
    std::vector<wxString> RowTitles() const
    {
        std::vector<wxString> titles;
        for (int row = 0; row < frame->m_jobsList->GetItemCount(); ++row)
            titles.push_back(frame->m_jobsList->GetTextValue(row, 0));
        return titles;
    }

    Frame* frame = nullptr;
    RecordingSystemActions system;
    RecordingLauncher launcher;
    RecordingRestoreLauncher restores;
    Installed<SystemActions> systemInstalled;
    Installed<BackupLauncher> launcherInstalled;
    Installed<RestoreLauncher> restoresInstalled;
};

}  // namespace quorvel::test
