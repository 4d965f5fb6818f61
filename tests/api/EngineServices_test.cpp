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

}  // namespace
}  // namespace velmo
