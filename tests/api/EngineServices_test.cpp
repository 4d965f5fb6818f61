// Each object of the library interface lends its documents, page trees and
// renderers services of its own: two objects in one process never reach
// each other's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "document/EngineServices.h"
#include "platform/files/Stream.h"
#include "render/RenderServices.h"
#include "tests/support/RenderSupport.h"

namespace velmo {
namespace {

// What one object's services were asked for.
struct TServiceLog {
    std::vector<std::string> Fonts;
    int Renderers = 0;
};

// Wraps the object's own font and renderer makers so that every call is
// noted in Log; what they make is unchanged.
void Record(TVelmoPDFImpl& Lib, TServiceLog& Log) {
    TPDFEngineServices& S = *Lib.FServices;
    S.NewFont = [&Log, Real = S.NewFont](TPDFStructure* Structure, std::string_view Name) {
        Log.Fonts.emplace_back(Name);
        return Real(Structure, Name);
    };
    S.NewRenderer = [&Log, Real = S.NewRenderer](TPDFFontCollectionBase* Fonts) {
        ++Log.Renderers;
        return Real(Fonts);
    };
}

TEST(EngineServices, TwoObjectsEachUseTheirOwnServices) {
    TVelmoPDFImpl A, B;
    ASSERT_NE(A.FServices.get(), B.FServices.get());
    TServiceLog LogA, LogB;
    Record(A, LogA);
    Record(B, LogB);

    // Fonts of the documents the objects made before and after.
    EXPECT_NE(A.AddStandardFont(0), 0);
    EXPECT_EQ(LogA.Fonts.size(), 1u);
    EXPECT_TRUE(LogB.Fonts.empty());
    ASSERT_NE(B.NewDocument(), 0);
    EXPECT_NE(B.AddStandardFont(4), 0);
    EXPECT_NE(B.AddStandardFont(8), 0);
    EXPECT_EQ(LogA.Fonts.size(), 1u);
    ASSERT_EQ(LogB.Fonts.size(), 2u);
    EXPECT_NE(LogA.Fonts[0], LogB.Fonts[0]);  // the standard fonts' own names

    // Pages rendered: each object's renderer factory, nobody else's.
    TMemoryStream PageA, PageB;
    EXPECT_EQ(A.RenderPageToStream(36, 1, 0, PageA), 1);
    EXPECT_EQ(LogA.Renderers, 1);
    EXPECT_EQ(LogB.Renderers, 0);
    EXPECT_EQ(B.RenderPageToStream(36, 1, 0, PageB), 1);
    EXPECT_EQ(LogA.Renderers, 1);
    EXPECT_EQ(LogB.Renderers, 1);
    EXPECT_GT(PageA.Size(), 0);
    EXPECT_EQ(PageA.Size(), PageB.Size());
}

// An object whose services lack a maker falls back where its documents would
// without them, while another object in the process keeps its own.
TEST(EngineServices, AnEmptiedServiceStaysWithItsObject) {
    TVelmoPDFImpl Without, With;
    Without.FServices->NewRenderer = nullptr;
    TMemoryStream Page;
    EXPECT_EQ(With.RenderPageToStream(36, 1, 0, Page), 1);
    EXPECT_GT(Page.Size(), 0);
    TMemoryStream Nothing;
    Without.RenderPageToStream(36, 1, 0, Nothing);
    EXPECT_EQ(Without.LastRenderError(), u"No renderer installed");
}

// A page with text and a stamp without an appearance: its text goes
// through a funnel, and the stamp is drawn with the picture of its name.
std::string TextAndStampPdf() {
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 300 200] /Annots [6 0 R]", "/Font << /F1 5 0 R >>",
        "BT /F1 12 Tf 20 150 Td (Hello) Tj ET",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Type /Annot /Subtype /Stamp /Rect [20 20 140 53] /Name /Approved >>"});
}

// What one object's renderers were lent and used.
struct TRenderLog {
    int Funnels = 0;
    std::vector<std::string> Stamps;
};

// Replaces the object's funnel factory and stamp pictures by recording ones
// that still make and draw what the real ones do.
void Record(TVelmoPDFImpl& Lib, TRenderLog& Log) {
    TPDFRenderServices& R = *Lib.FRenderServices;
    R.NewTextFunnel = [&Log, Real = R.NewTextFunnel] {
        ++Log.Funnels;
        return Real();
    };
    R.StampPicture = [&Log, Real = R.StampPicture](std::string_view Name) {
        Log.Stamps.emplace_back(Name);
        return Real(Name);
    };
}

// The funnel and the stamp pictures come from the object whose document is
// read: a renderer never reaches another object's, nor one of the process.
TEST(EngineServices, TwoObjectsEachLendTheirRenderersTheirOwnFunnelsAndStamps) {
    TVelmoPDFImpl A, B;
    ASSERT_NE(A.FRenderServices.get(), B.FRenderServices.get());
    TRenderLog LogA, LogB;
    Record(A, LogA);
    Record(B, LogB);
    for (TVelmoPDFImpl* Lib : {&A, &B}) {
        ASSERT_NE(Lib->LoadFromString(TextAndStampPdf(), u""), 0);
        ASSERT_EQ(Lib->SelectPage(1), 1);
    }

    // Text: the page's funnel is the collecting one A's services make.
    EXPECT_NE(A.GetPageText(3).find(u"Hello"), std::u16string::npos);
    EXPECT_GT(LogA.Funnels, 0);
    EXPECT_EQ(LogB.Funnels, 0);
    EXPECT_TRUE(LogB.Stamps.empty());
    const int FunnelsOfA = LogA.Funnels;
    LogA.Stamps.clear();  // the text pass meets the stamp too

    // The stamp: B's renderer asks B's pictures for the stamp's name.
    TMemoryStream PageB;
    EXPECT_EQ(B.RenderPageToStream(36, 1, 0, PageB), 1);
    EXPECT_EQ(LogB.Stamps, std::vector<std::string>{"Approved"});
    EXPECT_TRUE(LogA.Stamps.empty());
    EXPECT_EQ(LogA.Funnels, FunnelsOfA);

    // Without pictures, B's stamp is not drawn while A's still is: the two
    // renders differ only there.
    B.FRenderServices->StampPicture = nullptr;
    TMemoryStream WithStamp, WithoutStamp;
    EXPECT_EQ(A.RenderPageToStream(36, 1, 0, WithStamp), 1);
    EXPECT_EQ(B.RenderPageToStream(36, 1, 0, WithoutStamp), 1);
    EXPECT_EQ(LogA.Stamps, std::vector<std::string>{"Approved"});
    EXPECT_EQ(LogB.Stamps.size(), 1u);
    EXPECT_NE(WithStamp.Bytes(), WithoutStamp.Bytes());
    EXPECT_EQ(PageB.Bytes(), WithStamp.Bytes());
}

}  // namespace
}  // namespace velmo
