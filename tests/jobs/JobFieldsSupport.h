#pragma once

// Every field of a job as text, for tests that compare jobs field by field:
// the job file's element tree (the fields the job editor shows) and the
// run-time fields that the file leaves out.

#include <string>

#include <wx/datetime.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "core/SettingsFileParser.h"
#include "jobs/Job.h"
#include "ScheduleTestSupport.h"

namespace quorvel::test {

// The job as its job file would hold it.
inline std::string JobFileText(const Job& job)
{
    wxXmlDocument document;
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Job");
    document.SetRoot(root);
    SettingsFileParser::JobToXml(job, root);
    wxMemoryOutputStream stream;
    document.Save(stream, 2);
    std::string bytes(stream.GetLength(), '\0');
    if (!bytes.empty())
        stream.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

// What the job file does not hold: status, source statistics, catalogue,
// notes, the operation's archive and shadow copy, and the timer.
inline std::string RunTimeFieldsText(const Job& job)
{
    wxString text = wxString::Format("status=%d size=%llu files=%lld file=%s shadow=%s timer=%p\n",
                                     static_cast<int>(job.GetStatus()),
                                     static_cast<unsigned long long>(job.GetSourceSize()),
                                     static_cast<long long>(job.GetSourceFileCount()), job.GetBackupFile(),
                                     job.GetShadowCopyPath(), static_cast<const void*>(job.GetTimer().get()));
    for (const auto& entry : job.GetBackups())
        text += "backup " + Text(entry.first) + " " + entry.second.first + " " + entry.second.second + "\n";
    for (const auto& note : job.GetBackupNotes())
        text += "note " + note.first + " " + note.second + "\n";
    return text.utf8_string();
}

inline std::string AllFieldsText(const Job& job)
{
    return JobFileText(job) + RunTimeFieldsText(job);
}

}  // namespace quorvel::test
