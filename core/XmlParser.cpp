#include "core/XmlParser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <expat.h>
#include <wx/strconv.h>

namespace {

// The parser takes at most this much in one call; a larger document goes in
// a few such pieces.
constexpr size_t kLargestPiece = size_t(1) << 30;

// Converts in pieces, so that a long value is never held twice over in
// wide characters. The parser hands over valid UTF-8 only.
wxString Utf8Text(const char* utf8, size_t length)
{
    constexpr size_t kPiece = 1 << 14;
    wxString text;
    if (length > kPiece)
        text.reserve(length);
    wchar_t wide[kPiece];
    for (size_t offset = 0; offset < length;) {
        size_t end = std::min(length, offset + kPiece);
        // A character is never cut in two.
        while (end < length && end > offset && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        const size_t converted = wxConvUTF8.ToWChar(wide, kPiece, utf8 + offset, end - offset);
        if (converted == wxCONV_FAILED)
            return wxString();
        text.append(wide, converted);
        offset = end;
    }
    return text;
}

wxString Text(const XML_Char* utf8)
{
    return utf8 ? Utf8Text(utf8, std::strlen(utf8)) : wxString();
}

bool IsWhiteOnly(const XML_Char* text, int length)
{
    return std::all_of(text, text + length, [](XML_Char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// A single-byte encoding that the parser does not know itself, through the
// toolkit's conversions.
int OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    wxCSConv conversion(Text(name));
    if (!conversion.IsOk())
        return XML_STATUS_ERROR;
    info->map[0] = 0;
    for (int byte = 1; byte < 256; ++byte) {
        const char single[2] = {static_cast<char>(byte), '\0'};
        wchar_t wide[4] = {};
        info->map[byte] = conversion.ToWChar(wide, 4, single, 2) == wxCONV_FAILED ? -1 : static_cast<int>(wide[0]);
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

void OnOther(void*, const XML_Char*, int) {}

// The parser with what both readers share: references to the document's
// own entities are not expanded (a default handler keeps them, as in the
// toolkit's loader) and single-byte encodings are known through the toolkit.
class Parser {
public:
    explicit Parser(void* handlers) : parser(XML_ParserCreate(nullptr))
    {
        if (!parser)
            return;
        XML_SetUserData(parser, handlers);
        XML_SetDefaultHandler(parser, &OnOther);
        XML_SetUnknownEncodingHandler(parser, &OnUnknownEncoding, nullptr);
    }
    ~Parser()
    {
        if (parser)
            XML_ParserFree(parser);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    XML_Parser Get() const { return parser; }

    // Parses the whole document in as few pieces as the parser takes.
    bool Run(const char* bytes, size_t size)
    {
        if (!parser)
            return false;
        size_t offset = 0;
        do {
            const size_t length = std::min(kLargestPiece, size - offset);
            const bool last = offset + length == size;
            if (XML_Parse(parser, bytes + offset, static_cast<int>(length), last) != XML_STATUS_OK)
                return false;
            offset += length;
        } while (offset < size);
        return true;
    }

    // Stops the parsing when an element would nest deeper than the limit.
    bool Enter(int& depth)
    {
        if (depth == kDeepestXmlNesting) {
            XML_StopParser(parser, XML_FALSE);
            return false;
        }
        ++depth;
        return true;
    }

private:
    XML_Parser parser;
};

// Builds the tree from the parser's events. Every node is appended after the
// last child of the element being read, and the text of one run is gathered
// whole before it becomes its node's content, so that nothing is ever copied
// again as the document grows.
class DocumentBuilder {
public:
    // With `keep`, only the elements directly below the root that it accepts
    // are built, with all they hold; the rest of the document is checked
    // and passed over. With `head`, it chooses instead, and the parse ends
    // where it says the head ends: the rest is not read.
    explicit DocumentBuilder(const XmlRootChildFilter* keep = nullptr, const XmlHeadChooser* head = nullptr)
        : parser(this), document(new wxXmlNode(wxXML_DOCUMENT_NODE, wxString())), keep(keep), head(head),
          headOnly(head != nullptr)
    {
        current = document.get();
        const XML_Parser expat = parser.Get();
        if (!expat)
            return;
        XML_SetElementHandler(expat, &DocumentBuilder::OnStartElement, &DocumentBuilder::OnEndElement);
        XML_SetCharacterDataHandler(expat, &DocumentBuilder::OnText);
        XML_SetCdataSectionHandler(expat, &DocumentBuilder::OnStartCdata, &DocumentBuilder::OnEndCdata);
        XML_SetCommentHandler(expat, &DocumentBuilder::OnComment);
        XML_SetProcessingInstructionHandler(expat, &DocumentBuilder::OnProcessingInstruction);
        XML_SetDoctypeDeclHandler(expat, &DocumentBuilder::OnStartDoctype, nullptr);
        XML_SetXmlDeclHandler(expat, &DocumentBuilder::OnXmlDeclaration);
    }

    bool Parse(const char* bytes, size_t size)
    {
        if (!parser.Run(bytes, size))
            return false;
        EndText();
        return !tooDeep;
    }

    // Parses pieces until the head has ended (headOnly).
    bool ParseHead(const XmlPieces& pieces)
    {
        const char* data = nullptr;
        size_t size = 0;
        while (!headEnded && parser.Get() && pieces(data, size)) {
            // A stop at the head's end is a parse that did not go on.
            if (XML_Parse(parser.Get(), data, static_cast<int>(size), XML_FALSE) != XML_STATUS_OK && !headEnded)
                return false;
        }
        EndText();
        return headEnded && !tooDeep;
    }

    void MoveInto(wxXmlDocument& target)
    {
        if (!version.empty())
            target.SetVersion(version);
        target.SetFileEncoding(encoding);
        target.SetDoctype(doctype);
        target.SetDocumentNode(document.release());
    }

private:
    static DocumentBuilder& Of(void* self) { return *static_cast<DocumentBuilder*>(self); }

    static void OnStartElement(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        Of(self).StartElement(name, attributes);
    }
    static void OnEndElement(void* self, const XML_Char*) { Of(self).EndElement(); }
    static void OnText(void* self, const XML_Char* text, int length) { Of(self).AddText(text, length); }
    static void OnStartCdata(void* self) { Of(self).StartCdata(); }
    static void OnEndCdata(void* self) { Of(self).EndText(); }
    static void OnComment(void* self, const XML_Char* text)
    {
        Of(self).AddLeaf(wxXML_COMMENT_NODE, "comment", Text(text));
    }
    static void OnProcessingInstruction(void* self, const XML_Char* target, const XML_Char* data)
    {
        Of(self).AddLeaf(wxXML_PI_NODE, Text(target), Text(data));
    }
    static void OnStartDoctype(void* self, const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId,
                               int)
    {
        Of(self).doctype = wxXmlDoctype(Text(name), Text(systemId), Text(publicId));
    }
    static void OnXmlDeclaration(void* self, const XML_Char* version, const XML_Char* encoding, int)
    {
        if (version)
            Of(self).version = Text(version);
        if (encoding)
            Of(self).encoding = Text(encoding);
    }
    int Line() const { return static_cast<int>(XML_GetCurrentLineNumber(parser.Get())); }

    void Append(wxXmlNode* node)
    {
        current->InsertChildAfter(node, lastChild);
        lastChild = node;
    }

    void StartElement(const XML_Char* name, const XML_Char** attributes)
    {
        if (tooDeep)
            return;
        if (!parser.Enter(depth)) {
            tooDeep = true;
            return;
        }
        if (leftOutDepth > 0)
            return;
        EndText();
        const XmlHeadStep step = depth == 2 ? Choose(name, attributes) : XmlHeadStep::Keep;
        if (step == XmlHeadStep::End) {
            EndHead();
            return;
        }
        if (step == XmlHeadStep::PassOver) {
            leftOutDepth = depth;
            return;
        }
        auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, Text(name), wxString(), Line());
        wxXmlAttribute* first = nullptr;
        wxXmlAttribute* last = nullptr;
        for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            auto* attribute = new wxXmlAttribute(Text(attributes[i]), Text(attributes[i + 1]));
            if (last)
                last->SetNext(attribute);
            else
                first = attribute;
            last = attribute;
        }
        element->SetAttributes(first);
        Append(element);
        current = element;
        lastChild = nullptr;
    }

    void EndElement()
    {
        if (tooDeep)
            return;
        if (leftOutDepth > 0) {
            if (depth-- == leftOutDepth)
                leftOutDepth = 0;
            return;
        }
        EndText();
        --depth;
        lastChild = current;
        current = current->GetParent();
        if (headOnly && depth == 0)
            EndHead();
    }

    // What becomes of an element directly below the root.
    XmlHeadStep Choose(const XML_Char* name, const XML_Char** attributes) const
    {
        if (head)
            return (*head)(name, attributes);
        return !keep || (*keep)(name) ? XmlHeadStep::Keep : XmlHeadStep::PassOver;
    }

    void EndHead()
    {
        headEnded = true;
        XML_StopParser(parser.Get(), XML_FALSE);
    }

    // A run of text outside a CDATA section that begins with white space
    // only is left out, as the toolkit's loader does.
    void AddText(const XML_Char* data, int length)
    {
        if (tooDeep || leftOutDepth > 0)
            return;
        if (!textNode) {
            if (IsWhiteOnly(data, length))
                return;
            textNode = new wxXmlNode(wxXML_TEXT_NODE, "text", wxString(), Line());
            Append(textNode);
        }
        text.append(data, static_cast<size_t>(length));
    }

    void StartCdata()
    {
        if (tooDeep || leftOutDepth > 0)
            return;
        EndText();
        textNode = new wxXmlNode(wxXML_CDATA_SECTION_NODE, "cdata", wxString(), Line());
        Append(textNode);
    }

    void AddLeaf(wxXmlNodeType type, const wxString& name, const wxString& content)
    {
        if (tooDeep || leftOutDepth > 0)
            return;
        EndText();
        Append(new wxXmlNode(type, name, content, Line()));
    }

    void EndText()
    {
        if (!textNode)
            return;
        textNode->SetContent(Utf8Text(text.data(), text.size()));
        textNode = nullptr;
        std::string().swap(text);
    }

    Parser parser;
    std::unique_ptr<wxXmlNode> document;
    // The element whose children are being read, and its last child so far.
    wxXmlNode* current = nullptr;
    wxXmlNode* lastChild = nullptr;
    // The text or CDATA node whose text is being gathered, and that text.
    wxXmlNode* textNode = nullptr;
    std::string text;
    int depth = 0;
    bool tooDeep = false;
    const XmlRootChildFilter* keep;
    const XmlHeadChooser* head;
    const bool headOnly;
    bool headEnded = false;
    // The depth of the element left out that is being passed over; 0 when
    // none is.
    int leftOutDepth = 0;
    wxString version;
    wxString encoding = "UTF-8";
    wxXmlDoctype doctype;
};

// Hands every element directly below the root to the visitor, keeping
// nothing.
class RootChildReader {
public:
    explicit RootChildReader(const XmlElementVisitor& visitor) : parser(this), visit(visitor)
    {
        if (parser.Get())
            XML_SetElementHandler(parser.Get(), &RootChildReader::OnStartElement, &RootChildReader::OnEndElement);
    }

    bool Read(const char* bytes, size_t size) { return parser.Run(bytes, size) && !tooDeep; }

private:
    static RootChildReader& Of(void* self) { return *static_cast<RootChildReader*>(self); }

    static void OnStartElement(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        RootChildReader& reader = Of(self);
        if (reader.tooDeep)
            return;
        if (!reader.parser.Enter(reader.depth)) {
            reader.tooDeep = true;
            return;
        }
        if (reader.depth == 2)
            reader.visit(name, attributes);
    }

    static void OnEndElement(void* self, const XML_Char*)
    {
        RootChildReader& reader = Of(self);
        if (!reader.tooDeep)
            --reader.depth;
    }

    Parser parser;
    const XmlElementVisitor& visit;
    int depth = 0;
    bool tooDeep = false;
};

}  // namespace

bool ReadXmlRootChildren(const char* bytes, size_t size, const XmlElementVisitor& visit)
{
    return RootChildReader(visit).Read(bytes, size);
}

wxString XmlAttribute(const char* const* attributes, const char* name)
{
    for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2) {
        if (std::strcmp(attributes[i], name) == 0)
            return Text(attributes[i + 1]);
    }
    return wxString();
}

bool IsWellFormedXml(const char* bytes, size_t size)
{
    return ReadXmlRootChildren(bytes, size, [](const char*, const char* const*) {});
}

bool ParseXmlDocument(const char* bytes, size_t size, wxXmlDocument& document)
{
    return ParseXmlDocumentKeeping(bytes, size, nullptr, document);
}

bool ParseXmlDocumentHead(const XmlPieces& pieces, const XmlRootChildFilter& inHead, wxXmlDocument& document)
{
    const XmlHeadChooser untilLeftOut = [&inHead](const char* name, const char* const*) {
        return inHead(name) ? XmlHeadStep::Keep : XmlHeadStep::End;
    };
    return ParseXmlDocumentHead(pieces, untilLeftOut, document);
}

bool ParseXmlDocumentHead(const XmlPieces& pieces, const XmlHeadChooser& choose, wxXmlDocument& document)
{
    DocumentBuilder builder(nullptr, &choose);
    if (!builder.ParseHead(pieces))
        return false;
    builder.MoveInto(document);
    return document.GetRoot() != nullptr;
}

bool ParseXmlDocumentKeeping(const char* bytes, size_t size, const XmlRootChildFilter* keep, wxXmlDocument& document)
{
    DocumentBuilder builder(keep);
    if (!builder.Parse(bytes, size))
        return false;
    builder.MoveInto(document);
    return document.GetRoot() != nullptr;
}
