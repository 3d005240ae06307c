#pragma once

// Parses a whole XML document held in memory into a wxXmlDocument, in time
// and memory linear in its size, whatever the size of one value.
//
// The document is the one the toolkit's own loader would build (elements
// with their attributes in order, text, CDATA sections, comments, processing
// instructions, the version, encoding and document type of its prologue;
// text that is only white space is left out, and references to entities
// that the document declares itself are not expanded), but the toolkit's
// loader feeds the parser in small pieces and appends every piece of a text
// to all that came before: a single long value takes time that grows with
// its square.

#include <cstddef>
#include <functional>

#include <wx/string.h>
#include <wx/xml/xml.h>

// Nesting deeper than this is not accepted: no data file of the program
// comes near it, and the toolkit frees a document's elements recursively.
constexpr int kDeepestXmlNesting = 4096;

// False, leaving `document` as it was, when the bytes are no well-formed
// document with a root element or nest deeper than kDeepestXmlNesting.
bool ParseXmlDocument(const char* bytes, size_t size, wxXmlDocument& document);

// Whether an element directly below the root, named so (UTF-8), is wanted.
using XmlRootChildFilter = std::function<bool(const char* name)>;

// As ParseXmlDocument, but of the elements directly below the root only
// those `keep` accepts are built (all of them when `keep` is null): a few
// elements of a large document, in memory that does not grow with the rest.
bool ParseXmlDocumentKeeping(const char* bytes, size_t size, const XmlRootChildFilter* keep,
                             wxXmlDocument& document);

// Gives the next piece of a document's bytes; false at their end.
using XmlPieces = std::function<bool(const char*& data, size_t& size)>;

// Parses the head of a document handed over in pieces: the root element and
// the elements directly below it (with all they hold) that come before the
// first one `inHead` does not accept. No piece is asked for once that
// element, or the root's end, has been met, so the time and memory the
// parse takes do not grow with the rest of the document. False, leaving
// `document` as it was, when the pieces end before, or what was read is not
// well-formed or nests deeper than kDeepestXmlNesting.
bool ParseXmlDocumentHead(const XmlPieces& pieces, const XmlRootChildFilter& inHead, wxXmlDocument& document);

// What a head read does with an element directly below the root: builds it
// with all it holds, passes over it (checked, not kept), or ends the head
// there without reading it.
enum class XmlHeadStep { Keep, PassOver, End };
// Chooses for an element directly below the root, told its name and its
// attributes as the parser hands them over (as for XmlElementVisitor).
using XmlHeadChooser = std::function<XmlHeadStep(const char* name, const char* const* attributes)>;

// The same, where the head is what `choose` says: the root and the elements
// it keeps up to the first for which it says End, or to the root's end.
bool ParseXmlDocumentHead(const XmlPieces& pieces, const XmlHeadChooser& choose, wxXmlDocument& document);

// An element directly below the root: its name and its attributes as the
// parser hands them over, UTF-8 names and values in turn, ended by a null.
using XmlElementVisitor = std::function<void(const char* name, const char* const* attributes)>;

// Visits the elements directly below the root of a document held in memory,
// in document order, without building a tree: for readers that need no more
// of a large document. False, like ParseXmlDocument, for bytes that are no
// well-formed document; the visits made before the fault was found are then
// to be dropped.
bool ReadXmlRootChildren(const char* bytes, size_t size, const XmlElementVisitor& visit);

// The value of the attribute `name`; empty text when there is none.
wxString XmlAttribute(const char* const* attributes, const char* name);

// True when the bytes are a well-formed document that ParseXmlDocument
// takes, checked without building it.
bool IsWellFormedXml(const char* bytes, size_t size);
