// libxml2 and the HarfBuzz subsetter are opened the first time the XML layer
// or the font packager needs them, not when a program starts; and a program
// without them gets the failures it already handles. Each case runs in a
// new run of this test program ("threadsafe" death-test style), which has
// only started when the case begins, whatever ran before it here. This
// program links neither library, nor anything that needs them: what it has
// mapped is what the engine's own libraries make it map.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fonts/FontPackage.h"
#include "platform/modules/LibraryNames.h"
#include "platform/modules/Modules.h"
#include "platform/xml/XMLDocument.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/platform/MappedLibraries.h"

namespace velmo::lazyxmlfontstest {
namespace {

using vpltest::InNewProcess;
using vpltest::IsMapped;

constexpr std::u16string_view kXmlModule = kLibXml2Library;
constexpr std::u16string_view kSubsetModule = kHarfBuzzSubsetLibrary;

std::string TrueTypeFont() {
    test::TTestFont F;
    const test::TSfntContour Box = {{0, 0}, {500, 0}, {500, 700}, {0, 700}};
    F.Glyphs = {test::SimpleGlyph({Box}), test::SimpleGlyph({Box})};
    F.Advances = {500, 500};
    F.Cmaps = {{3, 1, test::CmapFormat4({{'A', 1}})}};
    return F.Build();
}

// CreateFontPackage over the font's bytes and over a prepared source, keeping
// 'A'; Packaged tells whether either handed out a package (which is freed).
struct TPackageResults {
    uint32_t FromBytes = 0, FromSource = 0;
    bool Packaged = false;
};
void* Alloc(size_t N) { return std::malloc(N); }
void* Realloc(void* P, size_t N) { return std::realloc(P, N); }
void Free(void* P) { std::free(P); }

TPackageResults PackageA(const std::string& Font) {
    using namespace platform;
    const uint16_t Keep[] = {'A'};
    TPackageResults R;
    uint8_t* Package = nullptr;
    uint32_t Size = 0, Written = 0;
    R.FromBytes =
        CreateFontPackage(reinterpret_cast<const uint8_t*>(Font.data()), uint32_t(Font.size()),
                          &Package, &Size, &Written, TTFCFP_FLAGS_SUBSET, 0, TTFCFP_SUBSET, 0, 3, 1,
                          Keep, 1, Alloc, Realloc, Free, nullptr);
    R.Packaged = Package != nullptr;
    Free(Package);
    Package = nullptr;
    const TFontPackageSource Source(std::make_shared<const std::string>(Font));
    R.FromSource =
        CreateFontPackage(Source, &Package, &Size, &Written, TTFCFP_FLAGS_SUBSET, 0, TTFCFP_SUBSET,
                          0, 3, 1, Keep, 1, Alloc, Realloc, Free, nullptr);
    R.Packaged = R.Packaged || Package != nullptr;
    Free(Package);
    return R;
}

TEST(LazyXmlFonts, LibrariesAreMappedOnFirstUseNotAtStart) {
    InNewProcess([] {
        std::string Failures;
        for (std::u16string_view Module : {kXmlModule, kSubsetModule})
            if (IsMapped(Module))
                Failures += std::string(Module.begin(), Module.end()) + " is mapped at start\n";

        TXMLDocument Doc;
        if (!Doc.loadXML("<r><e>t</e></r>") || Doc.selectSingleNode("/r/e").text() != "t")
            Failures += "a document does not parse\n";
        if (!IsMapped(kXmlModule)) Failures += "libxml2 is not mapped after a parse\n";
        if (IsMapped(kSubsetModule)) Failures += "a parse maps the subsetter\n";

        const TPackageResults R = PackageA(TrueTypeFont());
        if (R.FromBytes != platform::kFontPackageOk || R.FromSource != platform::kFontPackageOk)
            Failures += "a font does not subset\n";
        if (!IsMapped(kSubsetModule)) Failures += "the subsetter is not mapped after a subset\n";
        return Failures;
    });
}

// A stand-in for libxml2 that lacks most of it: the layer must neither call
// into it nor keep it loaded.
int gFakeXmlCalls = 0;
void FakeXmlInitParser() { ++gFakeXmlCalls; }
_xmlDoc* FakeXmlNewDoc(const unsigned char*) {
    ++gFakeXmlCalls;
    return nullptr;
}

TEST(LazyXmlFonts, WithoutLibXml2DocumentsAreNotMadeAndParseNothing) {
    InNewProcess([] {
        std::string Failures;
        if (!RegisterModule(kXmlModule,
                            {{"xmlInitParser", reinterpret_cast<FARPROC>(&FakeXmlInitParser)},
                             {"xmlNewDoc", reinterpret_cast<FARPROC>(&FakeXmlNewDoc)}}))
            return std::string("the stand-in module could not be registered\n");
        for (TXMLLayout Layout : {TXMLLayout::Indented, TXMLLayout::Compact}) {
            TXMLDocument Doc(Layout);
            // What the XMP and XFA code test first: a document that could not
            // be made.
            if (Doc.Valid()) Failures += "a document is valid\n";
            // What a malformed packet gives.
            if (Doc.loadXML("<r><e>t</e></r>")) Failures += "a document parses\n";
            if (Doc.Valid()) Failures += "a document is valid after a load\n";
            if (!Doc.xml().empty()) Failures += "an empty document writes text\n";
            if (Doc.createElement("e", "") || Doc.createTextNode("t") ||
                Doc.createProcessingInstruction("p", "d"))
                Failures += "a node is made\n";
            if (!Doc.selectNodes("/r").empty()) Failures += "a path selects nodes\n";
            Doc.appendChild(Doc.documentNode(), TXMLNode());
        }
        if (gFakeXmlCalls != 0) Failures += "the incomplete module was called\n";
        if (GetModuleHandleW(std::u16string(kXmlModule)) != nullptr)
            Failures += "the incomplete module stays loaded\n";
        if (IsMapped(kXmlModule)) Failures += "libxml2 itself is mapped\n";
        return Failures;
    });
}

TEST(LazyXmlFonts, WithoutTheSubsetterFontsFailAsFontsItRefuses) {
    InNewProcess([] {
        std::string Failures;
        if (!RegisterModule(kSubsetModule, {}))
            return std::string("the stand-in module could not be registered\n");
        const TPackageResults R = PackageA(TrueTypeFont());
        if (R.FromBytes != platform::kFontPackageSubsetFailed)
            Failures += "from bytes: " + std::to_string(R.FromBytes) + "\n";
        if (R.FromSource != platform::kFontPackageSubsetFailed)
            Failures += "from a prepared source: " + std::to_string(R.FromSource) + "\n";
        if (R.Packaged) Failures += "a failure handed out a package\n";
        if (GetModuleHandleW(std::u16string(kSubsetModule)) != nullptr)
            Failures += "the incomplete module stays loaded\n";
        if (IsMapped(kSubsetModule)) Failures += "the subsetter itself is mapped\n";
        return Failures;
    });
}

}  // namespace
}  // namespace velmo::lazyxmlfontstest
