// The DOM and XPath operations that the XMP and XFA code needs, over libxml2:
// a document that loads and serialises UTF-8 text, elements made with a
// qualified name and a namespace, processing instructions, attributes
// (namespace declarations included, as "xmlns:" attributes), text, and node
// selection by XPath with namespaces registered per document.
//
// libxml2 is loaded the first time a document is made, not when the program
// starts. When it cannot be loaded, no document can be made: every document
// is not Valid and parses nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace velmo {

// A node of a TXMLDocument; a null handle when nothing was found. Handles stay
// valid while their node is in (or detached from, but not freed by) the
// document that made it.
class TXMLNode {
public:
    TXMLNode() = default;
    explicit TXMLNode(_xmlNode* N) : FNode(N) {}
    explicit operator bool() const { return FNode != nullptr; }
    bool operator==(const TXMLNode& O) const { return FNode == O.FNode; }
    _xmlNode* Raw() const { return FNode; }

    // Qualified name ("dc:title"), or the target of a processing instruction;
    // "#text", "#cdata-section", "#comment" and "#document" for those nodes.
    std::string nodeName() const;
    // The DOM node type: 1 element, 2 attribute, 3 text, 4 CDATA section,
    // 7 processing instruction, 8 comment, 9 document; 0 for a null handle.
    int nodeType() const;
    // The namespace name of an element or attribute; empty when it has none.
    std::string namespaceURI() const;
    // Replaces the text of a text, CDATA, comment, processing-instruction or
    // attribute node; elements and documents are left alone.
    void setNodeValue(std::string_view Value);
    // Replaces the children by one text node (UTF-8).
    void setText(std::string_view Text);
    // All text below the node.
    std::string text() const;
    TXMLNode firstChild() const;
    TXMLNode nextSibling() const;
    // The text of a text, attribute or processing-instruction node; empty for
    // elements.
    std::string nodeValue() const;
    // Namespace declarations ("xmlns:p" or "xmlns") and then attributes, in
    // document order, as name and value.
    std::vector<std::pair<std::string, std::string>> attributes() const;
    // The value of the attribute of that (qualified) name of an element;
    // none when the element has no such attribute (an empty value is a value).
    std::optional<std::string> getAttribute(std::string_view Name) const;
    // "xmlns:p" declares a namespace; any other name sets an attribute.
    void setAttribute(std::string_view Name, std::string_view Value);
    // xml:lang.
    void setLang(std::string_view Lang);

private:
    _xmlNode* FNode = nullptr;
};

// How a document treats layout whitespace. Indented: text between elements
// that is whitespace only is dropped where libxml2 judges it ignorable, and
// the document is written indented (the metadata packet). Compact: every
// text node that is whitespace only is dropped on load (unless
// xml:space="preserve" holds there), so that first-child walks meet
// elements, and the document is written as it stands, without indentation.
enum class TXMLLayout { Indented, Compact };

class TXMLDocument {
public:
    explicit TXMLDocument(TXMLLayout Layout = TXMLLayout::Indented);
    ~TXMLDocument();
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    // False when the document could not be made: libxml2 could not be
    // loaded, or memory ran out.
    bool Valid() const { return FDoc != nullptr; }
    // The node standing for the document itself (parent of the root).
    TXMLNode documentNode() const;

    // Replaces the content by the parse of UTF-8 Text. False (and an empty
    // document) when it does not parse. No network access and no entity
    // expansion.
    bool loadXML(std::string_view Text);
    // The document as UTF-8 text without an XML declaration, elements
    // indented in the indented layout; empty for an empty document.
    std::string xml() const;

    TXMLNode createProcessingInstruction(std::string_view Target, std::string_view Data);
    // An element of the namespace NamespaceURI with the qualified name
    // QName ("prefix:local"); its namespace is bound when it is appended.
    TXMLNode createElement(std::string_view QName, std::string_view NamespaceURI);
    // Nodes made here belong to the document: one never appended is freed
    // with it.
    // A new unattached node of the DOM type NodeType: 1 an element (as
    // createElement), 3 a text node with the text Name; nothing for others.
    TXMLNode createNode(int NodeType, std::string_view Name, std::string_view NamespaceURI);
    TXMLNode createTextNode(std::string_view Text);
    // Appends Child as the last child of Parent (the document node for the
    // top level). Child must be unattached and made by this document; a
    // text node stays a node of its own beside a text node before it.
    void appendChild(TXMLNode Parent, TXMLNode Child);
    // Detaches Child from Parent and frees it; its handles become invalid.
    void removeChild(TXMLNode Parent, TXMLNode Child);

    // Prefix and namespace pairs usable in the selection paths.
    void setSelectionNamespaces(std::vector<std::pair<std::string, std::string>> Namespaces);
    // Nodes matching XPath, evaluated at Context (the document when null).
    std::vector<TXMLNode> selectNodes(std::string_view XPath, TXMLNode Context = {}) const;
    TXMLNode selectSingleNode(std::string_view XPath, TXMLNode Context = {}) const;

private:
    // Drops the whitespace-only text nodes of the compact layout.
    void DropBlankText();
    // Frees the nodes made here that were never appended.
    void FreeLoose();
    _xmlNode* Made(_xmlNode* N);

    _xmlDoc* FDoc = nullptr;
    TXMLLayout FLayout = TXMLLayout::Indented;
    // Nodes made by this document and not (yet) appended anywhere.
    std::unordered_set<_xmlNode*> FLoose;
    std::vector<std::pair<std::string, std::string>> FNamespaces;
};

}  // namespace velmo
