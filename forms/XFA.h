// The XFA form data of a form: the XDP text (one stream, or the "datasets"
// and "template" packets) loaded into DOM documents, field values read and
// written in the data packet, and attributes and child elements of fields
// changed in the template packet. Field names are the dotted names of the
// XFA object model (form1[0].#subform[0].TextField1[0]); names, child paths,
// attribute names and values are UTF-8, field values UTF-16.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/xml/XMLDocument.h"

namespace velmo {

class TPDFXFA {
public:
    TPDFXFA();
    ~TPDFXFA();
    TPDFXFA(const TPDFXFA&) = delete;
    TPDFXFA& operator=(const TPDFXFA&) = delete;

    // The texts (UTF-8). A setter stores the text and clears its Changed
    // flag; a flag is set when the DOM was changed or written back into the
    // text since.
    const std::string& FullXML() const { return FFullXML; }
    const std::string& DatasetsXML() const { return FDatasetsXML; }
    const std::string& TemplateXML() const { return FTemplateXML; }
    void SetFullXML(std::string Value);
    void SetDatasetsXML(std::string Value);
    void SetTemplateXML(std::string Value);
    bool FullXMLChanged() const { return FFullXMLChanged; }
    bool DatasetsXMLChanged() const { return FDatasetsXMLChanged; }
    bool TemplateXMLChanged() const { return FTemplateXMLChanged; }
    // The template namespace version the template element was found under
    // ("2.8", "3.3"); empty when none.
    const std::string& TemplateVersion() const { return FTemplateVersion; }

    // Loads the texts into DOM documents and looks for the template element
    // under the template versions 2.1 … 2.9, 3.0 … 3.9 and 4.0. True when
    // the texts parse (in the single-stream layout: the XDP parses and has a
    // datasets element) and a version was found.
    bool GetValidXML();

    // ---- Data packet ----
    // The text of the field's first child, or of that child's first text
    // child, followed by "|" and the first child's text of every later
    // sibling.
    std::u16string GetFieldValue(std::string_view XFAFieldName);
    // A value with "|" becomes one element per part when the field holds
    // elements.
    void SetFieldValue(std::string_view XFAFieldName, std::u16string_view NewValue);
    // Every field of the data as a "/"-joined path, each followed by
    // Delimiter, in post-order.
    std::string GetFieldNames(std::string_view Delimiter);

    // ---- Template packet ----
    std::string GetFieldAttribute(std::string_view XFAFieldName, std::string_view Attribute);
    void SetFieldAttribute(std::string_view XFAFieldName, std::string_view Attribute,
                           std::string_view NewValue);
    // Child is a "/"-separated path of element names below the field
    // ("ui/textEdit/border").
    bool FieldHasChild(std::string_view XFAFieldName, std::string_view Child);
    void CreateFieldChild(std::string_view XFAFieldName, std::string_view Child);
    void DeleteFieldChild(std::string_view XFAFieldName, std::string_view Child);
    std::string GetFieldChildAttribute(std::string_view XFAFieldName, std::string_view Child,
                                       std::string_view Attribute);
    void SetFieldChildAttribute(std::string_view XFAFieldName, std::string_view Child,
                                std::string_view Attribute, std::string_view NewValue);

    // The DOMs written back into the texts: the full text in the
    // single-stream layout, else the packet's. A DOM that holds no document
    // (its text did not parse) leaves the text as it is.
    void ChangeDatasetsXMLObject();
    void ChangeTemplateXMLObject();

    // ---- Paths (empty: the name cannot be put into a query, so nothing
    // is found) ----
    std::string DatasetsFieldPath(std::string_view XFAFieldName);
    std::string TemplateFieldPath(std::string_view XFAFieldName);
    static std::string ChildPath(std::string_view Path, std::string_view Child);
    // "[n]" (0-based) to "[n+1]"; a text that is no integer, or one beyond
    // the 32-bit range, counts as 0. Empty without a closing "]".
    static std::string XPathIndex(std::string_view S);
    // Text as an XPath string literal, whatever quotes it holds.
    static std::string XPathLiteral(std::string_view Text);

    // The names of the XML namespaces the queries use.
    static constexpr std::string_view kXDPNamespace = "http://ns.adobe.com/xdp/";
    static constexpr std::string_view kDataNamespace = "http://www.xfa.org/schema/xfa-data/1.0/";
    static constexpr std::string_view kTemplateNamespace =
        "http://www.xfa.org/schema/xfa-template/";

    // Field names stop being listed once the list is this long.
    static constexpr size_t kMaxFieldNamesBytes = size_t(32) << 20;

private:
    bool SingleStream() const { return !FFullXML.empty(); }
    TXMLNode SelectNode(TXMLDocument* Doc, const std::string& Path, TXMLNode Context = {});
    void UseDataNamespaces(TXMLDocument& Doc);
    void UseTemplateNamespaces(TXMLDocument& Doc);
    void ChangeXMLObject(TXMLDocument* Doc, std::string& Text, bool& Changed);

    std::string FFullXML, FDatasetsXML, FTemplateXML;
    bool FFullXMLChanged = false, FDatasetsXMLChanged = false, FTemplateXMLChanged = false;
    std::string FTemplateVersion;
    std::string LastAddedName;
    // The data document, and the template document of the packet layout;
    // in the single-stream layout TXML is DXML.
    std::unique_ptr<TXMLDocument> FDataDoc, FTemplateDoc;
    TXMLDocument* DXML = nullptr;
    TXMLDocument* TXML = nullptr;
    // The template version whose namespace the template queries use.
    std::string FTNSVersion;
};

}  // namespace velmo
