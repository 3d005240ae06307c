/*
 * Builds manifest bytes by writing the header document once, then placing the records written by
 * the caller just before the root's end tag. AppendEscapedAttribute lets those records escape
 * their values as the writer does.
 */
#include "engine/ManifestBytes.h"

#include "core/XmlFile.h"

void AppendEscapedAttribute(std::string& bytes, std::string_view value)
{
    for (const char c : value) {
        switch (c) {
        case '"':
            bytes += "&quot;";
            break;
        case '&':
            bytes += "&amp;";
            break;
        case '<':
            bytes += "&lt;";
            break;
        case '>':
            bytes += "&gt;";
            break;
        // Tab, line feed and carriage return go as character references, because an XML reader
        // otherwise turns them into spaces in an attribute value.
        case '\t':
            bytes += "&#x9;";
            break;
        case '\n':
            bytes += "&#xA;";
            break;
        case '\r':
            bytes += "&#xD;";
            break;
        default:
            bytes += c;
        }
    }
}

bool ManifestBytes(const wxXmlDocument& header, size_t recordBytes,
                   const std::function<void(std::string&)>& appendRecords, std::string& bytes, wxString* why)
{
    std::string headerBytes;
    const wxString rootName = header.GetRoot() ? header.GetRoot()->GetName() : wxString();
    const std::string rootEnd = "</" + rootName.utf8_string() + ">";
    // rfind takes the last root end tag, so with a header line "  <JobName/>" the records start
    // right after that line's feed. An empty root name, a failed write or no end tag gives npos.
    const size_t at = !rootName.empty() && XmlDocumentBytes(header, headerBytes) ? headerBytes.rfind(rootEnd)
                                                                                 : std::string::npos;
    if (at == std::string::npos) {
        if (why)
            *why = "the file list could not be formed";
        return false;
    }
    bytes.clear();
    bytes.reserve(headerBytes.size() + recordBytes);
    bytes.append(headerBytes, 0, at);
    appendRecords(bytes);
    bytes.append(headerBytes, at, std::string::npos);
    return true;
}
