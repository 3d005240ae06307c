/*
 * Runs the start-up loading of the backup catalogues. Start shows the splash screen and launches a
 * detached thread. For each listed job, the thread reads a copy of the job, merges what it read
 * into the listed job of the same title, and posts a progress text to the GUI thread. The thread
 * reaches the window only through a shared Link, whose pointer the destructor clears, so calls
 * still queued after the window is gone do nothing. However the thread ends, it posts
 * OnLoadingThreadExit, which destroys the splash screen, lifts the loading flag and shows the main
 * window if it still exists.
 */
#include "app/SplashScreen.h"

#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "app/QuorvelFrame.h"
#include "app/StartupPlan.h"
#include "core/AppConstants.h"
#include "core/AppendUnlisted.h"
#include "core/GuiThread.h"
#include "engine/BackupEngine.h"
#include "jobs/JobManager.h"

namespace {

const wxColour kTextBackground(35, 107, 110);

// The listed job of that title takes what was read into its copy (moved
// out of it). A backup finished meanwhile stays in its catalogue, and a note
// set meanwhile wins, as does the first of several read for one archive;
// the archives that could not be read are those of this reading.
void TakeCatalogue(JobManager& jobs, Job& read)
{
    // Jobs are matched by title, so the merge lands in the listed job the rest of the program
    // uses, not in the copy.
    jobs.ForEachListedJob([&read](Job& listed) {
        if (listed.GetTitle() != read.GetTitle())
            return;
        listed.GetBackups().merge(read.GetBackups());
        listed.GetUnreadableBackups() = std::move(read.GetUnreadableBackups());
        // The hash and the equality both look only at a note's first member, so two notes count as
        // one whenever their first members match, whatever their text.
        AppendUnlisted(
            listed.GetBackupNotes(), std::move(read.GetBackupNotes()),
            [](const BackupNoteList::value_type& note) { return TextHash(note.first); },
            [](const BackupNoteList::value_type& first, const BackupNoteList::value_type& second) {
                return first.first == second.first;
            });
    });
}

}  // namespace

SplashScreen::SplashScreen(wxFrame* mainFrame)
    : SplashScreenBase(wxString()), m_mainFrame(mainFrame), m_link(std::make_shared<Link>())
{
    // The loading thread gets its own copy of this shared pointer, so the Link outlives the window
    // for as long as calls are still queued.
    m_link->splash = this;

    m_statusText = new wxStaticText(this, wxID_ANY, wxString(), wxPoint(20, 220), wxDefaultSize, 0, "staticText");
    m_statusText->SetBackgroundColour(kTextBackground);
    m_statusText->Refresh();

    m_versionText = new wxStaticText(this, wxID_ANY, AppConstants::FullVersionText, wxPoint(450, 220),
                                     wxDefaultSize, 0, "staticText");
    m_versionText->SetBackgroundColour(kTextBackground);
    m_versionText->Refresh();

    Bind(wxEVT_CLOSE_WINDOW, &SplashScreen::OnCloseRequest, this);
    Bind(wxEVT_CHAR_HOOK, &SplashScreen::OnCharHook, this);
}

SplashScreen::~SplashScreen()
{
    // Calls queued by the thread after this point find a null pointer and do nothing.
    m_link->splash = nullptr;
}

void SplashScreen::Start()
{
    SetStatusText("Loading jobs...");
    Show();
    // The flag is raised before the thread exists, so the thread's end notice cannot clear it
    // first.
    SetCataloguesLoading(true);
    // The thread is never joined; its copy of m_link is all that ties it to the window.
    std::thread(&SplashScreen::LoadingThreadMain, m_link).detach();
}

void SplashScreen::LoadingThreadMain(std::shared_ptr<Link> link)
{
    // However the loading ends, its end is handed to the GUI thread after
    // every progress text.
    struct EndNotice {
        std::shared_ptr<Link> link;
        // Runs when LoadingThreadMain returns, after the try block or either catch block, so the
        // end is posted on every path and after the last progress post.
        ~EndNotice()
        {
            // The lambda holds its own copy of the shared pointer, which keeps the Link alive
            // until the GUI thread runs the lambda.
            PostToGuiThread([link = link] {
                if (link->splash)
                    link->splash->OnLoadingThreadExit();
            });
        }
    } endNotice{link};

    try {
        JobManager& jobs = *JobManager::Instance();
        jobs.UpdateAllJobStatisticsAsync();
        // The list is taken once: jobs added or removed during the loading are not part of this
        // pass, and each iteration works on a copy.
        const std::vector<Job> listed = jobs.GetJobs();
        std::size_t done = 0;
        for (Job job : listed) {
            ReadAndTakeCatalogue(jobs, job);
            // Counting from one means the texts run, for 3 jobs, "Loading... 33.3%", "66.7%",
            // "100.0%".
            const wxString text = SplashProgressText(++done, listed.size());
            PostToGuiThread([link, text] {
                if (link->splash)
                    link->splash->SetStatusText(text);
            });
        }
    } catch (const std::exception& failure) {
        // A failure outside the per-job reads ends the loop early; the end notice is still posted.
        wxLogWarning("Quorvel could not read the backup catalogues: %s", failure.what());
    } catch (...) {
        wxLogWarning("Quorvel could not read the backup catalogues.");
    }
}

// One job's failure leaves its catalogue empty; the loading goes on.
void SplashScreen::ReadAndTakeCatalogue(JobManager& jobs, Job& job)
{
    try {
        // Calls whichever reader is in place now, either the default one or one swapped in by
        // ReplaceJobCatalogueReader.
        ReadJobCatalogue()(job);
        TakeCatalogue(jobs, job);
    } catch (const std::exception& failure) {
        wxLogWarning("Quorvel could not read the backups of the job \"%s\": %s", job.GetTitle(), failure.what());
    } catch (...) {
        wxLogWarning("Quorvel could not read the backups of the job \"%s\".", job.GetTitle());
    }
}

SplashScreen::JobCatalogueReader& SplashScreen::ReadJobCatalogue()
{
    // This function-local static is built on the first call and then shared by every later call
    // and by the replacement.
    static JobCatalogueReader reader = [](Job& job) {
        BackupEngine::ReadBackupNotes(job);
        BackupEngine::ReadBackupsList(job);
    };
    return reader;
}

SplashScreen::JobCatalogueReader SplashScreen::ReplaceJobCatalogueReader(JobCatalogueReader reader)
{
    // After the swap the static holds the new reader and the parameter holds the old one, which is
    // returned.
    std::swap(ReadJobCatalogue(), reader);
    return reader;
}

void SplashScreen::OnLoadingThreadExit()
{
    // This is set first so that a close request arriving before the window's deferred destruction
    // is let through.
    m_loadingEnded = true;
    Hide();
    Destroy();
    SetCataloguesLoading(false);
    // m_mainFrame is a weak reference, so it is null once the main window has been destroyed, and
    // then nothing is shown.
    if (m_mainFrame)
        m_mainFrame->Show();
}

void SplashScreen::SetCataloguesLoading(bool loading)
{
    // Only a QuorvelFrame gets the flag; a null frame or any other kind of frame is left alone.
    if (auto* frame = dynamic_cast<QuorvelFrame*>(m_mainFrame.get()))
        frame->SetCataloguesLoading(loading);
}

void SplashScreen::SetStatusText(const wxString& text)
{
    m_statusText->SetLabel(text);
}

void SplashScreen::OnCloseRequest(wxCloseEvent& event)
{
    // A close that cannot be vetoed goes through even while the loading runs.
    if (!m_loadingEnded && event.CanVeto())
        event.Veto();
    else
        event.Skip();
}

void SplashScreen::OnCharHook(wxKeyEvent& event)
{
    // A dialog closes on Escape; this one stays until the loading ends.
    if (event.GetKeyCode() != WXK_ESCAPE)
        event.Skip();
}
