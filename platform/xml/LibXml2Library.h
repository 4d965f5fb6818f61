// libxml2, opened the first time an XML document is made: most programs
// never read XMP or XFA, and the library brings a dozen others with it.
//
// Callers write vxml::xmlNewDoc(...) where they would write xmlNewDoc(...)
// (platform/modules/LibraryTable.h). xmlFree is a variable of the library
// holding its release function (xmlMemSetup may change it):
// vxml::xmlFree() gives that function as it is now.
//
// Without the library every entry does nothing and answers null or zero: no
// document can be made, which the XML layer's users meet as a document
// that failed to parse.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function and variable of the library that the XML layer uses.
#define VPL_LIBXML2_FUNCTIONS(X) \
    X(xmlAddChild)               \
    X(xmlBufferContent)          \
    X(xmlBufferCreate)           \
    X(xmlBufferFree)             \
    X(xmlBufferLength)           \
    X(xmlDocGetRootElement)      \
    X(xmlDocSetRootElement)      \
    X(xmlFree)                   \
    X(xmlFreeDoc)                \
    X(xmlFreeNode)               \
    X(xmlFreeNs)                 \
    X(xmlInitParser)             \
    X(xmlNewDoc)                 \
    X(xmlNewDocNode)             \
    X(xmlNewDocPI)               \
    X(xmlNewDocText)             \
    X(xmlNewDocTextLen)          \
    X(xmlNewNs)                  \
    X(xmlNodeGetContent)         \
    X(xmlNodeGetSpacePreserve)   \
    X(xmlNodeSetContent)         \
    X(xmlNodeSetContentLen)      \
    X(xmlNodeSetLang)            \
    X(xmlReadMemory)             \
    X(xmlSaveClose)              \
    X(xmlSaveDoc)                \
    X(xmlSaveToBuffer)           \
    X(xmlSearchNs)               \
    X(xmlSetNs)                  \
    X(xmlSetProp)                \
    X(xmlStrEqual)               \
    X(xmlStrdup)                 \
    X(xmlUnlinkNode)             \
    X(xmlValidateQName)          \
    X(xmlXPathEvalExpression)    \
    X(xmlXPathFreeContext)       \
    X(xmlXPathFreeObject)        \
    X(xmlXPathNewContext)        \
    X(xmlXPathRegisterNs)

// TLibXml2Api, LibXml2Api() (null without the library) and vxml::Name for
// each entry (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_LIBXML2_FUNCTIONS, TLibXml2Api, LibXml2Api, vxml, kLibXml2Library,
                  TMissingAsZero)

}  // namespace velmo
