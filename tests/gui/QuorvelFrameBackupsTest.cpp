// The commands on the backup selected in the main window's backups list,
// on the real window with backups the engine made: notes edited and
// stored, a backup restored as it was, archives deleted without losing the
// backups that need them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "DisplayKeyboard.h"
#include "FileChooser.h"
#include "ForeignFocus.h"
#include "KeyboardAnswers.h"
#include "PopupFrame.h"
#include "WindowManagerDisplay.h"
#include "QuestionExpectations.h"
#include "WindowCommands.h"
#include "app/EndRequest.h"
#include "core/ConfigManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/OpenForReading.h"
#include "core/Paths.h"
#include "core/ui/RestorePrompts.h"
#include "engine/BackupEngine.h"
#include "gui/ModalDialogActivation.h"
#include "gui/RunningCommand.h"
#include "gui/dialogs/BackupNotesDialog.h"
#include "gui/dialogs/LogDialog.h"
#include "gui/dialogs/LogListDialog.h"
#include "gui/dialogs/RestoreQuestions.h"
#include "gui/editors/JobDialog.h"
#include "jobs/Job.h"
#include "jobs/JobDetails.h"
#include "jobs/JobManager.h"
#include "support/DiskFlushes.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"
#include "support/Unprivileged.h"
#include "support/WaitLimits.h"

using quorvel::test::ExpectQuestion;
using quorvel::test::PopupFrame;
using quorvel::test::RunEventLoopUntil;
using Texts = std::vector<wxString>;
using Tree = std::map<wxString, std::string>;

namespace {

JobManager& Jobs()
{
    return *Manager::Instance()->GetJobManager();
}

ConfigManager& Config()
{
    return *Manager::Instance()->GetConfigManager();
}

// The note editor: its title and the note it opened with checked, then
// `typed` entered and Save pressed, or Cancel when `save` is false.
class ExpectNoteEditor : public wxExpectModalBase<BackupNotesDialog, ExpectNoteEditor> {
public:
    // `meanwhile` is carried out first, while the editor is open.
    ExpectNoteEditor(const wxString& title, const wxString& shown, const wxString& typed, bool save = true,
                     std::function<void()> meanwhile = {})
        : title(title), shown(shown), typed(typed), save(save), meanwhile(std::move(meanwhile))
    {
    }

protected:
    int OnInvoked(BackupNotesDialog* editor) const override
    {
        if (meanwhile)
            meanwhile();
        EXPECT_EQ(editor->GetTitle(), title);
        wxTextCtrl* note = nullptr;
        for (wxWindow* child : editor->GetChildren()) {
            if (auto* found = dynamic_cast<wxTextCtrl*>(child))
                note = found;
        }
        EXPECT_NE(note, nullptr);
        if (!note)
            return wxID_CANCEL;
        EXPECT_EQ(note->GetValue(), shown);
        note->ChangeValue(typed);
        for (wxWindow* child : editor->GetChildren()) {
            auto* button = dynamic_cast<wxButton*>(child);
            if (button && button->GetLabel() == (save ? "Save" : "Cancel")) {
                quorvel::test::Press(button);
                return editor->GetReturnCode();
            }
        }
        ADD_FAILURE() << "no button";
        return wxID_CANCEL;
    }

private:
    wxString title;
    wxString shown;
    wxString typed;
    bool save;
    std::function<void()> meanwhile;
};

// A Yes/No message box: its text and caption checked, answered `button`.
class ExpectYesNo : public wxExpectModalBase<wxMessageDialog, ExpectYesNo> {
public:
    ExpectYesNo(const wxString& text, int button) : text(text), button(button) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), text);
        EXPECT_EQ(dialog->GetTitle(), "Confirm Action:");
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxYES_NO);
        return button;
    }

private:
    wxString text;
    int button;
};

// The error that a delete which failed shows.
class ExpectError : public wxExpectModalBase<wxMessageDialog, ExpectError> {
public:
    explicit ExpectError(const wxString& text) : text(text) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), text);
        EXPECT_EQ(dialog->GetTitle(), "Quorvel");
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxICON_ERROR);
        return wxID_OK;
    }

private:
    wxString text;
};

// An error that names `named`, whatever else it says.
class ExpectErrorNaming : public wxExpectModalBase<wxMessageDialog, ExpectErrorNaming> {
public:
    explicit ExpectErrorNaming(const wxString& named) : named(named) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_TRUE(dialog->GetMessage().Contains(named)) << dialog->GetMessage();
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxICON_ERROR);
        return wxID_OK;
    }

private:
    wxString named;
};

class RestoreInto : public RestorePrompts {
public:
    wxString ChooseFolder(const wxString&, bool) override { return folder; }
    Answer Ask(const wxString&, const wxString&) override { return Answer::Yes; }
    wxString folder;
};

class QuorvelFrameBackupsTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Config().LoadDefaults();
        Config().SetBool("AskBackupDelete", false);
        Config().SetBool("AskBackupRestore", false);
        frame = new PopupFrame;
        promptsInstalled = Installed<RestorePrompts>(prompts);
    }

    void TearDown() override
    {
        // A test may have closed it.
        if (QuorvelFrame::Live() == frame)
            frame->Destroy();
        wxTheApp->ProcessIdle();
        promptsInstalled.Uninstall();
        DialogTest::TearDown();
    }

    // The job "Photos", listed, with one backup of each kind in its list,
    // the source changed before each; `states` gets the source each saw.
    void MakeChain()
    {
        Job job;
        job.SetTitle("Photos");
        job.SetSource(PathOf("source"));
        job.SetDestination(PathOf("backups"));
        job.SetDataType(JobDataDocuments);
        job.SetComparisonMode(ComparisonCrc32Checksum);
        ASSERT_TRUE(wxFileName::Mkdir(job.GetSource(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(wxFileName::Mkdir(job.GetDestination(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(Jobs().AddJob(job, -1));
        BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
        WriteFile("source/album/one.jpg", std::string(100000, 'x'));
        const std::vector<std::pair<std::string, void (BackupEngine::*)(const Job&)>> steps = {
            {"first", &BackupEngine::CreateFullBackup},
            {"second", &BackupEngine::CreateDifferentialBackup},
            {"third", &BackupEngine::CreateIncrementalBackup},
        };
        for (const auto& [text, create] : steps) {
            WriteFile("source/notes.txt", text);
            if (text == "third")
                WriteFile("source/album/two.jpg", "added last");
            states.push_back(TreeOf(PathOf("source/")));
            (engine.*create)(Jobs().FindJobByTitle("Photos"));
            ASSERT_TRUE(RunEventLoopUntil(
                [&] { return engine.GetActiveOperationCount() == 0 && !engine.IsAnyWorkerAlive(); },
                quorvel::test::WorkWaitLimit(1 << 20)));
            quorvel::test::DrainEventLoop();
        }
        ASSERT_EQ(Archives().size(), 3u);
        frame->Select(frame->m_jobsList, 0);
        ASSERT_TRUE(RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 3; }));
    }

    // After a reading of the backups, the job's news it queued for the
    // window ask for the job's backups again, and each asking fills the list
    // anew when it is done: the list is emptied and asked for once more, so
    // that the one filling waited for next is the last.
    void ShowTheJobsBackupsAfterItsNews()
    {
        quorvel::test::DrainEventLoop();
        frame->m_backupsList->DeleteAllItems();
        frame->Select(frame->m_jobsList, 0);
    }

    // A file listed as the job's newest backup beside the chain's archives,
    // which a CheckHeldAtOpening holds its reader on; no whole archive, so
    // that its header is not read. Its path.
    wxString ListHeldBackup()
    {
        const wxString held = ParentFolder(Archives().at(0)) + "_iPhotos_20991231235959.zip";
        quorvel::test::WriteBytes(held, "no archive");
        Jobs().AddBackup(Jobs().FindJobByTitle("Photos"), wxDateTime(31, wxDateTime::Dec, 2099), held, "Incremental");
        frame->Select(frame->m_jobsList, 0);
        EXPECT_TRUE(RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 4; }));
        return held;
    }

    // The files below the folder with their contents; the restore's own
    // record of what it restored is left out.
    static Tree TreeOf(const wxString& folder)
    {
        Tree tree;
        wxArrayString files;
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        for (const wxString& file : files) {
            if (wxFileName(file).GetFullName() != ".quorvelinfo")
                tree[file.Mid(folder.length())] = quorvel::test::ReadBytes(file);
        }
        return tree;
    }

    // Names the files that differ, not their contents.
    static void ExpectSameTree(const Tree& actual, const Tree& expected)
    {
        Texts actualNames, expectedNames;
        for (const auto& [name, bytes] : actual)
            actualNames.push_back(name);
        for (const auto& [name, bytes] : expected)
            expectedNames.push_back(name);
        EXPECT_EQ(actualNames, expectedNames);
        for (const auto& [name, bytes] : expected) {
            const auto found = actual.find(name);
            EXPECT_TRUE(found != actual.end() && found->second == bytes) << "differs: " << name;
        }
    }

    // The archives of the listed job's catalogue, oldest first.
    static Texts Archives()
    {
        Texts archives;
        const Job listed = Jobs().FindJobByTitle("Photos");
        for (const auto& [created, entry] : listed.GetBackups())
            archives.push_back(entry.first);
        return archives;
    }

    Texts Column(unsigned column) const
    {
        Texts cells;
        for (int row = 0; row < frame->m_backupsList->GetItemCount(); ++row)
            cells.push_back(frame->m_backupsList->GetTextValue(row, column));
        return cells;
    }

    void SelectBackup(int row) { frame->Select(frame->m_backupsList, row); }

    // The commands by their Edit menu items.
    void DeleteByMenu() { frame->Command(frame, frame->EditMenuItem("Delete Backup")); }
    void EditNoteByMenu() { frame->Command(frame, frame->EditMenuItem("Edit Backup Notes")); }
    void RestoreByMenu() { frame->Command(frame, frame->EditMenuItem("Restore Backup")); }
    // And by their tools.
    void ByTool(wxAuiToolBarItem* tool) { frame->Command(frame->m_backupsToolbar, tool->GetId()); }

    // Restores the backup of the row by `restore`; the tree restored.
    Tree Restored(int row, const std::function<void()>& restore)
    {
        prompts.folder = PathOf(wxString::Format("restored-%d", ++restores));
        SelectBackup(row);
        restore();
        BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
        EXPECT_TRUE(
            RunEventLoopUntil([&] { return engine.GetActiveOperationCount() == 0 && !engine.IsAnyWorkerAlive(); },
                              quorvel::test::WorkWaitLimit(1 << 20)));
        quorvel::test::DrainEventLoop();
        return TreeOf(prompts.folder + "/Photos/");
    }

    PopupFrame* frame = nullptr;
    RestoreInto prompts;
    Installed<RestorePrompts> promptsInstalled;
    std::vector<Tree> states;
    int restores = 0;
};

// Tests that type on the display's keyboard.
class QuorvelFrameBackupsKeyboard : public QuorvelFrameBackupsTest {
protected:
    void DeleteAnsweringByKeyboard();
    void RestoreAnsweringByKeyboard();

    // The shown main window with the keyboard, on the chain's job.
    void ShowChain()
    {
        MakeChain();
        ASSERT_TRUE(Jobs().SaveJobFile(Jobs().FindJobByTitle("Photos")));
        frame->Show();
        ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*frame));
        jobFiles = TreeOf(JobsFolder());
        ASSERT_EQ(jobFiles.size(), 1u);
    }

    // The job is still listed, and its file untouched.
    void ExpectTheJobKept()
    {
        EXPECT_EQ(TreeOf(JobsFolder()), jobFiles);
        EXPECT_EQ(frame->m_jobsList->GetItemCount(), 1);
        EXPECT_TRUE(Jobs().FindJobByTitle("Photos").GetTitle() == "Photos");
    }

    Tree jobFiles;
    quorvel::test::DisplayKeyboard keyboard;
};

// Holds Delete Backup's check of later backups at its opening of the file
// listed as a backup (ListHeldBackup) until it is let go. Once the check
// runs (its busy cursor shows), the window's event loop carries out
// `meanwhile` and, once `until` holds, lets the reader go. Were the check
// run on the GUI thread, the loop would stand still: a thread of the test
// lets the reader go after the wait limit instead, and LetGoByTheLoop() is
// false.
class CheckHeldAtOpening {
public:
    explicit CheckHeldAtOpening(const wxString& file, std::function<void()> meanwhile = {},
                                std::function<bool()> until = {})
        : held(RealPath(std::string(file.fn_str()))), meanwhile(std::move(meanwhile)), until(std::move(until))
    {
        SetOpenedForReadingHook([this](const std::string& path) { HoldIfHeld(path); });
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
        timer.Start(20);
        fallback = std::thread([this] { LetGoUnlessTheLoopDid(); });
    }
    ~CheckHeldAtOpening()
    {
        over = true;
        fallback.join();
        timer.Stop();
        {
            std::lock_guard<std::mutex> lock(mutex);
            letGo = true;
        }
        released.notify_all();
        SetOpenedForReadingHook({});
    }
    CheckHeldAtOpening(const CheckHeldAtOpening&) = delete;
    CheckHeldAtOpening& operator=(const CheckHeldAtOpening&) = delete;

    bool LetGoByTheLoop() const { return letGoByTheLoop; }

private:
    static std::string RealPath(const std::string& path)
    {
        char resolved[PATH_MAX];
        return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    }

    // On the reader's thread, at each file it opens.
    void HoldIfHeld(const std::string& path)
    {
        if (RealPath(path) != held)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        waiting = true;
        released.wait(lock, [this] { return letGo; });
    }

    void OnTick()
    {
        if (letGoFlag || !wxIsBusy())
            return;
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        if (until && !until())
            return;
        if (LetReaderGo())
            letGoFlag = letGoByTheLoop = true;
    }

    // Lets the reader go once it is held: true when it did.
    bool LetReaderGo()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!waiting)
                return false;
            letGo = true;
        }
        released.notify_all();
        return true;
    }

    void LetGoUnlessTheLoopDid()
    {
        const auto waitUntil = [&](std::chrono::steady_clock::time_point deadline, bool tryLetGo) {
            while (!letGoFlag && !over && std::chrono::steady_clock::now() < deadline) {
                if (tryLetGo && LetReaderGo())
                    letGoFlag = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        waitUntil(std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit(), false);
        waitUntil(std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit(), true);
    }

    const std::string held;
    std::function<void()> meanwhile;
    std::function<bool()> until;
    wxTimer timer;
    std::mutex mutex;
    std::condition_variable released;
    bool waiting = false;  // under `mutex`
    bool letGo = false;    // under `mutex`
    std::atomic<bool> letGoFlag{false};
    std::atomic<bool> over{false};
    bool letGoByTheLoop = false;
    std::thread fallback;
};

constexpr const char* kCheckUnseen =
    "the check was not seen running from the window's event loop (no busy cursor, or the loop stood still)";


}  // namespace

TEST_F(QuorvelFrameBackupsTest, WithoutASelectedBackupTheCommandsDoNothingAndSayNothing)
{
    MakeChain();
    Config().SetBool("AskBackupDelete", true);
    Config().SetBool("AskBackupRestore", true);
    SelectBackup(-1);
    DeleteByMenu();
    EditNoteByMenu();
    RestoreByMenu();
    ByTool(frame->m_toolDeleteBackup);
    ByTool(frame->m_toolEditBackupNote);
    ByTool(frame->m_toolRestoreBackup);
    EXPECT_EQ(Column(0), (Texts{"Full", "Differential", "Incremental"}));
    EXPECT_EQ(Archives().size(), 3u);
}

TEST_F(QuorvelFrameBackupsTest, ANoteIsEditedInTheListInMemoryAndInTheNotesFile)
{
    MakeChain();
    const wxString archive = Archives().at(1);
    const wxString title = "Backup Note for: Differential backup. Created: " +
                           frame->m_backupsList->GetTextValue(1, 1) + ". Job: Photos";
    const auto storedNote = [&] {
        Job read = Jobs().FindJobByTitle("Photos");
        read.GetBackupNotes().clear();
        BackupEngine::ReadBackupNotes(read);
        wxString note;
        for (const auto& [file, text] : read.GetBackupNotes())
            if (file == archive)
                note = text;
        return note;
    };
    const auto memoryNote = [&] {
        wxString note;
        const Job listed = Jobs().FindJobByTitle("Photos");
        for (const auto& [file, text] : listed.GetBackupNotes())
            if (file == archive)
                note = text;
        return note;
    };

    // A backup without a note opens an empty editor.
    SelectBackup(1);
    wxTEST_DIALOG(EditNoteByMenu(), ExpectNoteEditor(title, "", "before the move\nsecond line"));
    EXPECT_EQ(Column(3), (Texts{"No Notes Saved", "before the move\nsecond line", "No Notes Saved"}));
    EXPECT_EQ(memoryNote(), "before the move\nsecond line");
    EXPECT_EQ(storedNote(), "before the move\nsecond line");

    // Cancelled, nothing changes; a double click opens the editor too.
    wxTEST_DIALOG(frame->DoubleClick(frame->m_backupsList, 1),
                  ExpectNoteEditor(title, "before the move\nsecond line", "", false));
    EXPECT_EQ(storedNote(), "before the move\nsecond line");

    // Emptied and saved, the note is "No Notes Saved" everywhere, and the
    // editor opens empty again.
    wxTEST_DIALOG(ByTool(frame->m_toolEditBackupNote), ExpectNoteEditor(title, "before the move\nsecond line", ""));
    EXPECT_EQ(Column(3)[1], "No Notes Saved");
    EXPECT_EQ(memoryNote(), "No Notes Saved");
    EXPECT_EQ(storedNote(), "No Notes Saved");
    wxTEST_DIALOG(frame->RightClick(frame->m_backupsList, 1, PopupCommand::EditBackupNotes),
                  ExpectNoteEditor(title, "", "from the menu"));
    EXPECT_EQ(storedNote(), "from the menu");

    // A note the notes file cannot hold is reported and kept nowhere.
    wxTEST_DIALOG(EditNoteByMenu(), ExpectNoteEditor(title, "from the menu", wxString("bell \a")),
                  ExpectError("Could not save the note of the backup:\n" + frame->m_backupsList->GetTextValue(1, 2)));
    EXPECT_EQ(Column(3)[1], "from the menu");
    EXPECT_EQ(memoryNote(), "from the menu");
    EXPECT_EQ(storedNote(), "from the menu");
}

// The list may be filled anew while the note editor is open (a backup that
// ended lists one more, and the rows move): the note saved shows on the row
// of its own backup, wherever that is now, not on the row selected.
TEST_F(QuorvelFrameBackupsTest, ANoteSavedAfterTheListWasFilledAnewShowsOnItsOwnRow)
{
    MakeChain();
    const Texts archives = Archives();
    const wxString title = "Backup Note for: Differential backup. Created: " +
                           frame->m_backupsList->GetTextValue(1, 1) + ". Job: Photos";
    const wxString older = PathOf("backups/older.zip");
    // An older backup listed: the differential moves a row down, and the
    // row selected is the full backup's.
    const auto listOneMore = [&] {
        Jobs().AddBackup(Jobs().FindJobByTitle("Photos"), wxDateTime(1, wxDateTime::Jan, 2001), older, "Full");
        EXPECT_TRUE(RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 4; }));
        SelectBackup(1);
    };
    SelectBackup(1);
    wxTEST_DIALOG(EditNoteByMenu(), ExpectNoteEditor(title, "", "its own", true, listOneMore));
    EXPECT_EQ(Column(2), (Texts{older, archives[0], archives[1], archives[2]}));
    EXPECT_EQ(Column(3), (Texts{"No Notes Saved", "No Notes Saved", "its own", "No Notes Saved"}));
}

// Each row restores its own archive, rebuilt from its chain, and only
// after Yes when the settings ask.
TEST_F(QuorvelFrameBackupsTest, ARestoredBackupGivesBackTheSourceAsThatBackupSawIt)
{
    MakeChain();
    Config().SetBool("AskBackupRestore", true);
    EXPECT_TRUE(Restored(1, [&] {
                    wxTEST_DIALOG(RestoreByMenu(), ExpectQuestion("Do you want to restore the backup?", wxID_NO));
                }).empty());
    ExpectSameTree(Restored(1, [&] {
                       wxTEST_DIALOG(RestoreByMenu(),
                                     ExpectQuestion("Do you want to restore the backup?", wxID_YES, true));
                   }),
                   states[1]);
    ExpectSameTree(Restored(2, [&] { frame->RightClick(frame->m_backupsList, 2, PopupCommand::RestoreBackup); }),
                   states[2]);
    ExpectSameTree(Restored(0, [&] { ByTool(frame->m_toolRestoreBackup); }), states[0]);
}

TEST_F(QuorvelFrameBackupsTest, ABackupThatLaterBackupsNeedIsDeletedOnlyAfterAWarning)
{
    MakeChain();
    const Texts archives = Archives();
    // The full backup of a full, differential, incremental chain.
    const wxString warning =
        "2 later backup(s) of this job need this backup to be restored. If you delete it, they can no longer be "
        "restored, and the job's next differential and incremental backups fail until a full backup is made. Delete "
        "it anyway?";

    // Asked although the settings ask nothing; No keeps everything.
    SelectBackup(0);
    wxTEST_DIALOG(DeleteByMenu(), ExpectYesNo(warning, wxID_NO));
    EXPECT_TRUE(wxFileExists(archives[0]));
    // The differential: the next differential backups still build on the
    // full one.
    SelectBackup(1);
    wxTEST_DIALOG(DeleteByMenu(),
                  ExpectYesNo("1 later backup(s) of this job need this backup to be restored. If you delete it, they "
                              "can no longer be restored, and the job's next incremental backups fail until a full "
                              "or differential backup is made. Delete it anyway?",
                              wxID_NO));
    EXPECT_TRUE(wxFileExists(archives[1]));
    SelectBackup(0);
    EXPECT_EQ(Column(2), archives);
    EXPECT_EQ(Archives(), archives);

    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(3), "Backups Available: 3");

    // With the question asked too, both come.
    Config().SetBool("AskBackupDelete", true);
    const quorvel::test::DiskFlushes flushes;
    wxTEST_DIALOG(frame->RightClick(frame->m_backupsList, 0, PopupCommand::DeleteBackup),
                  ExpectQuestion("Do you want to delete the backup? This cannot be undone.", wxID_YES),
                  ExpectYesNo(warning, wxID_YES));
    EXPECT_FALSE(wxFileExists(archives[0]));
    // Deleted on the disk too: a power cut now would not bring it back.
    const auto onDisk = flushes.LastSeenIn(ParentFolder(archives[0]));
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_EQ(onDisk->count(LastPathComponent(archives[0]).utf8_string()), 0u);
    EXPECT_EQ(Column(2), (Texts{archives[1], archives[2]}));
    EXPECT_EQ(Archives(), (Texts{archives[1], archives[2]}));
    // The status bar counts what is left.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(3), "Backups Available: 2");

    // The last backup is needed by none: only the settings' question.
    SelectBackup(1);
    wxTEST_DIALOG(ByTool(frame->m_toolDeleteBackup),
                  ExpectQuestion("Do you want to delete the backup? This cannot be undone.", wxID_NO, true));
    EXPECT_TRUE(wxFileExists(archives[2]));
    bool ask = true;
    EXPECT_TRUE(Config().GetBool("AskBackupDelete", ask) && !ask);
    SelectBackup(1);
    DeleteByMenu();
    EXPECT_FALSE(wxFileExists(archives[2]));
    EXPECT_EQ(Column(2), Texts{archives[1]});

    // The catalogue read again from its file lists what is left.
    Job reread = Jobs().FindJobByTitle("Photos");
    reread.GetBackups().clear();
    BackupEngine::ReadBackupsList(reread);
    Texts left;
    for (const auto& [created, entry] : reread.GetBackups())
        left.push_back(entry.first);
    EXPECT_EQ(left, Texts{archives[1]});
}

// While the user works in the main window, the question and the warning that
// later backups need the backup each take the keyboard as they open: Enter
// answers the question's Yes, Escape the warning's No, and the backup stays.
// The question closed by its close button, while the command that asks it
// runs, is answered No: the backup stays, and no warning comes.
void QuorvelFrameBackupsKeyboard::DeleteAnsweringByKeyboard()
{
    MakeChain();
    const Texts archives = Archives();
    Config().SetBool("AskBackupDelete", true);
    frame->Show();
    ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*frame));
    SelectBackup(0);

    // As the program has it for its whole run.
    const ModalDialogActivation activation;
    {
        const quorvel::test::KeyboardAnswers answers("Confirm Action:", {WXK_RETURN, WXK_ESCAPE});
        DeleteByMenu();
        EXPECT_EQ(answers.TookTheKeyboard(), (std::vector<bool>{true, true}));
    }
    EXPECT_TRUE(wxFileExists(archives[0]));
    EXPECT_EQ(Column(2), archives);

    const quorvel::test::KeyboardAnswers closed("Confirm Action:", {quorvel::test::KeyboardAnswers::kCloseButton});
    DeleteByMenu();
    EXPECT_EQ(closed.TookTheKeyboard(), (std::vector<bool>{true}));
    EXPECT_TRUE(wxFileExists(archives[0]));
    EXPECT_EQ(Column(2), archives);
}

TEST_F(QuorvelFrameBackupsKeyboard, BothConfirmationsOfADeleteTakeTheKeyboardAndEscapeKeepsTheBackup)
{
    DeleteAnsweringByKeyboard();
}

TEST_F(QuorvelFrameBackupsKeyboard, UnderAWindowManagerBothConfirmationsOfADeleteTakeTheKeyboard)
{
    if (quorvel::test::RanUnderWindowManager())
        return;
    DeleteAnsweringByKeyboard();
}

// The Delete key acts on the list that has the keyboard: among the backups
// it is Delete Backup, with its own question, the warning that later
// backups need the one deleted, and the reason an unreadable folder is kept,
// whether the job's question is still asked or was turned off. The job, its
// file and its row stay.
TEST_F(QuorvelFrameBackupsKeyboard, TheDeleteKeyInTheBackupsListDeletesTheBackupNeverTheJob)
{
    ShowChain();
    const Texts archives = Archives();
    const wxString question = "Do you want to delete the backup? This cannot be undone.";
    const wxString warning =
        "2 later backup(s) of this job need this backup to be restored. If you delete it, they can no longer be "
        "restored, and the job's next differential and incremental backups fail until a full backup is made. Delete "
        "it anyway?";
    Config().SetBool("AskBackupDelete", true);
    quorvel::test::Focus(frame->m_backupsList);
    for (const bool askJobDelete : {true, false}) {
        SCOPED_TRACE(askJobDelete ? "the job's question asked" : "the job's question turned off");
        Config().SetBool("AskJobDelete", askJobDelete);
        keyboard.Type(WXK_END);
        ASSERT_EQ(frame->m_backupsList->GetSelectedRow(), 2);
        wxTEST_DIALOG(keyboard.Type(WXK_DELETE), ExpectQuestion(question, wxID_NO));
        keyboard.Type(WXK_HOME);
        wxTEST_DIALOG(keyboard.Type(WXK_DELETE), ExpectQuestion(question, wxID_YES), ExpectYesNo(warning, wxID_NO));
        EXPECT_EQ(Column(2), archives);
        ExpectTheJobKept();
    }

    // Yes deletes the backup selected.
    keyboard.Type(WXK_END);
    wxTEST_DIALOG(keyboard.Type(WXK_DELETE), ExpectQuestion(question, wxID_YES));
    EXPECT_FALSE(wxFileExists(archives[2]));
    EXPECT_EQ(Column(2), (Texts{archives[0], archives[1]}));
    EXPECT_EQ(Archives(), (Texts{archives[0], archives[1]}));
    ExpectTheJobKept();

    // A folder of backups that cannot be listed is only told about.
    const wxString folder = wxFileName(archives[0]).GetPathWithSep() + "older/";
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0700));
    JobDetails details = BuildJobDetails(Jobs().FindJobByTitle("Photos"));
    details.rows.push_back({kUnreadableKind, wxString(), folder, "Cannot be read: Permission denied"});
    frame->ApplyJobDetails(details);
    keyboard.Type(WXK_END);
    ASSERT_EQ(frame->m_backupsList->GetSelectedRow(), 2);
    wxTEST_DIALOG(keyboard.Type(WXK_DELETE), ExpectErrorNaming(folder));
    EXPECT_TRUE(wxDirExists(folder));
    EXPECT_EQ(Archives(), (Texts{archives[0], archives[1]}));
    ExpectTheJobKept();
}

// Delete held with Shift or Ctrl is not the Delete key: in neither list does
// it delete, or ask to delete, a backup or the job. Delete alone, in each,
// asks.
TEST_F(QuorvelFrameBackupsKeyboard, DeleteWithShiftOrCtrlDeletesNothingInEitherList)
{
    ShowChain();
    const Texts archives = Archives();
    // Every delete asks first: a question no key should bring fails the test.
    Config().SetBool("AskBackupDelete", true);
    Config().SetBool("AskJobDelete", true);
    const struct {
        const char* list;
        wxWindow* window;
        wxString question;  // what Delete alone asks there
    } lists[] = {
        {"the backups list", frame->m_backupsList, "Do you want to delete the backup? This cannot be undone."},
        {"the jobs list", frame->m_jobsList, "Are you sure you want to delete the selected job?"},
    };
    for (const auto& each : lists) {
        SCOPED_TRACE(each.list);
        quorvel::test::Focus(each.window);
        // Among the backups, the last: needed by none, nothing else is asked.
        if (each.window == frame->m_backupsList) {
            keyboard.Type(WXK_END);
            ASSERT_EQ(frame->m_backupsList->GetSelectedRow(), 2);
        }
        for (const int modifiers : {wxMOD_SHIFT, wxMOD_CONTROL}) {
            SCOPED_TRACE(modifiers == wxMOD_SHIFT ? "Shift+Delete" : "Ctrl+Delete");
            keyboard.Type(WXK_DELETE, modifiers);
            quorvel::test::DrainEventLoop();
            EXPECT_EQ(Archives(), archives);
            EXPECT_EQ(Column(2), archives);
            ExpectTheJobKept();
        }
        wxTEST_DIALOG(keyboard.Type(WXK_DELETE), ExpectQuestion(each.question, wxID_NO));
        EXPECT_EQ(Archives(), archives);
        ExpectTheJobKept();
    }
}

// In the jobs list the Delete key is Delete Job's, as the Edit menu shows;
// anywhere else in the main window, and in the windows it opens, it
// deletes no job.
TEST_F(QuorvelFrameBackupsKeyboard, TheDeleteKeyDeletesAJobOnlyFromTheJobsList)
{
    ShowChain();
    const Texts archives = Archives();
    Config().SetBool("AskJobDelete", false);
    Config().SetBool("AskBackupDelete", true);
    EXPECT_EQ(frame->m_jobsList->GetSelectedRow(), 0);

    const struct {
        const char* place;
        std::function<wxWindow*()> focus;
    } elsewhere[] = {
        {"the navigation tree", [&]() -> wxWindow* { return quorvel::test::FindChild<wxTreeCtrl>(frame); }},
        {"the info bar's close button",
         [&]() -> wxWindow* {
             frame->ShowInfoMessage("Full backup of \"Photos\" completed.", wxICON_INFORMATION);
             return quorvel::test::FindChild<wxBitmapButton>(quorvel::test::FindChild<wxInfoBarGeneric>(frame));
         }},
        {"the past operations list",
         [&]() -> wxWindow* {
             frame->Command(frame, AppFrame::ID_VIEW_LOGS);
             auto* logs = quorvel::test::ShownWindowOf<LogListDialog>();
             return logs ? quorvel::test::FindChild<wxDataViewListCtrl>(logs) : nullptr;
         }},
    };
    for (const auto& each : elsewhere) {
        SCOPED_TRACE(each.place);
        wxWindow* place = each.focus();
        ASSERT_NE(place, nullptr);
        auto* window = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(place));
        ASSERT_TRUE(window && quorvel::test::GiveKeyboardFocus(*window));
        quorvel::test::Focus(place);
        keyboard.Type(WXK_DELETE);
        ExpectTheJobKept();
        EXPECT_EQ(Archives(), archives);
        if (window != frame)
            window->Destroy();
    }

    // In the job editor's lists.
    ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*frame));
    int listsTried = 0;
    const quorvel::test::ModalOnPurpose shownForReal([&](const wxDialog& opening) {
        auto* editor = dynamic_cast<JobDialog*>(const_cast<wxDialog*>(&opening));
        if (!editor)
            return false;
        editor->CallAfter([&, editor] {
            EXPECT_TRUE(RunEventLoopUntil([&] { return editor->IsActive(); }));
            // Page by page, the lists shown.
            const std::function<void(wxWindow*)> pressInLists = [&](wxWindow* parent) {
                for (wxWindow* child : parent->GetChildren()) {
                    const bool list = dynamic_cast<wxListBox*>(child) || dynamic_cast<wxDataViewCtrl*>(child);
                    if (list && child->IsShownOnScreen()) {
                        quorvel::test::Focus(child);
                        keyboard.Type(WXK_DELETE);
                        ++listsTried;
                    }
                    pressInLists(child);
                }
            };
            for (int page = 0; page < 8; ++page) {
                editor->SelectPage(page);
                quorvel::test::DrainEventLoop();
                pressInLists(editor);
            }
            editor->EndModal(wxID_CANCEL);
        });
        return true;
    });
    frame->Command(frame, frame->EditMenuItem("Edit Job"));
    EXPECT_GE(listsTried, 5);
    ExpectTheJobKept();

    // In the jobs list it deletes the job: after its question when asked.
    ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*frame));
    quorvel::test::Focus(frame->m_jobsList);
    Config().SetBool("AskJobDelete", true);
    wxTEST_DIALOG(keyboard.Type(WXK_DELETE),
                  ExpectQuestion("Are you sure you want to delete the selected job?", wxID_NO));
    ExpectTheJobKept();
    Config().SetBool("AskJobDelete", false);
    keyboard.Type(WXK_DELETE);
    EXPECT_TRUE(TreeOf(JobsFolder()).empty());
    EXPECT_EQ(frame->m_jobsList->GetItemCount(), 0);
    for (const wxString& archive : archives)
        EXPECT_TRUE(wxFileExists(archive)) << "the job's backups are left: " << archive;
}

// A restore from the backups list shows its log window, then asks for a
// folder and whether to write into the job's folder that is there already:
// once both are answered, its log window has the keyboard, and Escape
// closes it.
void QuorvelFrameBackupsKeyboard::RestoreAnsweringByKeyboard()
{
    MakeChain();
    const wxString folder = PathOf("restored");
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/Photos", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    frame->Show();
    ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*frame));
    SelectBackup(0);

    // As the program has them for its whole run.
    const ModalDialogActivation activation;
    RestoreQuestions questions;
    const Installed<RestorePrompts> questionsInstalled(questions);
    const quorvel::test::ChoosersShownForReal choosing([&](quorvel::test::FileChooser& chooser) {
        EXPECT_TRUE(chooser.Select(folder));
        EXPECT_TRUE(chooser.Accept());
    });
    // Yes.
    const quorvel::test::KeyboardAnswers answers("Overwrite warning:", {WXK_RETURN});
    RestoreByMenu();

    LogDialog* log = nullptr;
    EXPECT_TRUE(RunEventLoopUntil([&] {
        log = quorvel::test::ShownWindowOf<LogDialog>();
        return !answers.TookTheKeyboard().empty() && log && log->IsActive() &&
               quorvel::test::HoldsTheDisplaysFocus(*log);
    })) << "the log window " << (log ? "shown" : "not shown");
    EXPECT_EQ(choosing.Shown(), 1);
    EXPECT_EQ(answers.TookTheKeyboard(), std::vector<bool>{true});
    if (log) {
        quorvel::test::DisplayKeyboard keyboard;
        keyboard.TypeClosing(WXK_ESCAPE);
        EXPECT_TRUE(RunEventLoopUntil([&] { return !quorvel::test::ShownWindowOf<LogDialog>(); }))
            << "Escape left the log window open";
    }
    BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
    EXPECT_TRUE(RunEventLoopUntil([&] { return engine.GetActiveOperationCount() == 0 && !engine.IsAnyWorkerAlive(); },
                                  quorvel::test::WorkWaitLimit(1 << 20)));
    quorvel::test::DrainEventLoop();
    ExpectSameTree(TreeOf(folder + "/Photos/"), states[0]);
}

TEST_F(QuorvelFrameBackupsKeyboard, ARestoresLogWindowTakesTheKeyboardOnceItsFolderIsChosen)
{
    RestoreAnsweringByKeyboard();
}

TEST_F(QuorvelFrameBackupsKeyboard, UnderAWindowManagerARestoresLogWindowTakesTheKeyboardOnceItsFolderIsChosen)
{
    if (quorvel::test::RanUnderWindowManager())
        return;
    RestoreAnsweringByKeyboard();
}

// An archive that cannot be removed stays listed, and the user is told
// why, in the system's words.
TEST_F(QuorvelFrameBackupsTest, ADeleteThatFailsIsReportedAndKeepsTheBackupListed)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    MakeChain();
    const Texts archives = Archives();
    const wxString folder = wxFileName(archives[2]).GetPath();
    ASSERT_EQ(::chmod(folder.fn_str(), 0555), 0);
    SelectBackup(2);
    wxTEST_DIALOG(DeleteByMenu(),
                  ExpectError("Could not delete the backup file:\n" + archives[2] + "\nPermission denied"));
    ::chmod(folder.fn_str(), 0755);
    EXPECT_TRUE(wxFileExists(archives[2]));
    EXPECT_EQ(Column(2), archives);
    EXPECT_EQ(Archives(), archives);
}

// A backup whose archive was removed behind the list's back is deleted as
// any other: once the question is answered its row goes, the catalogue
// forgets it, the count follows, and no error is shown (an unexpected box
// fails the test).
TEST_F(QuorvelFrameBackupsTest, ABackupWhoseArchiveIsAlreadyGoneIsDeletedWithoutAnError)
{
    MakeChain();
    const Texts archives = Archives();
    ASSERT_TRUE(wxRemoveFile(archives[2]));
    Config().SetBool("AskBackupDelete", true);
    SelectBackup(2);
    wxTEST_DIALOG(DeleteByMenu(), ExpectQuestion("Do you want to delete the backup? This cannot be undone.", wxID_YES));
    ASSERT_TRUE(RunEventLoopUntil([&] { return Column(2) == Texts{archives[0], archives[1]}; }))
        << Column(2).size() << " rows";
    EXPECT_EQ(Archives(), (Texts{archives[0], archives[1]}));
    EXPECT_TRUE(RunEventLoopUntil(
        [&] { return frame->GetStatusBar()->GetStatusText(3) == "Backups Available: 2"; }))
        << frame->GetStatusBar()->GetStatusText(3);
    EXPECT_TRUE(wxFileExists(archives[0]) && wxFileExists(archives[1]));
}

// The list of the job's backups cannot be written anew once the archive is
// deleted (a folder stands in its file's place): the row goes all the same,
// and the user is told that the list could not be updated, with the file
// and the reason.
TEST_F(QuorvelFrameBackupsTest, ADeletedBackupThatItsListCannotForgetIsTold)
{
    MakeChain();
    const Texts archives = Archives();
    const wxString catalogue = Jobs().FindJobByTitle("Photos").GetBackupsListFolder() + "Backups.qvpb";
    ASSERT_TRUE(wxRemoveFile(catalogue));
    ASSERT_TRUE(wxMkdir(catalogue));
    auto* bar = quorvel::test::FindChild<wxInfoBarGeneric>(frame);
    ASSERT_NE(bar, nullptr);
    bar->Dismiss();
    SelectBackup(2);
    DeleteByMenu();
    ASSERT_TRUE(RunEventLoopUntil([&] { return Column(2) == Texts{archives[0], archives[1]}; }))
        << Column(2).size() << " rows";
    EXPECT_FALSE(wxFileExists(archives[2]));
    ASSERT_TRUE(RunEventLoopUntil([&] { return bar->IsShown(); }));
    wxString shown;
    for (wxWindow* child : bar->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            shown = text->GetLabelText();
    }
    shown.Replace("\n", " ");
    EXPECT_TRUE(shown.Contains("The backup \"" + archives[2] + "\" was deleted, but the list of the job's backups "
                               "could not be updated"))
        << shown;
    EXPECT_TRUE(shown.Contains(catalogue)) << shown;
}

// On a new computer the backups may belong to another user: an archive
// that cannot be read is listed with the system's reason after every
// reading (here Refresh), in place of the backup it holds, and the user is
// told among the notifications. Restoring it or giving it a note tells why
// not; it can still be deleted. Permissions do not stop root: the case
// runs as another user.
TEST_F(QuorvelFrameBackupsTest, AnArchiveThatCannotBeReadIsListedWithItsReasonAndCanOnlyBeDeleted)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    MakeChain();
    const Texts archives = Archives();
    ASSERT_EQ(::chmod(archives[2].fn_str(), 0), 0);
    // The catalogue did not come along: the backups are found in their folder.
    ASSERT_TRUE(wxRemoveFile(Jobs().FindJobByTitle("Photos").GetBackupsListFolder() + "Backups.qvpb"));

    frame->Command(frame, frame->EditMenuItem("Refresh"));
    ShowTheJobsBackupsAfterItsNews();
    ASSERT_TRUE(RunEventLoopUntil([&] { return Column(0) == Texts{"Full", "Differential", "Unreadable"}; }))
        << Column(0).size();
    EXPECT_EQ(Column(2), archives);
    EXPECT_EQ(Column(3)[2], "Cannot be read: Permission denied");
    const wxString told = "Quorvel cannot read the backup \"" + archives[2] +
                          "\" of the job \"Photos\": Permission denied. It is listed among the job's backups as "
                          "Unreadable.";
    quorvel::test::DrainEventLoop();
    {
        Logger& logger = *Manager::Instance()->GetLogger();
        std::lock_guard<std::mutex> lock(logger.GetNotificationsMutex());
        EXPECT_EQ(std::count(logger.GetNotifications().begin(), logger.GetNotifications().end(), told), 1);
    }

    const wxString why = "The backup file cannot be used:\n" + archives[2] + "\nCannot be read: Permission denied";
    Config().SetBool("AskBackupRestore", true);
    SelectBackup(2);
    wxTEST_DIALOG(RestoreByMenu(), ExpectError(why));
    wxTEST_DIALOG(EditNoteByMenu(), ExpectError(why));
    DeleteByMenu();
    EXPECT_FALSE(wxFileExists(archives[2]));
    EXPECT_EQ(Column(2), (Texts{archives[0], archives[1]}));
    EXPECT_EQ(Archives(), (Texts{archives[0], archives[1]}));
    EXPECT_TRUE(Jobs().FindJobByTitle("Photos").GetUnreadableBackups().empty());
}

// A folder among the job's backups that cannot be listed is shown as an
// unreadable row with its reason after every reading; no command of the
// list touches it: each tells why, a delete without asking first.
TEST_F(QuorvelFrameBackupsTest, AFolderOfBackupsThatCannotBeListedIsShownWithItsReasonAndKept)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    MakeChain();
    const Texts archives = Archives();
    const wxString folder = wxFileName(archives[0]).GetPathWithSep() + "older/";
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0700));
    ASSERT_EQ(::chmod(folder.fn_str(), 0), 0);

    frame->Command(frame, frame->EditMenuItem("Refresh"));
    ShowTheJobsBackupsAfterItsNews();
    ASSERT_TRUE(RunEventLoopUntil([&] { return Column(0).size() == archives.size() + 1; })) << Column(0).size();
    EXPECT_EQ(Column(0).back(), "Unreadable");
    EXPECT_EQ(Column(2).back(), folder);
    EXPECT_EQ(Column(3).back(), "Cannot be read: Permission denied");

    const wxString why = "The folder of backups cannot be read:\n" + folder + "\nCannot be read: Permission denied";
    Config().SetBool("AskBackupRestore", true);
    Config().SetBool("AskBackupDelete", true);
    SelectBackup(static_cast<int>(archives.size()));
    wxTEST_DIALOG(RestoreByMenu(), ExpectError(why));
    wxTEST_DIALOG(EditNoteByMenu(), ExpectError(why));
    wxTEST_DIALOG(DeleteByMenu(), ExpectError(why));
    EXPECT_TRUE(wxDirExists(folder));
    EXPECT_EQ(Column(2).back(), folder);
    ::chmod(folder.fn_str(), 0700);
}

// A backup that lands fills the list anew: the backup selected before stays
// selected, known by its archive wherever its row now is, in the order the
// list is sorted or not.
TEST_F(QuorvelFrameBackupsTest, ABackupThatLandsKeepsTheSelectedBackupSelected)
{
    MakeChain();
    const Texts archives = Archives();
    wxDataViewListCtrl& list = *frame->m_backupsList;
    const auto selectedArchive = [&list] {
        const int row = list.GetSelectedRow();
        return row == wxNOT_FOUND ? wxString() : list.GetTextValue(static_cast<unsigned>(row), 2);
    };
    BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
    const struct {
        const char* what;
        bool sortedLatestFirst;
    } cases[] = {{"unsorted", false}, {"sorted latest first", true}};
    int landed = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        if (each.sortedLatestFirst) {
            list.GetColumn(1)->SetSortOrder(false);
            list.GetModel()->Resort();
        }
        const Texts rows = Column(2);
        SelectBackup(static_cast<int>(std::find(rows.begin(), rows.end(), archives[1]) - rows.begin()));
        ASSERT_EQ(selectedArchive(), archives[1]);

        WriteFile("source/notes.txt", "landed " + std::to_string(++landed));
        engine.CreateIncrementalBackup(Jobs().FindJobByTitle("Photos"));
        ASSERT_TRUE(
            RunEventLoopUntil([&] { return engine.GetActiveOperationCount() == 0 && !engine.IsAnyWorkerAlive(); },
                              quorvel::test::WorkWaitLimit(1 << 20)));
        ASSERT_TRUE(RunEventLoopUntil([&] { return list.GetItemCount() == 3 + landed; }));
        quorvel::test::DrainEventLoop();
        EXPECT_EQ(selectedArchive(), archives[1]);
    }
}

// A later backup that cannot be read may need the backup deleted: Delete's
// warning names it with the system's reason and lets the user decide, both
// when its archive is listed as unreadable and when the check itself
// cannot read it. Permissions do not stop root: the case runs as another
// user.
TEST_F(QuorvelFrameBackupsTest, ALaterBackupThatCannotBeReadIsNamedBeforeADelete)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    MakeChain();
    const Texts archives = Archives();
    const auto mayNeed = [](const wxString& archive) {
        return "1 later backup(s) of this job could not be read and may need this backup to be restored: \"" +
               archive + "\" (Permission denied). Delete it anyway?";
    };

    // Listed as the job's incremental backup, it cannot be read when the
    // differential is deleted: the check cannot tell that it needs it.
    ASSERT_EQ(::chmod(archives[2].fn_str(), 0), 0);
    SelectBackup(1);
    wxTEST_DIALOG(DeleteByMenu(), ExpectYesNo(mayNeed(archives[2]), wxID_NO));
    EXPECT_TRUE(wxFileExists(archives[1]));
    EXPECT_EQ(Column(2), archives);

    // The differential cannot be read and is listed so; the incremental,
    // readable again, leads back to the full backup only through it.
    ASSERT_EQ(::chmod(archives[2].fn_str(), 0600), 0);
    ASSERT_EQ(::chmod(archives[1].fn_str(), 0), 0);
    frame->Command(frame, frame->EditMenuItem("Refresh"));
    ShowTheJobsBackupsAfterItsNews();
    ASSERT_TRUE(RunEventLoopUntil([&] { return Column(0) == Texts{"Full", "Incremental", "Unreadable"}; }))
        << Column(0).size();
    SelectBackup(0);
    wxTEST_DIALOG(DeleteByMenu(), ExpectYesNo(mayNeed(archives[1]), wxID_NO));
    EXPECT_TRUE(wxFileExists(archives[0]));
    SelectBackup(0);
    wxTEST_DIALOG(DeleteByMenu(), ExpectYesNo(mayNeed(archives[1]), wxID_YES));
    EXPECT_FALSE(wxFileExists(archives[0]));
    EXPECT_EQ(Column(2), (Texts{archives[2], archives[1]}));
}

// Many later backups that cannot be read (a job's backups brought from
// another computer): the warning names five and counts the others, so that
// it still fits on the screen.
TEST_F(QuorvelFrameBackupsTest, TheWarningNamesFiveUnreadableBackupsAndCountsTheOthers)
{
    MakeChain();
    const Texts archives = Archives();
    UnreadableBackupList unreadable;
    wxString named;
    for (int day = 1; day <= 7; ++day) {
        unreadable.push_back({wxString::Format("%s_iPhotos_2099-01-%02d-00-00-00.zip", ParentFolder(archives[0]), day),
                              "Input/output error"});
        if (day <= 5)
            named << (day == 1 ? "" : ", ") << "\"" << unreadable.back().archive << "\" (Input/output error)";
    }
    Jobs().ForEachListedJob([&](Job& job) { job.GetUnreadableBackups() = unreadable; });
    SelectBackup(2);
    wxTEST_DIALOG(DeleteByMenu(),
                  ExpectYesNo("7 later backup(s) of this job could not be read and may need this backup to be "
                              "restored: " + named + " and 2 more. Delete it anyway?",
                              wxID_NO));
    EXPECT_TRUE(wxFileExists(archives[2]));
}

namespace {

// A job beside "Photos", listed after it, without backups.
void ListQuietJob(const wxString& root)
{
    Job quiet;
    quiet.SetTitle("Quiet");
    quiet.SetSource(root + "/quiet");
    quiet.SetDestination(root + "/backups");
    ASSERT_TRUE(wxFileName::Mkdir(quiet.GetSource(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(Jobs().AddJob(quiet, -1));
}

}  // namespace

// The backups list is filled anew from another thread after the job
// selection changes. Until it shows the selected job's backups, a command
// on one of its rows does nothing: the row's archive belongs to the job the
// list still shows, not to the one selected.
TEST_F(QuorvelFrameBackupsTest, ARowCommandDoesNothingWhileTheListShowsAnotherJobsBackups)
{
    MakeChain();
    ListQuietJob(PathOf(""));
    const Texts archives = Archives();
    Config().SetBool("AskBackupDelete", true);
    Config().SetBool("AskBackupRestore", true);
    SelectBackup(2);
    // The selection moves on; the list is not filled anew before the
    // commands come (no event loop runs between).
    frame->Select(frame->m_jobsList, 1);
    ASSERT_EQ(frame->m_backupsList->GetItemCount(), 3);
    frame->DeleteSelectedBackup();
    frame->EditBackupNotes();
    frame->RestoreSelectedBackup();
    EXPECT_EQ(Archives(), archives);
    for (const wxString& archive : archives)
        EXPECT_TRUE(wxFileExists(archive));
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 0; }));

    // Back on the job, the list filled with its backups: the command acts.
    frame->Select(frame->m_jobsList, 0);
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 3; }));
    SelectBackup(2);
    wxTEST_DIALOG(frame->DeleteSelectedBackup(),
                  ExpectQuestion("Do you want to delete the backup? This cannot be undone.", wxID_YES));
    EXPECT_FALSE(wxFileExists(archives[2]));
    EXPECT_EQ(Archives(), (Texts{archives[0], archives[1]}));
    EXPECT_EQ(Column(2), (Texts{archives[0], archives[1]}));
}

// Yes to a question of the type, answered once `refill` has filled the
// backups list anew.
template <class Question>
class RefillThenYes : public wxExpectModalBase<Question, RefillThenYes<Question>> {
public:
    explicit RefillThenYes(std::function<void()> refill) : refill(std::move(refill)) {}

protected:
    int OnInvoked(Question*) const override
    {
        refill();
        return wxID_YES;
    }

private:
    std::function<void()> refill;
};

// The list may be filled anew with another job's backups while Delete Backup
// runs (the selection changed by a request, a backup that ended): while its
// question is open, while its check of later backups reads the archives, or
// while its warning that later backups need the backup is open. The row
// asked about is then no longer shown for its job: the Yes deletes nothing,
// and nothing more is asked (a box no case expects fails the test).
TEST_F(QuorvelFrameBackupsTest, ADeleteAnsweredAfterTheListShowsAnotherJobDeletesNothing)
{
    MakeChain();
    ListQuietJob(PathOf(""));
    const Texts archives = Archives();
    const wxString held = ListHeldBackup();
    const Job quiet = Jobs().FindJobByTitle("Quiet");
    const auto showQuiet = [&] { frame->ApplyJobDetails(BuildJobDetails(quiet)); };
    const auto expectNothingDeleted = [&] {
        EXPECT_EQ(Archives(), (Texts{archives[0], archives[1], archives[2], held}));
        for (const wxString& archive : archives)
            EXPECT_TRUE(wxFileExists(archive));
    };
    // The full backup, which the later ones need: every step is taken.
    const auto selectTheFullBackup = [&] {
        frame->Select(frame->m_jobsList, 0);
        ASSERT_TRUE(RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 4; }));
        SelectBackup(0);
    };

    {
        SCOPED_TRACE("while the question is open");
        Config().SetBool("AskBackupDelete", true);
        selectTheFullBackup();
        const CheckHeldAtOpening check(held);
        wxTEST_DIALOG(frame->DeleteSelectedBackup(), RefillThenYes<wxRichMessageDialog>(showQuiet));
        expectNothingDeleted();
        Config().SetBool("AskBackupDelete", false);
    }
    {
        SCOPED_TRACE("while the check of later backups runs");
        selectTheFullBackup();
        const CheckHeldAtOpening check(held, showQuiet);
        frame->DeleteSelectedBackup();
        EXPECT_TRUE(check.LetGoByTheLoop()) << kCheckUnseen;
        expectNothingDeleted();
    }
    {
        SCOPED_TRACE("while the warning is open");
        selectTheFullBackup();
        const CheckHeldAtOpening check(held);
        wxTEST_DIALOG(frame->DeleteSelectedBackup(), RefillThenYes<wxMessageDialog>(showQuiet));
        EXPECT_TRUE(check.LetGoByTheLoop()) << kCheckUnseen;
        expectNothingDeleted();
    }
}

// The check of which later backups need the one deleted reads an archive of
// the job that does not answer (a disk that holds the reader at its
// opening): meanwhile the window's event loop goes on, and the commands
// that reach the window are dropped, not carried out later.
TEST_F(QuorvelFrameBackupsTest, TheWindowGoesOnWhileTheCheckOfLaterBackupsReadsTheArchives)
{
    MakeChain();
    const Texts archives = Archives();
    const wxString held = ListHeldBackup();
    SelectBackup(2);
    {
        // A Delete Backup of another row sent meanwhile is dropped.
        const CheckHeldAtOpening check(held, [&] {
            SelectBackup(1);
            frame->Command(frame, frame->EditMenuItem("Delete Backup"));
        });
        DeleteByMenu();
        EXPECT_TRUE(check.LetGoByTheLoop()) << kCheckUnseen;
    }
    EXPECT_FALSE(wxFileExists(archives[2]));
    EXPECT_EQ(Archives(), (Texts{archives[0], archives[1], held}));
    EXPECT_TRUE(wxFileExists(archives[1])) << "the second Delete Backup was carried out";
}

// A folder sent by the file manager while Delete Backup checks the later
// backups: the job editor it asks for opens once the command is done, not
// under its held input, and takes the user's keys and clicks.
TEST_F(QuorvelFrameBackupsKeyboard, AJobAskedForWhileDeleteBackupRunsOpensOnceItIsDoneAndTakesKeysAndClicks)
{
    ShowChain();
    const Texts archives = Archives();
    const wxString held = ListHeldBackup();
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("Music"), wxS_DIR_DEFAULT));
    // The incremental backup, which no later one needs: nothing is asked.
    SelectBackup(2);

    // The ticks of the window's request timer, counted before it serves them.
    int ticks = 0;
    const auto countTick = [&](wxTimerEvent& event) {
        ++ticks;
        event.Skip();
    };
    frame->Bind(wxEVT_TIMER, countTick, AppFrame::ID_REQUEST_TIMER);

    int editors = 0;
    bool openedInTheCommand = false;
    bool tookTheKey = false;
    bool closedByTheClick = false;
    const quorvel::test::ModalOnPurpose editorShown([&](const wxDialog& opening) {
        auto* editor = dynamic_cast<JobDialog*>(const_cast<wxDialog*>(&opening));
        if (!editor)
            return false;
        ++editors;
        // Serving the request is a command of its own; Delete Backup's is
        // done once its archive is gone.
        openedInTheCommand = wxIsBusy() || wxFileExists(archives[2]);
        editor->CallAfter([&, editor] {
            EXPECT_TRUE(RunEventLoopUntil([&] { return editor->IsActive(); }));
            // Tab takes the keyboard on; a click on Cancel closes the editor.
            wxWindow* focused = wxWindow::FindFocus();
            keyboard.Type(WXK_TAB);
            tookTheKey = wxWindow::FindFocus() != focused;
            wxButton* cancel = nullptr;
            for (wxWindow* child : editor->GetChildren()) {
                if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == "Cancel")
                    cancel = button;
            }
            ASSERT_NE(cancel, nullptr);
            const wxRect place = cancel->GetScreenRect();
            const wxPoint pointer = wxGetMousePosition();
            wxUIActionSimulator mouse;
            mouse.MouseMove(place.GetPosition() + place.GetSize() / 2);
            mouse.MouseClick();
            closedByTheClick = RunEventLoopUntil([&] { return !editor->IsModal(); });
            mouse.MouseMove(pointer);
            if (editor->IsModal())
                editor->EndModal(wxID_CANCEL);
        });
        return true;
    });

    {
        // The request comes once the check runs; the check goes on until
        // the request timer has ticked once since.
        int ticksAtRequest = 0;
        const CheckHeldAtOpening check(
            held,
            [&] {
                ticksAtRequest = ticks;
                ASSERT_TRUE(Manager::Instance()->GetBackupEngine()->PushCreateJobRequest(PathOf("Music")));
            },
            [&] { return ticks > ticksAtRequest; });
        DeleteByMenu();
        EXPECT_TRUE(check.LetGoByTheLoop()) << kCheckUnseen;
    }
    EXPECT_FALSE(wxFileExists(archives[2]));
    EXPECT_TRUE(RunEventLoopUntil([&] { return editors == 1 && !quorvel::test::ShownWindowOf<JobDialog>(); }))
        << editors << " job editors opened";
    frame->Unbind(wxEVT_TIMER, countTick, AppFrame::ID_REQUEST_TIMER);
    EXPECT_FALSE(openedInTheCommand) << "the editor opened while the input was held";
    EXPECT_TRUE(tookTheKey) << "Tab did not reach the editor";
    EXPECT_TRUE(closedByTheClick) << "the click on Cancel did not reach the editor";
    EXPECT_EQ(frame->m_jobsList->GetItemCount(), 1);
}

// A folder sent by the file manager, then a close of the window, both while
// a command runs: the request came first, so its job editor opens, over the
// window still there, before the close is carried out; then the window
// closes. Neither is lost.
TEST_F(QuorvelFrameBackupsTest, ARequestThatCameBeforeAPutOffCloseIsServedBeforeTheWindowCloses)
{
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("Music"), wxS_DIR_DEFAULT));
    int editors = 0;
    bool windowThereForTheEditor = false;
    const quorvel::test::ModalOnPurpose editorShown([&](const wxDialog& opening) {
        auto* editor = dynamic_cast<JobDialog*>(const_cast<wxDialog*>(&opening));
        if (!editor)
            return false;
        ++editors;
        windowThereForTheEditor = QuorvelFrame::Live() == frame && !frame->IsBeingDeleted();
        editor->CallAfter([editor] { editor->EndModal(wxID_CANCEL); });
        return true;
    });
    bool returned = false;
    wxTheApp->CallAfter([&] {
        const RunningCommand running;
        ASSERT_TRUE(Manager::Instance()->GetBackupEngine()->PushCreateJobRequest(PathOf("Music")));
        frame->Close();
        quorvel::test::DrainEventLoop();
        returned = true;
    });
    ASSERT_TRUE(RunEventLoopUntil([&] { return returned; }));
    EXPECT_TRUE(RunEventLoopUntil([] { return QuorvelFrame::Live() == nullptr; })) << "the close was lost";
    EXPECT_EQ(editors, 1) << "the request was lost with the close";
    EXPECT_TRUE(windowThereForTheEditor) << "the editor opened once the window had gone";
}

// Down, Tab and Delete typed at once from a job with backups: the jobs
// list's selection moves to a job without any, and Delete reaches the
// backups list before it is filled anew. The backup selected there belongs
// to the job the list still shows: nothing is deleted.
TEST_F(QuorvelFrameBackupsKeyboard, KeysTypedAheadOfTheBackupsListDeleteNoBackup)
{
    ShowChain();
    ListQuietJob(PathOf(""));
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->m_jobsList->GetItemCount() == 2; }));
    const Texts archives = Archives();
    // The backups' messages closed: Tab goes from one list to the other.
    auto* bar = quorvel::test::FindChild<wxInfoBarGeneric>(frame);
    ASSERT_NE(bar, nullptr);
    bar->Dismiss();
    ASSERT_TRUE(RunEventLoopUntil([&] { return !bar->IsShown(); }));
    quorvel::test::Focus(frame->m_backupsList);
    keyboard.Type(WXK_END);
    ASSERT_EQ(frame->m_backupsList->GetSelectedRow(), 2);
    quorvel::test::Focus(frame->m_jobsList);
    ASSERT_EQ(frame->m_jobsList->GetSelectedRow(), 0);

    keyboard.TypeAhead({WXK_DOWN, WXK_TAB, WXK_DELETE});
    EXPECT_EQ(frame->m_jobsList->GetSelectedRow(), 1);
    EXPECT_EQ(wxWindow::FindFocus(), frame->m_backupsList) << quorvel::test::NameOf(wxWindow::FindFocus());
    EXPECT_EQ(Archives(), archives);
    for (const wxString& archive : archives)
        EXPECT_TRUE(wxFileExists(archive));
    EXPECT_TRUE(RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 0; }));
}

namespace {

// Carries `action` out from inside the loop of the first question titled
// "Confirm Action:", once the question is open; registered for its
// lifetime, it sees the question before the program's own hooks do. By a
// timer, as the keys that answer the question are typed: a call queued for
// the event loop's idle time may wait, under a window manager, until the
// question has taken the keyboard and been answered.
class WhileTheQuestionIsOpen : public wxModalDialogHook {
public:
    explicit WhileTheQuestionIsOpen(std::function<void()> action) : action(std::move(action))
    {
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { std::exchange(this->action, nullptr)(); });
        Register();
    }
    ~WhileTheQuestionIsOpen() override
    {
        Unregister();
        timer.Stop();
    }
    WhileTheQuestionIsOpen(const WhileTheQuestionIsOpen&) = delete;
    WhileTheQuestionIsOpen& operator=(const WhileTheQuestionIsOpen&) = delete;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (action && !timer.IsRunning() && dialog->GetTitle() == "Confirm Action:")
            timer.StartOnce(1);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void()> action;
    wxTimer timer;
};

// A request to close the main window, or the end of the program, made while
// Delete Backup runs: while its check of later backups reads the archives,
// or while its warning that later backups need the backup is open.
struct CloseDuringDelete {
    const char* name;
    bool duringTheCheck;  // else during the warning
    bool theEnd;          // else a close of the window
};

void PrintTo(const CloseDuringDelete& each, std::ostream* out)
{
    *out << each.name;
}

class QuorvelFrameCloseDuringDeleteKeyboard : public QuorvelFrameBackupsTest,
                                              public testing::WithParamInterface<CloseDuringDelete> {};

}  // namespace

// The window closes once Delete Backup has returned, never inside it nor
// under its question (the toolkit's message box, shown for real). The
// warning the user answers Yes to from the keyboard before the close is
// carried out deletes the backup; the end of the program answers the
// warning Cancel, whether open or still to come, and deletes nothing. The
// program goes on to its end: the window is destroyed.
TEST_P(QuorvelFrameCloseDuringDeleteKeyboard, TheWindowClosesOnceDeleteBackupIsDoneAndTheUsersAnswerIsKept)
{
    const CloseDuringDelete& each = GetParam();
    MakeChain();
    const Texts archives = Archives();
    const wxString held = ListHeldBackup();
    frame->Show();
    ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*frame));
    // The full backup: the two later ones need it.
    SelectBackup(0);

    // As the program has them for its whole run.
    EndRequest end;
    end.Register();
    const ModalDialogActivation activation;
    const auto ask = [&] {
        if (each.theEnd)
            end.Request();
        else
            frame->Close();
    };
    const std::function<void()> none;
    const quorvel::test::KeyboardAnswers answers("Confirm Action:", {{'y', wxMOD_ALT}});
    const WhileTheQuestionIsOpen atTheWarning(each.duringTheCheck ? none : ask);
    {
        const CheckHeldAtOpening check(held, each.duringTheCheck ? ask : none);
        DeleteByMenu();
        EXPECT_TRUE(check.LetGoByTheLoop()) << kCheckUnseen;
    }
    EXPECT_TRUE(RunEventLoopUntil([] { return QuorvelFrame::Live() == nullptr; })) << "the window did not close";
    end.Unregister();
    if (each.theEnd) {
        // Asked during the check, the warning is answered Cancel unseen.
        // Open already, it may take the key typed as the end answers it
        // (under a window manager, both in one turn of the loop): the end's
        // Cancel is the answer, and nothing is deleted.
        if (each.duringTheCheck)
            EXPECT_TRUE(answers.TookTheKeyboard().empty()) << "the warning was left to the user";
        EXPECT_TRUE(wxFileExists(archives[0])) << "deleted without an answer";
        EXPECT_EQ(Archives(), (Texts{archives[0], archives[1], archives[2], held}));
    } else {
        EXPECT_EQ(answers.TookTheKeyboard().size(), 1u) << "the warning was not answered by the user";
        EXPECT_FALSE(wxFileExists(archives[0])) << "the user's Yes was lost";
        EXPECT_EQ(Archives(), (Texts{archives[1], archives[2], held}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    , QuorvelFrameCloseDuringDeleteKeyboard,
    testing::Values(CloseDuringDelete{"ClosedDuringTheCheck", true, false},
                    CloseDuringDelete{"ClosedDuringTheWarning", false, false},
                    CloseDuringDelete{"EndedDuringTheCheck", true, true},
                    CloseDuringDelete{"EndedDuringTheWarning", false, true}),
    [](const testing::TestParamInfo<CloseDuringDelete>& info) { return std::string(info.param.name); });
