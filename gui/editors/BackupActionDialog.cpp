/*
 * Edits one backup action as a radio choice, plus a job choice or a command line. The constructor
 * lists the other jobs and parses the given text into the controls. OnUpdateUI enables only the
 * field that the chosen kind uses. OnOK checks the command, then rebuilds the text from the
 * controls through BackupAction and leaves it in m_action for GetAction. Cancel leaves m_action
 * empty.
 */
#include "gui/editors/BackupActionDialog.h"

#include <wx/msgdlg.h>

#include "core/XmlFile.h"
#include "core/ui/JobEditorRules.h"
#include "gui/Bitmaps.h"
#include "gui/DialogEnd.h"
#include "gui/DialogKeys.h"
#include "jobs/BackupAction.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"

BackupActionDialog::BackupActionDialog(wxWindow* parent, const wxString& caption, Job* job, const wxString& action)
    : BackupActionDialogBase(parent, wxID_ANY, "Backup Action", wxDefaultPosition, wxSize(536, 178)),
      m_job(job),
      m_initialAction(action)
{
    SetTitle(caption);
    for (const Job& listed : JobManager::Instance()->GetJobs()) {
        // operator== leaves out the edited job; with no job, every listed title is offered.
        if (!m_job || !(listed == *m_job))
            m_jobChoice->Append(listed.GetTitle());
    }
    // Runs after the choice is filled, so that a rushed job's title can be found in it.
    ParseBackupAction();
    // Its own size may be too small for its choices in the desktop's font
    // and with the window's frame, or the job choice for a long title: it
    // grows to fit them, centred again.
    wxSize fitting = GetSize();
    // IncTo only grows the size: with a best width of 480, the form's 536 stays 536, while a best
    // width of 600 widens it to 600.
    fitting.IncTo(GetBestSize());
    SetSize(fitting);
    Centre(wxBOTH);
    FocusWhenShown(*this, m_actionRadioBox);
    CloseOnEscape(*this, m_buttonSizerCancel);
}

void BackupActionDialog::ParseBackupAction()
{
    const BackupAction action = BackupAction::Parse(m_initialAction);
    switch (action.GetKind()) {
    case BackupAction::Kind::RunJob: {
        m_actionRadioBox->SetSelection(RushJobItem);
        // The job is looked up by title and its own title is used. An empty title leaves the
        // choice unselected, and FindString's true asks for a case-sensitive match. The edited job
        // is not in the choice, so its title finds no entry.
        const wxString title = JobManager::Instance()->FindJobByTitle(action.GetArgument()).GetTitle();
        const int entry = title.empty() ? wxNOT_FOUND : m_jobChoice->FindString(title, true);
        if (entry != wxNOT_FOUND)
            m_jobChoice->SetSelection(entry);
        break;
    }
    case BackupAction::Kind::LogOff:
        m_actionRadioBox->SetSelection(LogoffItem);
        break;
    case BackupAction::Kind::Command:
        m_actionRadioBox->SetSelection(CommandItem);
        m_commandText->SetValue(action.GetArgument());
        break;
    case BackupAction::Kind::ShutDown:
        m_actionRadioBox->SetSelection(ShutdownItem);
        break;
    case BackupAction::Kind::Suspend:
        m_actionRadioBox->SetSelection(SuspendItem);
        break;
    // Text that parses to no known kind changes nothing: the radio box keeps the selection the
    // form gave it.
    case BackupAction::Kind::Unknown:
        break;
    }
}

void BackupActionDialog::OnUpdateUI(wxUpdateUIEvent&)
{
    const int item = m_actionRadioBox->GetSelection();
    m_jobChoice->Enable(item == RushJobItem);
    m_commandText->Enable(item == CommandItem);
}

void BackupActionDialog::OnCancel(wxCommandEvent&)
{
    EndDialogWith(*this, wxID_CANCEL);
}

void BackupActionDialog::OnOK(wxCommandEvent&)
{
    // The action is kept in the job file, which cannot hold every character.
    if (m_actionRadioBox->GetSelection() == CommandItem && !IsXmlText(m_commandText->GetValue())) {
        wxMessageDialog message(this, HeldControlCharacterText("The command"), "Quorvel", wxOK | wxICON_ERROR);
        message.SetIcons(LoadMainIcon());
        message.ShowModal();
        return;
    }
    switch (m_actionRadioBox->GetSelection()) {
    case ShutdownItem:
        m_action = BackupAction::ShutDown().ToString();
        break;
    case LogoffItem:
        m_action = BackupAction::LogOff().ToString();
        break;
    case SuspendItem:
        m_action = BackupAction::Suspend().ToString();
        break;
    case RushJobItem:
        // With no job selected, GetStringSelection is empty, so the built action names no job.
        m_action = BackupAction::RunJob(m_jobChoice->GetStringSelection()).ToString();
        break;
    case CommandItem:
        m_action = BackupAction::Command(m_commandText->GetValue()).ToString();
        break;
    // A selection outside the five items leaves m_action as it was, and OK still ends the dialog.
    default:
        break;
    }
    EndDialogWith(*this, wxID_OK);
}
