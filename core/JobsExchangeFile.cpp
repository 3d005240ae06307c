// The jobs exchange file of SettingsFileParser: export of picked jobs of the
// job list into a ".quorveljobs" file, and import of picked jobs of one.

#include <set>
#include <vector>

#include <wx/filefn.h>
#include <wx/xml/xml.h>

#include "core/DataFileLimits.h"
#include "core/ImportedJobs.h"
#include "core/JobFileSteps.h"
#include "core/SettingsFileParser.h"
#include "core/XmlFile.h"
#include "core/ui/JobsExchangePrompts.h"
#include "core/ui/UserMessages.h"
#include "jobs/Job.h"
#include "jobs/JobValidity.h"

namespace {

// ReadJobsExchangeFile rejects a file whose root element bears any other name, and ExportJobs
// writes this name, so exported files read back.
const char kRootName[] = "QuorvelJobs";
const char kNotReadText[] = "The jobs file could not be read: %s";
const char kJobsFileNotWrittenText[] = "The jobs file could not be written: %s";

std::vector<wxString> TitlesOf(const std::vector<Job>& jobs)
{
    std::vector<wxString> titles;
    for (const Job& job : jobs)
        titles.push_back(job.GetTitle());
    return titles;
}

// The jobs of the file at the ticked positions, in file order, each once.
std::vector<Job> TickedJobs(const std::vector<Job>& jobs, const std::vector<int>& chosen)
{
    std::vector<Job> result;
    // The set sorts the positions and drops repeats, and the bounds check drops strays: with three
    // jobs, chosen {2, 0, 2, 5} yields jobs 0 and 2.
    for (int position : std::set<int>(chosen.begin(), chosen.end())) {
        if (position >= 0 && static_cast<size_t>(position) < jobs.size())
            result.push_back(jobs[position]);
    }
    return result;
}

// Imports one job and counts it. A job joins the list only when it passes
// the check a job file passes at start (ImportAsNewJob for the rest).
void ImportJob(Job& job, SettingsFileParser::ImportCounts& counts)
{
    // A job with invalid values counts as skipped rather than failed, and ImportAsNewJob is never
    // reached for it.
    if (HoldsInvalidValues(job)) {
        ++counts.skipped;
        return;
    }
    wxString failure;
    // The failure text is collected only for Failed, so counts.failures holds one entry per failed
    // job.
    switch (ImportAsNewJob(job, failure)) {
    case ImportedJob::Listed:
        ++counts.imported;
        break;
    case ImportedJob::TitleTaken:
        ++counts.skipped;
        break;
    case ImportedJob::Failed:
        ++counts.failed;
        counts.failures.push_back(failure);
        break;
    }
}

void ReadJobsElement(const wxXmlNode& jobsElement, std::vector<Job>& jobs)
{
    for (const wxXmlNode* node = jobsElement.GetChildren(); node; node = node->GetNext()) {
        // Text nodes, other elements and empty Job elements are passed over, so blank lines
        // between elements add no jobs.
        if (node->GetType() != wxXML_ELEMENT_NODE || node->GetName() != "Job" || !node->GetChildren())
            continue;
        // Each Job starts default-constructed, so any value its element lacks keeps the Job
        // default.
        Job job;
        SettingsFileParser::XmlToJob(node->GetChildren(), job);
        jobs.push_back(job);
    }
}

}  // namespace

bool SettingsFileParser::ReadJobsExchangeFile(const wxString& path, std::vector<Job>& jobs)
{
    wxXmlDocument document;
    // Any state but Loaded counts as unreadable, including a file over the size limit for jobs
    // exchange files.
    if (LoadXmlDataFile(path, document, DataFileLimits::kJobsExchangeFile) != XmlFileState::Loaded)
        return false;
    const wxXmlNode* root = document.GetRoot();
    if (root->GetName() != kRootName)
        return false;
    // Every Jobs element is read and appended in order; a file with none still succeeds with an
    // empty list.
    for (const wxXmlNode* node = root->GetChildren(); node; node = node->GetNext()) {
        if (node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == "Jobs")
            ReadJobsElement(*node, jobs);
    }
    return true;
}

bool SettingsFileParser::ExportJobs(const wxString& path)
{
    const std::vector<Job> jobs = job_files::ListedJobs();
    std::vector<int> chosen;
    // Cancelling the pick returns false without a message and writes nothing.
    if (!JobsExchangePrompts::PickJobsWithCurrent(TitlesOf(jobs), false, chosen))
        return false;

    wxXmlDocument document;
    document.SetVersion("1.0");
    document.SetFileEncoding("UTF-8");
    // The nodes are created with new but belong to the document once attached through SetRoot and
    // AddChild, which frees them with itself.
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, kRootName);
    document.SetRoot(root);
    wxXmlNode* jobsElement = new wxXmlNode(wxXML_ELEMENT_NODE, "Jobs");
    root->AddChild(jobsElement);
    // Positions index the snapshot taken above, deduplicated and in list order, as in TickedJobs.
    for (int position : std::set<int>(chosen.begin(), chosen.end())) {
        if (position < 0 || static_cast<size_t>(position) >= jobs.size())
            continue;
        wxXmlNode* jobElement = new wxXmlNode(wxXML_ELEMENT_NODE, "Job");
        jobsElement->AddChild(jobElement);
        JobToXml(jobs[position], jobElement);
    }
    // Only a write failure is reported to the user here; callers get false for it and for a
    // cancelled pick alike.
    if (!SaveXmlFile(document, path)) {
        UserMessages::Error(wxString::Format(kJobsFileNotWrittenText, path));
        return false;
    }
    return true;
}

bool SettingsFileParser::ImportJobs(const wxString& path, ImportCounts* counts)
{
    // The counts are gathered locally and copied out only after the import runs, so the caller's
    // counts stay untouched on a read failure or a cancel.
    ImportCounts done;
    std::vector<Job> jobs;
    if (!ReadJobsExchangeFile(path, jobs)) {
        UserMessages::Error(wxString::Format(kNotReadText, path));
        return false;
    }
    std::vector<int> chosen;
    if (!JobsExchangePrompts::PickJobsWithCurrent(TitlesOf(jobs), true, chosen))
        return false;
    for (Job& job : TickedJobs(jobs, chosen))
        ImportJob(job, done);
    if (counts)
        *counts = done;
    return true;
}
