#include "core/XmlFile.h"

#include <string>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "core/Format.h"
#include "platform/AtomicFile.h"

namespace {

bool ReadWholeFile(const wxString& path, std::string& bytes)
{
    wxLogNull quiet;
    wxFile file;
    if (!wxFileExists(path) || !file.Open(path, wxFile::read))
        return false;
    const wxFileOffset length = file.Length();
    if (length < 0)
        return false;
    bytes.resize(static_cast<size_t>(length));
    return bytes.empty() || file.Read(&bytes[0], bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool ParseDocument(const std::string& bytes, wxXmlDocument& document)
{
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    return document.Load(stream, "UTF-8") && document.GetRoot();
}

}  // namespace

bool LoadXmlFile(const wxString& path, wxXmlDocument& document)
{
    std::string bytes;
    return ReadWholeFile(path, bytes) && ParseDocument(bytes, document);
}

bool XmlDocumentBytes(const wxXmlDocument& document, std::string& bytes)
{
    wxMemoryOutputStream stream;
    if (!document.Save(stream, 2))
        return false;
    bytes.assign(stream.GetLength(), '\0');
    if (!bytes.empty())
        stream.CopyTo(&bytes[0], bytes.size());
    return true;
}

bool SaveXmlFile(const wxXmlDocument& document, const wxString& path)
{
    std::string bytes;
    if (!XmlDocumentBytes(document, bytes))
        return false;
    // The writer passes control characters through unescaped, which XML
    // cannot carry: such a file would not load again, and whatever it holds
    // would be lost at the next start.
    wxXmlDocument readBack;
    return ParseDocument(bytes, readBack) && platform::WriteFileAtomically(path, bytes);
}

wxString KeepFileAside(const wxString& path)
{
    const wxString base = path + ".damaged-" + TimestampName();
    wxString candidate = base;
    for (int n = 1; wxFileExists(candidate) || wxDirExists(candidate); ++n)
        candidate = wxString::Format("%s-%d", base, n);
    wxLogNull quiet;
    return wxRenameFile(path, candidate, false) ? candidate : wxString();
}
