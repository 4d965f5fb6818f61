// The XML layer's DOM operations that the XFA data uses, and the two
// layouts: compact documents drop whitespace-only text and are written as
// they stand; indented ones are written indented.
#include "platform/xml/XMLDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace velmo {
namespace {

TEST(XMLDocument, NodesAttributesAndText) {
    TXMLDocument D(TXMLLayout::Compact);
    ASSERT_TRUE(D.Valid());
    ASSERT_TRUE(
        D.loadXML("<r xmlns=\"urn:a\" xmlns:p=\"urn:p\"><e empty=\"\" p:q=\"1\">t</e>"
                  "<!--c--><![CDATA[d]]></r>"));
    D.setSelectionNamespaces({{"a", "urn:a"}});
    TXMLNode E = D.selectSingleNode("/a:r/a:e");
    ASSERT_TRUE(E);
    EXPECT_EQ(E.nodeType(), 1);
    EXPECT_EQ(E.namespaceURI(), "urn:a");
    EXPECT_EQ(E.getAttribute("empty"), std::optional<std::string>(""));
    EXPECT_EQ(E.getAttribute("missing"), std::nullopt);
    EXPECT_EQ(E.getAttribute("p:q"), std::optional<std::string>("1"));
    TXMLNode T = E.firstChild();
    EXPECT_EQ(T.nodeType(), 3);
    EXPECT_EQ(T.nodeName(), "#text");
    T.setNodeValue("a<b&c");
    EXPECT_EQ(E.text(), "a<b&c");
    EXPECT_EQ(E.nextSibling().nodeType(), 8);
    EXPECT_EQ(E.nextSibling().nodeName(), "#comment");
    EXPECT_EQ(E.nextSibling().nextSibling().nodeType(), 4);
    EXPECT_EQ(TXMLNode().nodeType(), 0);

    // A text node appended after another stays a node of its own.
    TXMLNode Second = D.createTextNode("more");
    D.appendChild(E, Second);
    EXPECT_EQ(E.firstChild().nextSibling(), Second);
    Second.setNodeValue("changed");
    EXPECT_EQ(E.text(), "a<b&cchanged");
    // Elements of the parent's default namespace add no declaration.
    TXMLNode V = D.createNode(1, "v", "urn:a");
    D.appendChild(E, V);
    EXPECT_EQ(V.namespaceURI(), "urn:a");
    EXPECT_EQ(D.createNode(7, "x", ""), TXMLNode());
    // Names that are no XML names make nothing.
    EXPECT_FALSE(D.createElement("a b", ""));
    E.setAttribute("bad name", "1");
    EXPECT_EQ(D.xml().find("bad"), std::string::npos);
    // A node cannot go below itself.
    TXMLNode Outer = D.createElement("o", "");
    TXMLNode Inner = D.createElement("i", "");
    D.appendChild(Outer, Inner);
    D.appendChild(Inner, Outer);
    EXPECT_FALSE(Inner.firstChild());
    EXPECT_EQ(D.xml(),
              "<r xmlns=\"urn:a\" xmlns:p=\"urn:p\"><e empty=\"\" p:q=\"1\">a&lt;b&amp;c"
              "changed<v/></e><!--c--><![CDATA[d]]></r>\n");
}

TEST(XMLDocument, LayoutsOfLoadAndWrite) {
    const std::string Text =
        "<?xml version=\"1.0\"?>\n<r>\n  <a> </a>\n  <b xml:space=\"preserve\"> </b>\n"
        "  <c>x <i>y</i> z</c>\n</r>\n";
    TXMLDocument Compact(TXMLLayout::Compact);
    ASSERT_TRUE(Compact.loadXML(Text));
    // Every whitespace-only text node is gone unless space is preserved.
    EXPECT_FALSE(Compact.selectSingleNode("/r/a").firstChild());
    EXPECT_TRUE(Compact.selectSingleNode("/r/b").firstChild());
    EXPECT_EQ(Compact.selectSingleNode("/r").firstChild().nodeName(), "a");
    EXPECT_EQ(Compact.xml(), "<r><a/><b xml:space=\"preserve\"> </b><c>x <i>y</i> z</c></r>\n");

    TXMLDocument Indented;
    ASSERT_TRUE(Indented.loadXML("<r><a>1</a><b/></r>"));
    EXPECT_EQ(Indented.xml(), "<r>\n  <a>1</a>\n  <b/>\n</r>\n");
    // A text that does not parse leaves an empty document.
    EXPECT_FALSE(Indented.loadXML("<r>"));
    EXPECT_EQ(Indented.xml(), "");
    EXPECT_TRUE(Indented.Valid());
}

}  // namespace
}  // namespace velmo
