#include "platform/xml/XMLDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform/xml/LibXml2Library.h"

namespace velmo {

namespace {

// Whether libxml2 is there. The first call starts its parser, which is to
// happen once before documents are parsed on several threads; every
// document is made through the constructor below, which asks first.
bool XmlReady() {
    static const bool Ready = LibXml2Api() != nullptr && (vxml::xmlInitParser(), true);
    return Ready;
}

const xmlChar* X(const std::string& S) { return reinterpret_cast<const xmlChar*>(S.c_str()); }

std::string Str(const xmlChar* S) { return S ? std::string(reinterpret_cast<const char*>(S)) : ""; }

// Releases what libxml2 allocated, by the release function it holds now.
void FreeXml(void* P) {
    if (const xmlFreeFunc Free = vxml::xmlFree()) Free(P);
}

// Takes a string libxml2 allocated.
std::string Take(xmlChar* S) {
    std::string r = Str(S);
    if (S) FreeXml(S);
    return r;
}

void SplitQName(std::string_view QName, std::string& Prefix, std::string& Local) {
    const size_t colon = QName.find(':');
    if (colon == std::string_view::npos) {
        Prefix.clear();
        Local.assign(QName);
    } else {
        Prefix.assign(QName.substr(0, colon));
        Local.assign(QName.substr(colon + 1));
    }
}

}  // namespace

// ---- TXMLNode -------------------------------------------------------------------------

std::string TXMLNode::nodeName() const {
    if (!FNode) return "";
    switch (FNode->type) {
        case XML_TEXT_NODE: return "#text";
        case XML_CDATA_SECTION_NODE: return "#cdata-section";
        case XML_COMMENT_NODE: return "#comment";
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE: return "#document";
        case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
        default: break;
    }
    std::string name = Str(FNode->name);
    if (FNode->type == XML_ELEMENT_NODE && FNode->ns && FNode->ns->prefix)
        name = Str(FNode->ns->prefix) + ":" + name;
    return name;
}

int TXMLNode::nodeType() const {
    if (!FNode) return 0;
    switch (FNode->type) {
        case XML_ELEMENT_NODE: return 1;
        case XML_ATTRIBUTE_NODE: return 2;
        case XML_TEXT_NODE: return 3;
        case XML_CDATA_SECTION_NODE: return 4;
        case XML_ENTITY_REF_NODE: return 5;
        case XML_ENTITY_NODE: return 6;
        case XML_PI_NODE: return 7;
        case XML_COMMENT_NODE: return 8;
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE: return 9;
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DTD_NODE: return 10;
        case XML_DOCUMENT_FRAG_NODE: return 11;
        default: return 0;
    }
}

std::string TXMLNode::namespaceURI() const {
    if (!FNode || (FNode->type != XML_ELEMENT_NODE && FNode->type != XML_ATTRIBUTE_NODE) ||
        !FNode->ns)
        return "";
    return Str(FNode->ns->href);
}

void TXMLNode::setNodeValue(std::string_view Value) {
    if (!FNode) return;
    switch (FNode->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
        case XML_ATTRIBUTE_NODE: {
            // Stored as it is: the text is not read as markup.
            const std::string v(Value);
            if (FNode->type == XML_ATTRIBUTE_NODE) {
                vxml::xmlNodeSetContent(FNode, nullptr);
                vxml::xmlAddChild(FNode, vxml::xmlNewDocText(FNode->doc, X(v)));
            } else {
                vxml::xmlNodeSetContentLen(FNode, X(v), int(std::min<size_t>(v.size(), INT_MAX)));
            }
            break;
        }
        default: break;
    }
}

void TXMLNode::setText(std::string_view Text) {
    if (!FNode) return;
    vxml::xmlNodeSetContent(FNode, nullptr);
    const std::string t(Text);
    vxml::xmlAddChild(FNode, vxml::xmlNewDocText(FNode->doc, X(t)));
}

std::string TXMLNode::text() const { return FNode ? Take(vxml::xmlNodeGetContent(FNode)) : ""; }

TXMLNode TXMLNode::firstChild() const { return TXMLNode(FNode ? FNode->children : nullptr); }

TXMLNode TXMLNode::nextSibling() const { return TXMLNode(FNode ? FNode->next : nullptr); }

std::string TXMLNode::nodeValue() const {
    if (!FNode || FNode->type == XML_ELEMENT_NODE || FNode->type == XML_DOCUMENT_NODE) return "";
    return Take(vxml::xmlNodeGetContent(FNode));
}

std::vector<std::pair<std::string, std::string>> TXMLNode::attributes() const {
    std::vector<std::pair<std::string, std::string>> r;
    if (!FNode || FNode->type != XML_ELEMENT_NODE) return r;
    for (xmlNs* ns = FNode->nsDef; ns; ns = ns->next)
        r.emplace_back(ns->prefix ? "xmlns:" + Str(ns->prefix) : "xmlns", Str(ns->href));
    for (xmlAttr* a = FNode->properties; a; a = a->next) {
        std::string name = Str(a->name);
        if (a->ns && a->ns->prefix) name = Str(a->ns->prefix) + ":" + name;
        r.emplace_back(name, Take(vxml::xmlNodeGetContent(reinterpret_cast<xmlNode*>(a))));
    }
    return r;
}

std::optional<std::string> TXMLNode::getAttribute(std::string_view Name) const {
    if (!FNode || FNode->type != XML_ELEMENT_NODE) return std::nullopt;
    for (xmlAttr* a = FNode->properties; a; a = a->next) {
        const std::string local = Str(a->name);
        const bool match = a->ns && a->ns->prefix
                               ? Name == Str(a->ns->prefix) + ":" + local
                               : Name == local;
        if (match) return Take(vxml::xmlNodeGetContent(reinterpret_cast<xmlNode*>(a)));
    }
    return std::nullopt;
}

void TXMLNode::setAttribute(std::string_view Name, std::string_view Value) {
    if (!FNode || FNode->type != XML_ELEMENT_NODE) return;
    const std::string value(Value);
    if (Name == "xmlns" || Name.substr(0, 6) == "xmlns:") {
        const std::string prefix(Name.size() > 6 ? Name.substr(6) : std::string_view());
        for (xmlNs* ns = FNode->nsDef; ns; ns = ns->next) {
            if (Str(ns->prefix) == prefix) {
                if (ns->href) FreeXml(const_cast<xmlChar*>(ns->href));
                ns->href = vxml::xmlStrdup(X(value));
                return;
            }
        }
        vxml::xmlNewNs(FNode, X(value), prefix.empty() ? nullptr : X(prefix));
        return;
    }
    const std::string name(Name);
    // A name that is no XML name would make the document unreadable once
    // written.
    if (vxml::xmlValidateQName(X(name), 0) != 0) return;
    vxml::xmlSetProp(FNode, X(name), X(value));
}

void TXMLNode::setLang(std::string_view Lang) {
    if (!FNode) return;
    const std::string l(Lang);
    vxml::xmlNodeSetLang(FNode, X(l));
}

// ---- TXMLDocument ---------------------------------------------------------------------

TXMLDocument::TXMLDocument(TXMLLayout Layout) : FLayout(Layout) {
    // Without the library no document can be made: this one is not Valid
    // and parses nothing, which its users already meet as a failure.
    if (XmlReady()) FDoc = vxml::xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

TXMLDocument::~TXMLDocument() {
    FreeLoose();
    if (FDoc) vxml::xmlFreeDoc(FDoc);
}

void TXMLDocument::FreeLoose() {
    for (xmlNode* n : FLoose)
        if (!n->parent) vxml::xmlFreeNode(n);
    FLoose.clear();
}

xmlNode* TXMLDocument::Made(xmlNode* N) {
    if (N) FLoose.insert(N);
    return N;
}

TXMLNode TXMLDocument::documentNode() const { return TXMLNode(reinterpret_cast<xmlNode*>(FDoc)); }

bool TXMLDocument::loadXML(std::string_view Text) {
    FreeLoose();
    if (FDoc) vxml::xmlFreeDoc(FDoc);
    FDoc = nullptr;
    if (!XmlReady()) return false;
    if (Text.size() >= 3 && Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
    if (!Text.empty() && Text.size() < size_t(INT_MAX)) {
        int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
        if (FLayout == TXMLLayout::Indented) options |= XML_PARSE_NOBLANKS;
        FDoc = vxml::xmlReadMemory(Text.data(), int(Text.size()), nullptr, "UTF-8", options);
    }
    if (FDoc) {
        if (FLayout == TXMLLayout::Compact) DropBlankText();
        return true;
    }
    FDoc = vxml::xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    return false;
}

std::string TXMLDocument::xml() const {
    if (!FDoc || !FDoc->children) return "";
    xmlBufferPtr buf = vxml::xmlBufferCreate();
    if (!buf) return "";
    std::string out;
    int options = XML_SAVE_NO_DECL;
    if (FLayout == TXMLLayout::Indented) options |= XML_SAVE_FORMAT;
    if (xmlSaveCtxtPtr ctx = vxml::xmlSaveToBuffer(buf, "UTF-8", options)) {
        vxml::xmlSaveDoc(ctx, FDoc);
        vxml::xmlSaveClose(ctx);
        out.assign(reinterpret_cast<const char*>(vxml::xmlBufferContent(buf)),
                   size_t(vxml::xmlBufferLength(buf)));
    }
    vxml::xmlBufferFree(buf);
    return out;
}

TXMLNode TXMLDocument::createProcessingInstruction(std::string_view Target,
                                                   std::string_view Data) {
    if (!FDoc) return {};
    const std::string t(Target), d(Data);
    return TXMLNode(Made(vxml::xmlNewDocPI(FDoc, X(t), X(d))));
}

TXMLNode TXMLDocument::createElement(std::string_view QName, std::string_view NamespaceURI) {
    if (!FDoc) return {};
    const std::string qname(QName);
    if (vxml::xmlValidateQName(X(qname), 0) != 0) return {};
    std::string prefix, local;
    SplitQName(QName, prefix, local);
    xmlNode* n = Made(vxml::xmlNewDocNode(FDoc, nullptr, X(local), nullptr));
    if (!n) return {};
    if (!NamespaceURI.empty()) {
        const std::string uri(NamespaceURI);
        xmlNs* ns = vxml::xmlNewNs(n, X(uri), prefix.empty() ? nullptr : X(prefix));
        vxml::xmlSetNs(n, ns);
    }
    return TXMLNode(n);
}

TXMLNode TXMLDocument::createNode(int NodeType, std::string_view Name,
                                   std::string_view NamespaceURI) {
    if (NodeType == 1) return createElement(Name, NamespaceURI);
    if (NodeType == 3) return createTextNode(Name);
    return {};
}

TXMLNode TXMLDocument::createTextNode(std::string_view Text) {
    if (!FDoc) return {};
    const std::string t(Text);
    return TXMLNode(
        Made(vxml::xmlNewDocTextLen(FDoc, X(t), int(std::min<size_t>(t.size(), INT_MAX)))));
}

void TXMLDocument::DropBlankText() {
    // Iterative walk in document order; a blank text node is unlinked and
    // freed after its next sibling has been taken.
    xmlNode* n = FDoc ? FDoc->children : nullptr;
    while (n) {
        xmlNode* next = nullptr;
        if (n->type == XML_TEXT_NODE) {
            bool blank = true;
            for (const xmlChar* c = n->content; c && *c; ++c)
                if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') {
                    blank = false;
                    break;
                }
            xmlNode* after = n->next;
            xmlNode* up = n->parent;
            if (blank && vxml::xmlNodeGetSpacePreserve(n->parent) != 1) {
                vxml::xmlUnlinkNode(n);
                vxml::xmlFreeNode(n);
            }
            n = after;
            if (!n) {
                // Climb to the first ancestor with a next sibling.
                while (up && up != reinterpret_cast<xmlNode*>(FDoc) && !up->next) up = up->parent;
                n = (up && up != reinterpret_cast<xmlNode*>(FDoc)) ? up->next : nullptr;
            }
            continue;
        }
        if (n->type == XML_ELEMENT_NODE && n->children) {
            next = n->children;
        } else {
            xmlNode* up = n;
            while (up && up != reinterpret_cast<xmlNode*>(FDoc) && !up->next) up = up->parent;
            next = (up && up != reinterpret_cast<xmlNode*>(FDoc)) ? up->next : nullptr;
        }
        n = next;
    }
}

void TXMLDocument::appendChild(TXMLNode Parent, TXMLNode Child) {
    if (!FDoc || !Child) return;
    xmlNode* parent = Parent ? Parent.Raw() : reinterpret_cast<xmlNode*>(FDoc);
    xmlNode* child = Child.Raw();
    if (child->parent || child->doc != FDoc) return;
    // A node cannot go below itself.
    for (xmlNode* up = parent; up; up = up->parent)
        if (up == child) return;
    FLoose.erase(child);
    if (parent->type == XML_DOCUMENT_NODE && child->type == XML_ELEMENT_NODE &&
        !vxml::xmlDocGetRootElement(FDoc)) {
        vxml::xmlDocSetRootElement(FDoc, child);
    } else if (child->type == XML_TEXT_NODE && parent->type == XML_ELEMENT_NODE) {
        // Linked by hand: libxml2 would merge it into a text node before it
        // and free it, leaving the caller's handle dangling.
        child->parent = parent;
        child->prev = parent->last;
        child->next = nullptr;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    } else {
        vxml::xmlAddChild(parent, child);
    }
    // A fresh element whose namespace is already in scope with the same
    // prefix drops its own declaration of it.
    if (child->type == XML_ELEMENT_NODE && parent->type == XML_ELEMENT_NODE && child->ns &&
        !child->children) {
        xmlNs** link = &child->nsDef;
        while (*link && *link != child->ns) link = &(*link)->next;
        if (*link) {
            xmlNs* own = *link;
            xmlNs* inScope = vxml::xmlSearchNs(FDoc, parent, own->prefix);
            if (inScope && vxml::xmlStrEqual(inScope->href, own->href)) {
                *link = own->next;
                own->next = nullptr;
                child->ns = inScope;
                vxml::xmlFreeNs(own);
            }
        }
    }
}

void TXMLDocument::removeChild(TXMLNode Parent, TXMLNode Child) {
    if (!Child || Child.Raw()->parent != (Parent ? Parent.Raw() : reinterpret_cast<xmlNode*>(FDoc)))
        return;
    vxml::xmlUnlinkNode(Child.Raw());
    vxml::xmlFreeNode(Child.Raw());
}

void TXMLDocument::setSelectionNamespaces(
    std::vector<std::pair<std::string, std::string>> Namespaces) {
    FNamespaces = std::move(Namespaces);
}

std::vector<TXMLNode> TXMLDocument::selectNodes(std::string_view XPath, TXMLNode Context) const {
    std::vector<TXMLNode> r;
    if (!FDoc) return r;
    xmlXPathContextPtr ctx = vxml::xmlXPathNewContext(FDoc);
    if (!ctx) return r;
    // A path that does not compile selects nothing, without a message.
    ctx->error = [](void*, xmlErrorPtr) {};
    for (const auto& [prefix, uri] : FNamespaces) vxml::xmlXPathRegisterNs(ctx, X(prefix), X(uri));
    ctx->node = Context ? Context.Raw() : reinterpret_cast<xmlNode*>(FDoc);
    const std::string path(XPath);
    if (xmlXPathObjectPtr obj = vxml::xmlXPathEvalExpression(X(path), ctx)) {
        if (obj->type == XPATH_NODESET && obj->nodesetval)
            for (int i = 0; i < obj->nodesetval->nodeNr; ++i)
                r.emplace_back(obj->nodesetval->nodeTab[i]);
        vxml::xmlXPathFreeObject(obj);
    }
    vxml::xmlXPathFreeContext(ctx);
    return r;
}

TXMLNode TXMLDocument::selectSingleNode(std::string_view XPath, TXMLNode Context) const {
    auto nodes = selectNodes(XPath, Context);
    return nodes.empty() ? TXMLNode() : nodes.front();
}

}  // namespace velmo
