#pragma once

// Jobs and jobs exchange files made by hand, for the tests of the jobs
// exchange.

#include <string>

#include <wx/string.h>

#include "jobs/Job.h"

namespace quorvel::test {

// A complete job that may be listed.
inline Job PlainJob(const wxString& title, const wxString& destination = "/media/backup/")
{
    Job job;
    job.SetTitle(title);
    job.SetDescription(title + " files");
    job.SetSource("/home/user/" + title);
    job.SetDestination(destination);
    job.SetDataType(JobDataDocuments);
    job.SetComparisonMode(ComparisonCrc32Checksum);
    return job;
}

// A "Job" element with the title and folders and nothing else the job
// needs left unset; `more` is added to its basics, where a value read later
// replaces one read before.
inline std::string JobElement(const std::string& title, const std::string& destination = "/media/backup/",
                              const std::string& more = "")
{
    return "<Job><Basics><Title option=\"" + title + "\"/><JobFolder option=\"/home/user/files/\"/>"
           "<BackupLocation option=\"" + destination +
           "\"/><JobDataType option=\"1\"/><FileComparisonMode option=\"2\"/>" + more + "</Basics></Job>";
}

// An exchange file whose root holds `children`.
inline std::string ExchangeFileText(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorvelJobs>" + children + "</QuorvelJobs>\n";
}

}  // namespace quorvel::test
