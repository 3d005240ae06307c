/*
 * Adds an imported job as a new listed job. A title already held by a listed job or an existing
 * job file is refused, then the job's file is written, then the job is listed, and the file is
 * undone when listing fails.
 */
#include "core/ImportedJobs.h"

#include "core/JobFileSteps.h"
#include "core/SettingsFileParser.h"
#include "core/ui/JobEditorRules.h"
#include "jobs/Job.h"

namespace {

const char kFailedJobText[] = "\"%s\": %s";
const char kNotListedText[] = "the job could not be listed";
const char kFileKeptText[] = "the job could not be listed, and its file could not be removed: %s";

bool IsTitleTaken(const wxString& title)
{
    return !JobTitleTakenBy(job_files::ListedJobs(), wxString(), title).empty() ||
           SettingsFileParser::JobFileExists(title);
}

}  // namespace

ImportedJob ImportAsNewJob(Job& job, wxString& failure)
{
    if (IsTitleTaken(job.GetTitle()))
        return ImportedJob::TitleTaken;
    wxString why;
    if (SettingsFileParser::SaveJobFile(job, &why)) {
        if (job_files::AddToJobList(job))
            return ImportedJob::Listed;
        wxString kept;
        // A file that was written but not listed is removed again, so no unlisted file remains; if
        // removal fails, the reason names the kept file.
        why = SettingsFileParser::DeleteJobFile(job, &kept) ? wxString(kNotListedText)
                                                             : wxString::Format(kFileKeptText, kept);
    }
    failure = wxString::Format(kFailedJobText, job.GetTitle(), why);
    return ImportedJob::Failed;
}
