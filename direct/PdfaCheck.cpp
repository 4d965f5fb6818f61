#include "direct/PdfaCheck.h"

#include "core/Objects.h"
#include "core/StringList.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartLink.h"
#include "direct/SmartReader.h"
#include "document/XMP.h"

namespace velmo {

// Named, so that these stay apart from other files' helpers in a unity
// build.
namespace pdfa_check_helpers {
namespace {

bool MetadataNameIs(TPDFObject* O, std::string_view Name) {
    auto* n = ObjAs<TPDFName>(O);
    return n && n->Name() == Name;
}

// The catalog's XML metadata stream, decoded as stored: in an encrypted
// file whose metadata is enciphered it does not read as a packet.
std::string StoredMetadata(TSmartPDFReader& Reader, TPDFDictionary* Root, TPDFStructure& Scratch) {
    if (!Root) return {};
    TPDFObject* m = Root->FindValueByKeyName("Metadata", false);
    if (auto* r = ObjAs<TPDFIndRef>(m)) m = Reader.GetObject(r->ObjNum, &Scratch);
    auto* s = ObjAs<TPDFStream>(m);
    TPDFDictionary* d = s ? s->Dictionary() : nullptr;
    if (!d || !MetadataNameIs(d->FindValueByKeyName("Type", false), "Metadata")) return {};
    auto resolved = [&](std::string_view Key) {
        TPDFObject* v = d->FindValueByKeyName(Key, false);
        if (auto* r = ObjAs<TPDFIndRef>(v)) v = Reader.GetObject(r->ObjNum, &Scratch);
        return v;
    };
    if (!MetadataNameIs(resolved("Subtype"), "XML") && !MetadataNameIs(resolved("SubType"), "XML"))
        return {};
    return s->GetDecodedStream();
}

}  // namespace
}  // namespace pdfa_check_helpers

std::u16string ReadPDFAIdentification(std::string_view Packet) {
    TKorbexPDFLibraryXMP xmp;
    if (xmp.FError || !xmp.FXMLDoc) return {};
    xmp.LoadFromString(Packet);
    TXMLDocument& d = *xmp.FXMLDoc;
    d.setSelectionNamespaces({{"rdf", std::string(kRDFNS)}, {"pdfaid", std::string(kPDFAIDNS)}});
    // Each value from the first description that gives it, as an attribute
    // (pdfaid:part="1") or as a child element (<pdfaid:part>1</pdfaid:part>).
    auto value = [&](const std::string& Name) -> std::string {
        const std::string path =
            "//rdf:Description/@pdfaid:" + Name + " | //rdf:Description/pdfaid:" + Name;
        const TXMLNode n = d.selectSingleNode(path);
        return n ? n.text() : std::string();
    };
    return UTF8ToWide(value("part") + value("conformance"));
}

int32_t CheckPDFA1bCompliance(TStream& InputStream, const std::u16string& Password, int32_t Options,
                              TVelmoPDFStringList& Findings, const TPDFEngineServices* Services) {
    // An unreadable file, unknown encryption or a password not accepted:
    // nothing to report.
    TSmartPDFLink link(InputStream, Password, Services);
    if (!link.Okay()) return 0;
    TSmartPDFReader& reader = *link.Reader();
    TSmartPDFDocument& doc = *link.Doc();
    bool failed = false;
    // Findings 1 to 4 are warnings unless Options is 1.
    auto warn = [&](std::string_view Text) {
        Findings.Add(Text);
        if (Options == 1) failed = true;
    };
    if (reader.HeaderPosition() != 0) warn(kPDFAFindingHeader);
    if (!failed && std::string_view(reader.Version()) > std::string_view("1.4"))
        warn(kPDFAFindingVersion);
    if (!failed && doc.HasCatalogEntry("OCProperties")) warn(kPDFAFindingOCProperties);
    if (!failed && doc.SearchForFilter("LZWDecode", true)) warn(kPDFAFindingLZW);
    if (!failed) {
        TPDFStructure scratch;
        if (ReadPDFAIdentification(
                pdfa_check_helpers::StoredMetadata(reader, doc.RootDict(), scratch)) != u"1B") {
            Findings.Add(kPDFAFindingMark);
            failed = true;
        }
    }
    return failed ? 0 : 100;
}

}  // namespace velmo
