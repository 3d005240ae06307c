/*
 * Reads and writes patch information files and checks a loaded patch against a file before it is
 * applied. The Add methods append a record for Save and ToBytes and also set the public fields, so
 * a patch built in memory reads as it would after Parse, which fills the same fields from XML.
 * PlanPatch turns sound fields into a PatchPlan of ranges and sizes, which PatchApplier and
 * PatchedPieces consume.
 */
#include "engine/PatchInfo.h"

#include <algorithm>
#include <limits>
#include <string>

#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "core/XmlFile.h"
#include "core/XmlParser.h"
#include "engine/BlockFile.h"

namespace {

// Listed in the order of PatchKind's values, which PatchKindText uses as the index and
// PatchKindFromText walks by.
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
        // Refuses before multiplying when the result would pass 2^64-1: with result
        // 1844674407370955161, digit 5 passes (the quotient is 1844674407370955161) and gives the
        // maximum, while digit 6 gives a quotient ending in 160 and fails.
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
    // Only the first data file, kind and final size become the fields, as in Parse, though every
    // call still adds a record.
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
        // Each element goes after the previous one, so the document keeps the records' order.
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
    // CreateNew makes this fail when a file is already at the path; the stamp goes on through the
    // descriptor before Close.
    return file.IsOpen() && file.WriteAt(0, bytes.data(), bytes.size()) &&
           (!stamp || platform::ApplyStampToDescriptor(file.Descriptor(), *stamp)) && file.Close();
}

bool PatchInfo::Load(const wxString& path, wxString* why)
{
    std::string bytes;
    // The read has no size limit; on failure the fields are cleared as Parse would clear them.
    if (ReadDataFile(path, bytes, std::numeric_limits<uint64_t>::max()) != XmlFileState::Loaded) {
        *this = PatchInfo();
        if (why)
            *why = "the patch information cannot be read";
        return false;
    }
    return Parse(bytes, why);
}

bool PatchInfo::Parse(const std::string& bytes, wxString* why)
{
    *this = PatchInfo();
    const auto fail = [why](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    wxString badNumber;
    const bool parsed = ReadXmlRootChildren(bytes.data(), bytes.size(), [&](const char* name,
                                                                              const char* const* attributes) {
        // After the first bad number the remaining elements are ignored, and that reason is
        // reported even when a kind was found.
        if (!badNumber.empty())
            return;
        const std::string element(name);
        if (element == "PatchType") {
            if (!kind)
                kind = PatchKindFromText(XmlAttribute(attributes, "option"));
        } else if (element == "FinalFileSize") {
            uint64_t size = 0;
            if (!ParsePatchNumber(XmlAttribute(attributes, "option"), size))
                badNumber = "the final size is not a number";
            else if (!finalSize)
                finalSize = size;
        } else if (element == "BinaryPatchData") {
            if (!dataFile)
                dataFile = XmlAttribute(attributes, "option");
        } else if (element == "PatchData") {
            PatchBlock block;
            if (!ParsePatchNumber(XmlAttribute(attributes, "pos"), block.pos) ||
                !ParsePatchNumber(XmlAttribute(attributes, "size"), block.size))
                badNumber = "a block's position or size is not a number";
            else
                blocks.push_back(block);
        }
    });
    if (!parsed)
        return fail("the patch information cannot be read");
    if (!badNumber.empty())
        return fail(badNumber);
    // A parse failure is reported first, then a bad number, then a missing kind; elements of other
    // names are passed over.
    if (!kind)
        return fail("the patch information names no kind of patch");
    return true;
}

namespace {

bool RefusePatch(wxString* why, const wxString& reason)
{
    if (why)
        *why = reason;
    return false;
}

}  // namespace

bool PlanPatch(const PatchInfo& info, uint64_t currentSize, PatchPlan& plan, wxString* why)
{
    plan = PatchPlan();
    // Needs `info.kind` set, as a successful Parse leaves it.
    const PatchKind kind = *info.kind;
    if (kind != PatchKind::Constant && !info.finalSize)
        return RefusePatch(why, "the patch records no final size");
    // A patch of the same length keeps it, whatever else it records.
    const uint64_t finalSize = kind == PatchKind::Constant ? currentSize : *info.finalSize;
    plan.finalSize = finalSize;
    // A ReductionEqual patch only cuts: its blocks are neither checked nor used, and needsData
    // stays false.
    if (kind == PatchKind::ReductionEqual)
        return finalSize <= currentSize || RefusePatch(why, "the final size is larger than the file");
    if (info.ChangesNoByte())
        return true;
    if ((kind == PatchKind::ReductionNotEqual && finalSize > currentSize) ||
        (kind == PatchKind::IncreaseEqual && finalSize < currentSize))
        return RefusePatch(why, "the final size does not match the kind of patch");
    plan.needsData = true;
    if (kind == PatchKind::IncreaseEqual) {
        if (!info.blocks.empty())
            return RefusePatch(why, PatchDataTooShort(info));
        // Example: 300000 bytes grown to 350000 need the range {300000, 50000}; a final size equal
        // to the current one leaves no range, though needsData stays true.
        plan.dataNeeded = finalSize - currentSize;
        if (plan.dataNeeded > 0)
            plan.ranges.push_back({currentSize, plan.dataNeeded});
        return true;
    }
    // Blocks must lie within the length the file has when they are written: the current one for
    // Constant, the final one for the others (a ReductionNotEqual file is cut only after its
    // blocks).
    const uint64_t limit = kind == PatchKind::Constant ? currentSize : finalSize;
    uint64_t nextAllowed = 0;
    for (const PatchBlock& block : info.blocks) {
        if (block.size == 0 || block.size > kPatchBlockSize || block.pos % kPatchBlockSize != 0)
            return RefusePatch(why, "a block has a size or position outside the block format");
        // The size is compared with limit - pos, which cannot wrap once pos <= limit. Example: pos
        // 196608, size 103392 and limit 300000 pass exactly, leaving nextAllowed 300000, so the
        // next block must start at 393216 or later.
        if (block.pos < nextAllowed || block.pos > limit || block.size > limit - block.pos)
            return RefusePatch(why, "a block lies outside the file or out of order");
        nextAllowed = block.pos + block.size;
        plan.dataNeeded += block.size;
    }
    plan.ranges = info.blocks;
    // Growth is filled by the blocks, which reach the new end: a final size
    // beyond the last block would be bytes that nothing in the backup holds.
    if (kind == PatchKind::IncreaseNotEqual && finalSize > std::max(currentSize, nextAllowed))
        return RefusePatch(why, "the final size lies beyond the patch's last block");
    return true;
}

wxString PatchDataTooShort(const PatchInfo& info)
{
    // Names the tail for IncreaseEqual, whose data is the new end, and the blocks for every other
    // kind.
    return info.kind == PatchKind::IncreaseEqual ? "the patch data is shorter than the file's new end"
                                                 : "the patch data is shorter than its blocks";
}
