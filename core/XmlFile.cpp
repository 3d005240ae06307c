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

}  // namespace

bool LoadXmlFile(const wxString& path, wxXmlDocument& document)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    return document.Load(stream, "UTF-8") && document.GetRoot();
}

bool SaveXmlFile(const wxXmlDocument& document, const wxString& path)
{
    wxMemoryOutputStream stream;
    if (!document.Save(stream, 2))
        return false;
    std::string bytes(stream.GetLength(), '\0');
    if (!bytes.empty())
        stream.CopyTo(&bytes[0], bytes.size());
    return platform::WriteFileAtomically(path, bytes);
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
