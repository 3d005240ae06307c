// The export and import commands of the jobs exchange file.

#include "core/Format.h"
#include "core/SettingsFileParser.h"
#include "core/ui/JobsExchangePrompts.h"
#include "core/ui/UserMessages.h"
#include "jobs/JobManager.h"

namespace {

const char kExportedText[] = "Job Export Completed Successfully!";
const char kImportedText[] = "Job Import Completed Successfully!";
// Shown only when some picked job was skipped or failed; the three counts fill its %d fields in
// order: imported, skipped, failed.
const char kImportSummaryText[] =
    "Job Import: %d job(s) imported, %d skipped, %d failed.\n"
    "Skipped: the job holds invalid values, or its title already belongs to another job (titles that differ only "
    "in case count as one).\n"
    "Failed: the job file could not be written, so the job was not listed.";

wxString ExportFileName()
{
    return "QuorvelExportedJobs" + TimestampName() + ".quorveljobs";
}

void TellImported(const SettingsFileParser::ImportCounts& counts)
{
    // With nothing skipped and nothing failed, only the short completion text is shown.
    if (counts.skipped == 0 && counts.failed == 0) {
        JobsExchangePrompts::ShowInformationWithCurrent(kImportedText);
        return;
    }
    wxString summary = wxString::Format(kImportSummaryText, counts.imported, counts.skipped, counts.failed);
    // Each recorded failure is added on its own line after the summary.
    for (const wxString& failure : counts.failures)
        summary << "\n" << failure;
    // Any failed job makes the whole summary an error message; skips alone are shown as
    // information.
    if (counts.failed > 0)
        UserMessages::Error(summary);
    else
        JobsExchangePrompts::ShowInformationWithCurrent(summary);
}

}  // namespace

void JobManager::ExportJobs()
{
    const wxString path = JobsExchangePrompts::ChooseExportFileWithCurrent(ExportFileName());
    // An empty path ends the command with nothing written.
    if (path.empty())
        return;
    // The completion text is shown only when ExportJobs reports success.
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
    // Runs whether or not ImportJobs succeeded, so the list is shown again after every import
    // attempt.
    ShowAllJobs();
}
