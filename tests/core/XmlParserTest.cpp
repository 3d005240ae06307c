// The program's own XML reader: the same documents as the toolkit's loader,
// values of any length, nesting within bounds, and the reading of a root's
// elements one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "core/XmlParser.h"

namespace {

// Gives the UTF-8 bytes of a toolkit string, so expectations compare plain std::string values and
// print readably.
std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// Appends one line per node of the sibling chain that starts at node, then recurses into each
// node's children one level deeper. A null node appends nothing, which ends both the loop and the
// recursion.
void DumpNode(const wxXmlNode* node, int depth, std::string& out)
{
    for (; node; node = node->GetNext()) {
        // A line is two spaces per depth level, the node type as its enum number, then the name.
        out += std::string(depth * 2, ' ') + std::to_string(node->GetType()) + " " + Utf8(node->GetName());
        // Attributes are written in list order, so a parser that stores them in another order
        // gives a different dump.
        for (const wxXmlAttribute* attribute = node->GetAttributes(); attribute; attribute = attribute->GetNext())
            out += " [" + Utf8(attribute->GetName()) + "=" + Utf8(attribute->GetValue()) + "]";
        // Content sits in braces, so empty content and leading or trailing white space stay
        // visible in a mismatch.
        out += " {" + Utf8(node->GetContent()) + "}\n";
        DumpNode(node->GetChildren(), depth + 1, out);
    }
}

// Everything a reader can see of a document.
std::string Dump(const wxXmlDocument& document)
{
    // The header line holds the version, the declared encoding and the three doctype parts, so
    // declaration and doctype handling are compared as well as the tree.
    const wxXmlDoctype& doctype = document.GetDoctype();
    std::string out = "version " + Utf8(document.GetVersion()) + ", encoding " + Utf8(document.GetFileEncoding()) +
                      ", doctype " + Utf8(doctype.GetRootName()) + " " + Utf8(doctype.GetSystemId()) + " " +
                      Utf8(doctype.GetPublicId()) + "\n";
    // The dump starts at the document node rather than the root, so comments and processing
    // instructions before and after the root are compared too.
    DumpNode(document.GetDocumentNode(), 0, out);
    return out;
}

// Counts as loaded only when Load succeeds and a root exists, the same success rule the parser
// under test is held to.
bool ToolkitLoad(const std::string& bytes, wxXmlDocument& document)
{
    // wxLogNull silences the toolkit's log messages for the malformed documents while it lives.
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    return document.Load(stream) && document.GetRoot();
}

// Passes the bytes and their length, so zero bytes inside them (as in UTF-16) are not cut off.
bool Parse(const std::string& bytes, wxXmlDocument& document)
{
    return ParseXmlDocument(bytes.data(), bytes.size(), document);
}

// Opening tags, then as many closing ones: Nested(3) is "<a><a><a></a></a></a>", and Nested(0) is
// empty.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

}  // namespace

// Only agreement with the toolkit is checked: equal success, and equal dumps when both accept.
// Attribute order, text splitting, CDATA, doctype and encoding are all judged against what the
// toolkit builds.
TEST(XmlParserTest, BuildsTheDocumentTheToolkitsLoaderBuilds)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Malformed documents sit beside good ones; for them only the refusal is compared. The UTF-16
    // bytes are given an explicit length of 22 because they hold zero bytes that would end a plain
    // literal early.
    const std::vector<std::pair<const char*, std::string>> documents = {
        {"attributes in order, references",
         declaration + "<Root b=\"2\" a=\"one &amp; &lt;two&gt; &#x41;&#66;\">\n  <Child/>\n  <Other x=\"\"/>\n</Root>\n"},
        {"no declaration", "<Root/>"},
        {"version only", "<?xml version=\"1.0\"?><Root/>"},
        {"comments and instructions around and inside the root",
         "<?xml version=\"1.0\"?>\n<!-- before -->\n<?target some data?>\n<Root><!-- inside --><?pi?></Root>\n"
         "<!-- after -->\n"},
        {"text runs, white space between elements",
         "<Root>\n  <a>  leading and <b>bold</b> trailing &amp; more\n  next line  </a>\n  <b>\n  </b>\n"
         "  text\n  <c/>\n</Root>"},
        {"CDATA sections", "<Root><![CDATA[ <not> & markup ]]>  <![CDATA[]]>after\n<a/>\n</Root>"},
        {"a document type with its own entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE Root SYSTEM \"root.dtd\" [<!ENTITY e \"expanded\">]>\n"
         "<Root a=\"&e;\">text &e; more</Root>\n"},
        {"a public document type", "<!DOCTYPE Root PUBLIC \"-//Q//Root//EN\" \"root.dtd\"><Root/>"},
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Root a=\"caf\xe9\">\xe9t\xe9</Root>"},
        {"an encoding the parser knows only through the toolkit",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><Root a=\"\x80 and \xe9\"/>"},
        {"UTF-16", std::string("\xff\xfe<\0R\0 \0a\0=\0\"\0\xe9\0\"\0/\0>\0", 22)},
        {"not closed", "<Root>"},
        {"closed by another name", "<Root></Other>"},
        {"empty", ""},
        {"two roots", "<a/><b/>"},
        {"text only", "text"},
        {"an attribute twice", "<Root a=\"1\" a=\"2\"/>"},
        {"a control character", "<Root>\x01</Root>"},
        {"bad UTF-8", "<Root a=\"\xff\"/>"},
        {"an undeclared entity", "<Root>&nothing;</Root>"},
    };
    for (const auto& [name, bytes] : documents) {
        // Names the case in any failure reported during this iteration.
        SCOPED_TRACE(name);
        wxXmlDocument theirs;
        const bool theyLoad = ToolkitLoad(bytes, theirs);
        wxXmlDocument ours;
        EXPECT_EQ(Parse(bytes, ours), theyLoad);
        // A refused document's content is not compared, only the refusal itself.
        if (theyLoad) {
            EXPECT_EQ(Dump(ours), Dump(theirs));
        }
    }
}

TEST(XmlParserTest, LongValuesManyAttributesAndLongTextsArriveWhole)
{
    // Three million bytes in one attribute value, 100,000 entity-bearing lines of text, and
    // 100,000 attributes on one element.
    const std::string value(3 * 1000 * 1000, 'v');
    std::string text;
    for (int line = 0; line < 100000; ++line)
        text += "line " + std::to_string(line) + " &amp; more\n";
    std::string attributes;
    for (int number = 0; number < 100000; ++number)
        attributes += " a" + std::to_string(number) + "=\"" + std::to_string(number) + "\"";

    wxXmlDocument document;
    ASSERT_TRUE(Parse("<Root><Long option=\"" + value + "\"/><Text>" + text + "</Text><Many" + attributes +
                          "/></Root>",
                      document));

    // The three children follow each other with no white space between, so the root's first child
    // is Long and its next siblings are Text and Many.
    const wxXmlNode* longValue = document.GetRoot()->GetChildren();
    EXPECT_EQ(Utf8(longValue->GetAttribute("option", wxString())), value);
    const wxXmlNode* textElement = longValue->GetNext();
    ASSERT_NE(textElement->GetChildren(), nullptr);
    std::string expectedText;
    // The expected text has each "&amp;" decoded to "&".
    for (int line = 0; line < 100000; ++line)
        expectedText += "line " + std::to_string(line) + " & more\n";
    EXPECT_EQ(Utf8(textElement->GetChildren()->GetContent()), expectedText);
    // All 100,000 lines must be one text node, not pieces split where a read buffer ended.
    EXPECT_EQ(textElement->GetChildren()->GetNext(), nullptr) << "one text node";
    int number = 0;
    // The walk checks names and values in order, a0="0", a1="1" and so on; number reaches 100,000
    // only if none were lost or reordered.
    for (const wxXmlAttribute* attribute = textElement->GetNext()->GetAttributes(); attribute;
         attribute = attribute->GetNext(), ++number) {
        ASSERT_EQ(Utf8(attribute->GetName()), "a" + std::to_string(number));
        ASSERT_EQ(Utf8(attribute->GetValue()), std::to_string(number));
    }
    EXPECT_EQ(number, 100000);
}

TEST(XmlParserTest, NestingIsTakenUpToItsBoundAndRefusedBeyond)
{
    wxXmlDocument document;
    ASSERT_TRUE(Parse(Nested(kDeepestXmlNesting), document));
    int depth = 0;
    // Each level of Nested has exactly one child, so following first children from the root counts
    // the nesting depth.
    for (const wxXmlNode* node = document.GetRoot(); node; node = node->GetChildren())
        ++depth;
    EXPECT_EQ(depth, kDeepestXmlNesting);

    wxXmlDocument deeper;
    // A root is set before parsing, so the check at the end shows that refused parses leave the
    // document untouched.
    deeper.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, "Untouched"));
    EXPECT_FALSE(Parse(Nested(kDeepestXmlNesting + 1), deeper));
    // A million levels are refused the same way as one level past the bound.
    EXPECT_FALSE(Parse(Nested(1000000), deeper));
    EXPECT_EQ(deeper.GetRoot()->GetName(), "Untouched");
}

TEST(XmlParserTest, TheRootsElementsAreVisitedInOrderWithTheirAttributes)
{
    const std::string bytes =
        "<?xml version=\"1.0\"?>\n<Anything>\n  <Note file=\"a.zip\" note=\"one &amp; two\"/>\n"
        "  <!-- a comment -->\n  text\n  <Other><Note file=\"deeper\" note=\"not visited\"/></Other>\n"
        "  <Note note=\"no file\"/>\n</Anything>\n";
    std::vector<std::string> visited;
    // The callback receives each direct child element of the root, with its name and attribute
    // list; XmlAttribute looks up one attribute by name.
    ASSERT_TRUE(ReadXmlRootChildren(bytes.data(), bytes.size(), [&](const char* name, const char* const* attributes) {
        visited.push_back(std::string(name) + " file=" + Utf8(XmlAttribute(attributes, "file")) +
                          " note=" + Utf8(XmlAttribute(attributes, "note")));
    }));
    // The comment and the text give no call, the Note inside Other is not visited, and a missing
    // attribute reads as empty.
    EXPECT_EQ(visited, (std::vector<std::string>{"Note file=a.zip note=one & two", "Other file= note=",
                                                 "Note file= note=no file"}));

    const auto ignore = [](const char*, const char* const*) {};
    // The refused inputs are an unclosed root, empty bytes, two roots, and a root around
    // Nested(kDeepestXmlNesting), which is one level past the bound.
    for (const std::string& refused : {std::string("<Anything><Note/>"), std::string(""), std::string("<a/><b/>"),
                                       "<Root>" + Nested(kDeepestXmlNesting) + "</Root>"}) {
        // Only the first 40 bytes name the case, since the deep input is long.
        SCOPED_TRACE(refused.substr(0, 40));
        EXPECT_FALSE(ReadXmlRootChildren(refused.data(), refused.size(), ignore));
    }
}

// Building only some of the root's elements: those kept come whole, with
// what they hold, in order; the others, whatever they hold, leave nothing;
// the document is still checked to its end.
TEST(XmlParserTest, OnlyTheRootsElementsKeptAreBuiltAndTheWholeDocumentIsChecked)
{
    const std::string bytes =
        "<?xml version=\"1.0\"?>\n<Manifest>\n  <Head kind=\"Full\"/>\n  <File name=\"a\"/>\n"
        "  <File name=\"b\"><Head inner=\"not kept\"/>text<![CDATA[raw]]><!-- c --></File>\n"
        "  <Date><When at=\"today\"/></Date>\n  <File name=\"c\"/>\n</Manifest>\n";
    // Every root element but File is kept; dropped File elements still hold a nested Head, text,
    // CDATA and a comment.
    const XmlRootChildFilter keep = [](const char* name) { return std::string(name) != "File"; };
    wxXmlDocument pruned;
    ASSERT_TRUE(ParseXmlDocumentKeeping(bytes.data(), bytes.size(), &keep, pruned));
    // The expected tree is parsed by the same parser, so the comparison is of built trees, not of
    // bytes.
    const std::string expected = "<?xml version=\"1.0\"?>\n<Manifest>\n  <Head kind=\"Full\"/>\n"
                                 "  <Date><When at=\"today\"/></Date>\n</Manifest>\n";
    wxXmlDocument whole;
    ASSERT_TRUE(Parse(expected, whole));
    EXPECT_EQ(Dump(pruned), Dump(whole));

    // Refusals come from a cut-off end, a mismatched tag inside a dropped File, and too much
    // nesting inside a dropped File, so dropped elements are still checked.
    for (const std::string& refused :
         {bytes.substr(0, bytes.size() - 4), std::string("<Manifest><Head/><File><a></File></Manifest>"),
          "<Manifest><File>" + Nested(kDeepestXmlNesting) + "</File></Manifest>"}) {
        SCOPED_TRACE(refused.substr(0, 40));
        wxXmlDocument document;
        EXPECT_FALSE(ParseXmlDocumentKeeping(refused.data(), refused.size(), &keep, document));
    }
}

// The head of a document handed over a byte at a time: the root's elements
// before the first one not in the head, and no byte asked for after the tag
// that ends the head.
TEST(XmlParserTest, TheHeadOfADocumentIsParsedWithoutAskingForTheRest)
{
    // rfind at position 0 is a prefix test: Head, Head2 and Head3 are in the head, File is not.
    const XmlRootChildFilter inHead = [](const char* name) { return std::string(name).rfind("Head", 0) == 0; };
    const std::string head = "<?xml version=\"1.0\"?>\n<Manifest>\n  <Head kind=\"Full\"/>\n"
                             "  <Head2><When at=\"today\"/>text</Head2>\n";
    const std::string body = "  <File name=\"a\"/>\n  <Head3/>\n  <File name=\"b\"/>\n</Manifest>\n";
    const struct {
        const char* what;
        std::string bytes;
        bool parsed;
        std::string expected;  // the document the head gives
        size_t mostAsked;      // the most bytes asked for
    } cases[] = {
        {"ended by an element not in the head", head + body, true, head + "</Manifest>",
         head.size() + std::string("  <File name=\"a\"/>").size()},
        {"ended by the root's end", head + "</Manifest>\nafter the document", true, head + "</Manifest>",
         head.size() + std::string("</Manifest>").size()},
        {"the bytes end inside the head", head, false, "", head.size()},
        {"not well-formed in the head", "<Manifest><Head><a></Head>" + body, false, "", SIZE_MAX},
        {"nested too deep in the head", "<Manifest><Head>" + Nested(kDeepestXmlNesting) + "</Head>" + body, false,
         "", SIZE_MAX},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        size_t asked = 0;
        // Hands out one byte per call through the out parameters and returns false once every byte
        // has been given; asked counts the bytes handed over.
        const XmlPieces byteByByte = [&](const char*& data, size_t& size) {
            if (asked == each.bytes.size())
                return false;
            data = each.bytes.data() + asked++;
            size = 1;
            return true;
        };
        wxXmlDocument document;
        EXPECT_EQ(ParseXmlDocumentHead(byteByByte, inHead, document), each.parsed);
        // Bounds how far parsing read. In the first case it reads through the whole "  <File
        // name=\"a\"/>" tag that ends the head; in the second, "after the document" is never asked
        // for. SIZE_MAX leaves refusals unbounded.
        EXPECT_LE(asked, each.mostAsked);
        if (!each.parsed) {
            // A refused head leaves no root in the document.
            EXPECT_EQ(document.GetRoot(), nullptr);
            continue;
        }
        wxXmlDocument expected;
        // Head3, which comes after File, is not part of the result: the head ends at the first
        // element not in it.
        ASSERT_TRUE(Parse(each.expected, expected));
        EXPECT_EQ(Dump(document), Dump(expected));
    }
}
