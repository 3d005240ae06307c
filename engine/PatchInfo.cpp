#include "engine/PatchInfo.h"

#include <limits>
#include <string>

#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "core/XmlFile.h"
#include "engine/BlockFile.h"

namespace {

const wxString kKindTexts[] = {"Constant", "ReductionEqual", "ReductionNotEqual", "IncreaseEqual",
                               "IncreaseNotEqual"};

wxString NumberText(uint64_t value)
{
    return wxString(std::to_string(value));
}

}  // namespace

wxString PatchKindText(PatchKind kind)
{
    return kKindTexts[static_cast<int>(kind)];
}

std::optional<PatchKind> PatchKindFromText(const wxString& text)
{
    for (int kind = 0; kind < 5; ++kind) {
        if (text == kKindTexts[kind])
            return static_cast<PatchKind>(kind);
    }
    return std::nullopt;
}

bool ParsePatchNumber(const wxString& text, uint64_t& value)
{
    if (text.empty())
        return false;
    uint64_t result = 0;
    for (const wxUniChar c : text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c.GetValue() - '0');
        if (result > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

void PatchInfo::AddPatchData(uint64_t pos, uint64_t size)
{
    records.push_back({"PatchData", {{"pos", NumberText(pos)}, {"size", NumberText(size)}}});
    blocks.push_back({pos, size});
}

void PatchInfo::AddBinaryPatchData(const wxString& path)
{
    records.push_back({"BinaryPatchData", {{"option", path}}});
    if (!dataFile)
        dataFile = path;
}

void PatchInfo::AddPatchType(PatchKind value)
{
    records.push_back({"PatchType", {{"option", PatchKindText(value)}}});
    if (!kind)
        kind = value;
}

void PatchInfo::AddFinalFileSize(uint64_t size)
{
    records.push_back({"FinalFileSize", {{"option", NumberText(size)}}});
    if (!finalSize)
        finalSize = size;
}

bool PatchInfo::ToBytes(std::string& bytes) const
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "PatchInfo");
    document.SetRoot(root);
    wxXmlNode* last = nullptr;
    for (const Record& record : records) {
        auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, record.element);
        for (const auto& attribute : record.attributes)
            element->AddAttribute(attribute.first, attribute.second);
        if (last)
            root->InsertChildAfter(element, last);
        else
            root->AddChild(element);
        last = element;
    }
    return XmlDocumentBytes(document, bytes);
}

bool PatchInfo::Save(const wxString& path, const platform::FileStamp* stamp) const
{
    std::string bytes;
    if (!ToBytes(bytes))
        return false;
    BlockFile file(path, BlockFile::Mode::CreateNew);
    return file.IsOpen() && file.WriteAt(0, bytes.data(), bytes.size()) &&
           (!stamp || platform::ApplyStampToDescriptor(file.Descriptor(), *stamp)) && file.Close();
}

bool PatchInfo::Load(const wxString& path, wxString* why)
{
    *this = PatchInfo();
    const auto fail = [why](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    wxXmlDocument document;
    if (!LoadXmlFile(path, document))
        return fail("the patch information cannot be read");
    for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (IsElement(child, "PatchType")) {
            if (!kind)
                kind = PatchKindFromText(child->GetAttribute("option", wxString()));
        } else if (IsElement(child, "FinalFileSize")) {
            uint64_t size = 0;
            if (!ParsePatchNumber(child->GetAttribute("option", wxString()), size))
                return fail("the final size is not a number");
            if (!finalSize)
                finalSize = size;
        } else if (IsElement(child, "BinaryPatchData")) {
            if (!dataFile)
                dataFile = child->GetAttribute("option", wxString());
        } else if (IsElement(child, "PatchData")) {
            PatchBlock block;
            if (!ParsePatchNumber(child->GetAttribute("pos", wxString()), block.pos) ||
                !ParsePatchNumber(child->GetAttribute("size", wxString()), block.size))
                return fail("a block's position or size is not a number");
            blocks.push_back(block);
        }
    }
    if (!kind)
        return fail("the patch information names no kind of patch");
    return true;
}
