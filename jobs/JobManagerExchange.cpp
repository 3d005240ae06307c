// The export and import commands of the jobs exchange file.

#include "core/Format.h"
#include "core/SettingsFileParser.h"
#include "core/ui/JobsExchangePrompts.h"
#include "core/ui/UserMessages.h"
#include "jobs/JobManager.h"

namespace {

const char kExportedText[] = "Job Export Completed Successfully!";
const char kImportedText[] = "Job Import Completed Successfully!";
const char kSkippedText[] =
    "%d job(s) imported, %d skipped: a job's title was already used or cannot name a file, or its destination "
    "is not a full path.";
const char kFilesNotWrittenText[] = "Not every job file could be written: a job without its file is gone at the "
                                    "next start.";

wxString ExportFileName()
{
    return "QuorvelExportedJobs" + TimestampName() + ".quorveljobs";
}

void TellImported(const SettingsFileParser::ImportCounts& counts)
{
    if (!counts.filesWritten)
        UserMessages::Error(kFilesNotWrittenText);
    else if (counts.skipped > 0)
        JobsExchangePrompts::ShowInformationWithCurrent(
            wxString::Format(kSkippedText, counts.imported, counts.skipped));
    else
        JobsExchangePrompts::ShowInformationWithCurrent(kImportedText);
}

}  // namespace

void JobManager::ExportJobs()
{
    const wxString path = JobsExchangePrompts::ChooseExportFileWithCurrent(ExportFileName());
    if (path.empty())
        return;
    if (SettingsFileParser::ExportJobs(path))
        JobsExchangePrompts::ShowInformationWithCurrent(kExportedText);
}

void JobManager::ImportJobs()
{
    const wxString path = JobsExchangePrompts::ChooseImportFileWithCurrent();
    if (path.empty())
        return;
    SettingsFileParser::ImportCounts counts;
    if (SettingsFileParser::ImportJobs(path, &counts))
        TellImported(counts);
    ShowAllJobs();
}
