// The split of a content stream into a text stream and a graphics stream,
// and the page tree's split of a page into two layers through it.
#include "forms/TextSplitter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/Document.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "tests/support/EngineServices.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

namespace velmo {
namespace {

TEST(TextSplitter, TextAndGraphicsStreams) {
    struct Case {
        const char* name;
        std::string source;
        int32_t options;
        std::string text;
        std::string graphics;
    };
    const std::string Page = "BT /F1 12 Tf (Hi) Tj ET 0 0 m 10 10 l S /Im1 Do";
    const Case cases[] = {
        // Every token is followed by a blank (the closing empty token too);
        // the text stream ends the path without painting it and loses the
        // XObject with its name; the graphics stream empties the string.
        {"page", Page, 0, "BT /F1 12 Tf (Hi) Tj ET 0 0 m 10 10 l n  ",
         "BT /F1 12 Tf () Tj ET 0 0 m 10 10 l S /Im1 Do  "},
        // Every painting operator becomes n; hexadecimal strings inside a
        // text object are emptied too, "<<" is not a string.
        {"painting", "0 0 m s f F f* B B* b b* BT <4869> Tj ET <</A 1>> BDC", 0,
         "0 0 m n n n n n n n n BT <4869> Tj ET << /A 1>> BDC  ",
         "0 0 m s f F f* B B* b b* BT () Tj ET << /A 1>> BDC  "},
        // Option 900 takes the font, colour-space and graphics-state
        // selections out of the graphics stream and reads set-colour
        // operators as RGB; the text stream is the same as with 0.
        {"page 900", Page, 900, "BT /F1 12 Tf (Hi) Tj ET 0 0 m 10 10 l n  ",
         "BT () Tj ET 0 0 m 10 10 l S /Im1 Do  "},
        {"colours 900", "q /CS0 cs 0.5 0.2 0.1 sc /CS1 CS 1 0 0 SCN 0 0 1 scn 1 1 0 SC Q", 900,
         "q /CS0 cs 0.5 0.2 0.1 sc /CS1 CS 1 0 0 SCN 0 0 1 scn 1 1 0 SC Q  ",
         "q 0.5 0.2 0.1 rg /CS1 CS 1 0 0 RG 0 0 1 rg 1 1 0 RG Q  "},
        {"state 900", "q /GS1 gs 0 0 m S Q", 900, "q /GS1 gs 0 0 m n Q  ", "q 0 0 m S Q  "},
        // A selection at the very start of the content goes as well.
        {"first token 900", "/GS1 gs 0 0 m S", 900, "/GS1 gs 0 0 m n  ", "0 0 m S  "},
        {"colours 0", "/CS0 cs 1 sc /GS1 gs", 0, "/CS0 cs 1 sc /GS1 gs  ",
         "/CS0 cs 1 sc /GS1 gs  "},
        // An inline image leaves the text stream with its BI; its data may
        // hold anything.
        {"inline image", "q BI /W 1 /H 1 /BPC 8 /CS /G ID S EI Q", 0, "q   Q  ",
         "q BI /W 1 /H 1 /BPC 8 /CS /G ID S EI Q  "},
        // An image that starts with a name is no name to take back.
        {"inline image 900", "q BI /W 1 /H 1 /BPC 8 /CS /G ID x EI gs Q", 900, "q   gs Q  ",
         "q BI /W 1 /H 1 /BPC 8 /CS /G ID x EI gs Q  "},
        // "sh" loses its name in the text stream (the blank before the name
        // stays), also when the name is the first token.
        {"shading", "q /Sh1 sh Q", 0, "q  Q  ", "q /Sh1 sh Q  "},
        {"shading first", "/Sh1 sh Q", 0, " Q  ", "/Sh1 sh Q  "},
        {"xobject first", "/Im1 Do Q", 0, " Q  ", "/Im1 Do Q  "},
        // The final token right after ")" is handed over.
        {"final token", "q (a)Q", 0, "q (a) Q  ", "q (a) Q  "},
        {"final token in text", "BT (a)Tj ET (b)Q", 0, "BT (a) Tj ET (b) Q  ",
         "BT () Tj ET (b) Q  "},
        {"empty", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        TPDFContentStreamTextSplitter S(c.options);
        S.Process(c.source);
        EXPECT_EQ(S.TextStream(), c.text) << c.name;
        EXPECT_EQ(S.GraphicsStream(), c.graphics) << c.name;
    }
}

TEST(TextSplitter, PageTreeSplitsThePageIntoTwoLayers) {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    B.Obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>");
    B.Stream(4, "", "BT /F1 12 Tf (Hi) Tj ET 0 0 m 10 10 l S");
    B.Obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    B.StartXRef(B.Table("/Root 1 0 R"));
    std::unique_ptr<TPDFDocument> Doc = vpltest::LoadText(B.data, vpltest::EngineServices());
    TPDFPageTree* Tree = Doc->PageTree();
    ASSERT_NE(Tree, nullptr);
    Tree->SplitPageText(0);
    ASSERT_EQ(Tree->LayerCount(), 2);
    EXPECT_EQ(Tree->Layer(), 2);
    const std::string Text = Tree->ExtractContent();
    Tree->SetLayer(1);
    const std::string Graphics = Tree->ExtractContent();
    EXPECT_NE(Text.find("(Hi) Tj"), std::string::npos) << Text;
    EXPECT_NE(Text.find("10 10 l n"), std::string::npos) << Text;
    EXPECT_EQ(Text.find(" S "), std::string::npos) << Text;
    EXPECT_NE(Graphics.find("() Tj"), std::string::npos) << Graphics;
    EXPECT_NE(Graphics.find("10 10 l S"), std::string::npos) << Graphics;
    EXPECT_EQ(Graphics.find("Hi"), std::string::npos) << Graphics;
}

}  // namespace
}  // namespace velmo
