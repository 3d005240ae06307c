// File > Export > Jobs and File > Import > Jobs on the real main window:
// the file dialogs, the picker and the messages answered through wx's
// testing hook, the jobs file, rows and job files checked afterwards.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include <wx/checklst.h>
#include <wx/dataview.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "QuestionExpectations.h"
#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "gui/dialogs/ImportExportDialog.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "support/EventLoop.h"
#include "support/ExchangeJobs.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

using quorvel::test::ExpectMessage;
using quorvel::test::JobElement;
using quorvel::test::Press;
using quorvel::test::RunEventLoopUntil;
using Texts = std::vector<wxString>;

namespace {

// Exposes the frame's jobs list and sends the two exchange commands as menu events, so each test
// reaches the same handler a menu click does.
class ExchangeFrame : public QuorvelFrame {
public:
    using AppFrame::m_jobsList;

    void Export() { Send(ID_EXPORT_JOBS); }
    void Import() { Send(ID_IMPORT_JOBS); }

private:
    // Carried out inside a running event loop, as the menu's events are.
    void Send(int id)
    {
        // Set by the queued call; the wait below pumps events until the handler, and any modal
        // dialog it opens, has returned.
        bool done = false;
        CallAfter([this, id, &done] {
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(this);
            // Runs the frame's handler for the menu id inside the queued call, within the running
            // event loop.
            ProcessWindowEvent(command);
            done = true;
        });
        EXPECT_TRUE(RunEventLoopUntil([&] { return done; }));
    }
};

// The file dialog of either command, its texts checked, `path` chosen (or
// cancelled when empty).
class ExpectJobsFileDialog : public wxExpectModalBase<wxFileDialog, ExpectJobsFileDialog> {
public:
    ExpectJobsFileDialog(bool save, const wxString& path) : save(save), path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        // Both commands are expected to open their file dialog with no parent window.
        EXPECT_EQ(dialog->GetParent(), nullptr);
        if (save) {
            EXPECT_EQ(dialog->GetMessage(), "Save Quorvel jobs file");
            // The suggested name must be "QuorvelExportedJobs", then four digits, then five groups
            // of a dash and two digits, then the ".quorveljobs" extension.
            EXPECT_TRUE(wxRegEx("^QuorvelExportedJobs[0-9]{4}(-[0-9]{2}){5}\\.quorveljobs$")
                            .Matches(dialog->GetFilename()))
                << dialog->GetFilename();
            EXPECT_TRUE(dialog->HasFlag(wxFD_SAVE) && dialog->HasFlag(wxFD_OVERWRITE_PROMPT));
        } else {
            EXPECT_EQ(dialog->GetMessage(), "Open Quorvel jobs file");
            EXPECT_EQ(dialog->GetWildcard(), "Quorvel jobs files (*.quorveljobs)|*.quorveljobs");
            EXPECT_TRUE(dialog->HasFlag(wxFD_OPEN) && dialog->HasFlag(wxFD_FILE_MUST_EXIST));
        }
        // An empty path answers Cancel, after which the command is expected to write or list
        // nothing.
        if (path.empty())
            return wxID_CANCEL;
        dialog->SetPath(path);
        // The toolkit's chooser takes the file once it has read its folder.
        EXPECT_TRUE(RunEventLoopUntil([&] { return dialog->GetPath() == path; })) << dialog->GetPath();
        return wxID_OK;
    }

private:
    bool save;
    wxString path;
};

// The picker: its rows checked, the rows at `tick` ticked and OK pressed.
class ExpectPicker : public wxExpectModalBase<ImportExportDialog, ExpectPicker> {
public:
    ExpectPicker(const Texts& rows, const std::vector<int>& tick) : rows(rows), tick(tick) {}

protected:
    int OnInvoked(ImportExportDialog* dialog) const override
    {
        // The list is found by its window name "listBox"; when it is missing or not a check list,
        // the test fails and Cancel is returned so the command can still finish.
        auto* list = dynamic_cast<wxCheckListBox*>(wxWindow::FindWindowByName("listBox", dialog));
        if (!list) {
            ADD_FAILURE() << "no list";
            return wxID_CANCEL;
        }
        Texts shown;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            shown.push_back(list->GetString(i));
        EXPECT_EQ(shown, rows);
        // Indices are picker rows: with rows {"Alpha", "Beta", "Gamma"} and tick {1, 2}, Beta and
        // Gamma are ticked.
        for (int row : tick)
            list->Check(row);
        Press(dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK)));
        // The modal result is whatever return code the dialog holds once OK has been pressed.
        return dialog->GetReturnCode();
    }

private:
    Texts rows;
    std::vector<int> tick;
};

// The summary of an import that did not take every ticked job, then the
// jobs that failed, each with its file and why.
wxString Summary(int imported, int skipped, int failed, const Texts& failures = {})
{
    // Summary(1, 1, 0) yields "Job Import: 1 job(s) imported, 1 skipped, 0 failed." followed by
    // the two fixed explanation lines; each failure is appended on a line of its own.
    wxString summary =
        wxString::Format("Job Import: %d job(s) imported, %d skipped, %d failed.\n"
                         "Skipped: the job holds invalid values, or its title already belongs to another job "
                         "(titles that differ only in case count as one).\n"
                         "Failed: the job file could not be written, so the job was not listed.",
                         imported, skipped, failed);
    for (const wxString& failure : failures)
        summary << "\n" << failure;
    return summary;
}

// The line of a job whose file the Jobs folder, which the user may not
// write, refused.
wxString NotWritten(const wxString& title)
{
    // NotWritten("Beta") quotes the title, then names the path SettingsFileParser gives for Beta's
    // job file.
    return "\"" + title + "\": cannot create a file beside " + SettingsFileParser::JobFilePath(title) +
           ": Permission denied";
}

JobManager& Jobs()
{
    // The job manager held by the Manager singleton, which the frame's rows are compared against.
    return *Manager::Instance()->GetJobManager();
}

// Each test builds a fresh ExchangeFrame in SetUp and destroys it in TearDown.
class QuorvelFrameJobsExchangeTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Defaults are loaded before the frame is built, so each test's window starts from the
        // same settings.
        Manager::Instance()->GetConfigManager()->LoadDefaults();
        frame = new ExchangeFrame;
    }

    void TearDown() override
    {
        frame->Destroy();
        // wx deletes a destroyed top-level window during idle processing; running it here removes
        // the frame before the base class tears down.
        wxTheApp->ProcessIdle();
        DialogTest::TearDown();
    }

    void List(std::initializer_list<const char*> titles)
    {
        for (const char* title : titles) {
            Job job = quorvel::test::PlainJob(title);
            // The -1 is passed as the position; a failed add ends only this helper, not the
            // calling test.
            ASSERT_TRUE(Jobs().AddJob(job, -1));
        }
    }

    Texts RowTitles() const
    {
        Texts titles;
        // Column 0 of each row, from top to bottom, so the checks also cover where imported rows
        // land.
        for (int row = 0; row < frame->m_jobsList->GetItemCount(); ++row)
            titles.push_back(frame->m_jobsList->GetTextValue(row, 0));
        return titles;
    }

    wxString ExchangeFile(const wxString& name, const std::string& jobs)
    {
        // Only the <Jobs> element is built here; ExchangeFileText supplies the rest of the file's
        // text.
        return WriteFile(name, quorvel::test::ExchangeFileText("<Jobs>" + jobs + "</Jobs>"));
    }

    ExchangeFrame* frame = nullptr;
};

TEST_F(QuorvelFrameJobsExchangeTest, ExportWritesThePickedJobsAndSaysSo)
{
    List({"Alpha", "Beta", "Gamma"});
    const wxString path = PathOf("picked.quorveljobs");

    // Cancelled first, so the expected file must not exist afterwards.
    wxTEST_DIALOG(frame->Export(), ExpectJobsFileDialog(true, ""));
    EXPECT_FALSE(wxFileExists(path)) << "a cancelled file dialog writes nothing";

    wxTEST_DIALOG(frame->Export(), ExpectJobsFileDialog(true, path), ExpectPicker({"Alpha", "Beta", "Gamma"}, {1, 2}),
                  ExpectMessage("Job Export Completed Successfully!"));
    std::vector<Job> written;
    // The written file is read back, and only the ticked jobs are expected, in row order.
    ASSERT_TRUE(SettingsFileParser::ReadJobsExchangeFile(path, written));
    Texts titles;
    for (const Job& job : written)
        titles.push_back(job.GetTitle());
    EXPECT_EQ(titles, (Texts{"Beta", "Gamma"}));
}

TEST_F(QuorvelFrameJobsExchangeTest, ImportListsThePickedJobsAndCountsTheOnesLeftOut)
{
    List({"Alpha"});
    const wxString clean = ExchangeFile("clean.quorveljobs", JobElement("Beta") + JobElement("Gamma"));
    // Only row 1, Gamma, is ticked, so Beta gets neither a row nor a job file.
    wxTEST_DIALOG(frame->Import(), ExpectJobsFileDialog(false, clean), ExpectPicker({"Beta", "Gamma"}, {1}),
                  ExpectMessage("Job Import Completed Successfully!"));
    EXPECT_EQ(RowTitles(), (Texts{"Alpha", "Gamma"}));
    EXPECT_TRUE(wxFileExists(SettingsFileParser::JobFilePath("Gamma")));
    EXPECT_FALSE(wxFileExists(SettingsFileParser::JobFilePath("Beta")));

    const wxString clashing = ExchangeFile("clashing.quorveljobs", JobElement("Alpha") + JobElement("Delta"));
    // Alpha has the title of the job already listed and is counted as skipped; Delta is imported
    // and appended after Gamma.
    wxTEST_DIALOG(frame->Import(), ExpectJobsFileDialog(false, clashing), ExpectPicker({"Alpha", "Delta"}, {0, 1}),
                  ExpectMessage(Summary(1, 1, 0)));
    EXPECT_EQ(RowTitles(), (Texts{"Alpha", "Gamma", "Delta"}));
    EXPECT_EQ(Jobs().FindJobByTitle("Alpha").GetDescription(), "Alpha files") << "the listed Alpha stays";
}

TEST_F(QuorvelFrameJobsExchangeTest, ImportOfAFileThatDoesNotLoadSaysSoAndListsNothing)
{
    List({"Alpha"});
    // The text stops without closing its elements, so the file cannot be read, and the message
    // carries its path.
    const wxString damaged = WriteFile("damaged.quorveljobs", "<QuorvelJobs><Jobs>" + JobElement("Beta"));
    wxTEST_DIALOG(frame->Import(), ExpectJobsFileDialog(false, damaged),
                  ExpectMessage("The jobs file could not be read: " + damaged));
    EXPECT_EQ(RowTitles(), Texts{"Alpha"});

    // A cancelled file dialog or picker lists nothing either, silently.
    const wxString clean = ExchangeFile("clean.quorveljobs", JobElement("Beta"));
    wxTEST_DIALOG(frame->Import(), ExpectJobsFileDialog(false, ""));
    // Cancelling the picker after a valid file must list nothing, and neither cancel is expected
    // to bring a message.
    wxTEST_DIALOG(frame->Import(), ExpectJobsFileDialog(false, clean), wxExpectDismissableModal<ImportExportDialog>(wxID_CANCEL));
    EXPECT_EQ(RowTitles(), Texts{"Alpha"});
}

TEST_F(QuorvelFrameJobsExchangeTest, ImportWhoseJobFileCannotBeWrittenDoesNotClaimSuccess)
{
    // The whole check is skipped whenever RanAsUnprivilegedUser returns true.
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString jobsFolder = wxPathOnly(SettingsFileParser::JobFilePath("Beta"));
    ASSERT_TRUE(wxFileName::Mkdir(jobsFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // Mode 0500 leaves the owner read and search rights on the Jobs folder but no write right.
    ASSERT_EQ(0, ::chmod(jobsFolder.fn_str(), 0500));
    const wxString one = ExchangeFile("one.quorveljobs", JobElement("Beta"));
    wxTEST_DIALOG(frame->Import(), ExpectJobsFileDialog(false, one), ExpectPicker({"Beta"}, {0}),
                  ExpectMessage(Summary(0, 0, 1, {NotWritten("Beta")})));
    EXPECT_EQ(RowTitles(), Texts{}) << "a job without its file is not listed";

    // Delta gets the second argument "relative/"; in both imports of this file it is the one
    // counted as skipped, never as failed.
    const wxString three = ExchangeFile("three.quorveljobs", JobElement("Beta") + JobElement("Gamma") +
                                                                 JobElement("Delta", "relative/"));
    wxTEST_DIALOG(frame->Import(), ExpectJobsFileDialog(false, three),
                  ExpectPicker({"Beta", "Gamma", "Delta"}, {0, 1, 2}),
                  ExpectMessage(Summary(0, 1, 2, {NotWritten("Beta"), NotWritten("Gamma")})));
    EXPECT_EQ(RowTitles(), Texts{});

    // With write right restored, the same file imports Beta and Gamma, while Delta is still
    // skipped, giving Summary(2, 1, 0).
    ASSERT_EQ(0, ::chmod(jobsFolder.fn_str(), 0700));
    wxTEST_DIALOG(frame->Import(), ExpectJobsFileDialog(false, three),
                  ExpectPicker({"Beta", "Gamma", "Delta"}, {0, 1, 2}), ExpectMessage(Summary(2, 1, 0)));
    EXPECT_EQ(RowTitles(), (Texts{"Beta", "Gamma"}));
    EXPECT_TRUE(wxFileExists(SettingsFileParser::JobFilePath("Gamma")));
}

}  // namespace
