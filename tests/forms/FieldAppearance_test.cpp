// Appearance streams of form fields over small documents made here: the
// frame, the text layout (alignment, comb cells, automatic size, rotation,
// the font of /DA), check-box and radio-button states in every style, radio
// kids, the stream a flattening caller draws, and signature fields. Streams
// are read back as operators.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fonts/Font.h"
#include "forms/ContentTokenizer.h"
#include "forms/Field.h"
#include "forms/Form.h"
#include "tests/forms/FormTestDoc.h"

namespace velmo {
namespace field_appearance_test {

using formtest::FormDoc;
using formtest::Str;
using TStyle = TPDFFormFieldCheckStyle;

// One operator of a content stream with the operands before it.
struct TOp {
    std::string Op;
    std::vector<std::string> Args;
    double Num(size_t I) const { return I < Args.size() ? std::stod(Args[I]) : NAN; }
    std::string Text() const {
        std::string Out;
        for (const std::string& A : Args) Out += A + " ";
        return Out + Op;
    }
};

bool IsOperand(const std::string& T) {
    const char C = T[0];
    return C == '/' || C == '(' || C == '<' || C == '[' || C == ']' || C == '-' || C == '+' ||
           C == '.' || (C >= '0' && C <= '9');
}

std::vector<TOp> Ops(std::string_view Content) {
    std::vector<TOp> Out;
    std::vector<std::string> Args;
    TPDFContentStreamProcessor P(0);
    P.OnProcessToken = [&](std::string_view Tok) {
        if (Tok.empty()) return;
        std::string T(Tok);
        if (IsOperand(T)) {
            Args.push_back(T);
        } else {
            Out.push_back({T, Args});
            Args.clear();
        }
    };
    P.Process(Content);
    return Out;
}

// The operators named Op, in order.
std::vector<TOp> Named(const std::vector<TOp>& All, std::string_view Op) {
    std::vector<TOp> Out;
    for (const TOp& O : All)
        if (O.Op == Op) Out.push_back(O);
    return Out;
}

std::vector<std::string> Texts(const std::vector<TOp>& All) {
    std::vector<std::string> Out;
    for (const TOp& O : All) Out.push_back(O.Text());
    return Out;
}

bool Has(const std::vector<TOp>& All, std::string_view Text) {
    for (const TOp& O : All)
        if (O.Text() == Text) return true;
    return false;
}

// A font dictionary of Helvetica for /DR.
const std::pair<int, std::string> kHelv = {
    20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
const std::string kForm = "/Fields [10 0 R] /NeedAppearances true /DR << /Font << /Helv 20 0 R "
                          ">> >>";

struct AppDoc : FormDoc {
    explicit AppDoc(const std::string& Field, const std::string& FormEntries = kForm,
                    std::vector<std::pair<int, std::string>> Extra = {})
        : FormDoc(FormEntries, WithField(Field, std::move(Extra))) {}
    static std::vector<std::pair<int, std::string>> WithField(
        const std::string& Field, std::vector<std::pair<int, std::string>> Extra) {
        // The document makes its standard fonts with the fonts library.
        Extra.push_back({10, "<< /T (f) " + Field + " >>"});
        Extra.push_back(kHelv);
        return Extra;
    }
    TPDFField* F() { return dynamic_cast<TPDFField*>(Form->GetField(0)); }
    TPDFObject* Resolve(TPDFObject* O) {
        if (auto* R = ObjAs<TPDFIndRef>(O)) return Doc->FindObj(R->ObjNum, R->GenNum)->GetObj();
        return O;
    }
    TPDFDictionary* Sub(TPDFDictionary* D, std::string_view Key) {
        return D ? ObjAs<TPDFDictionary>(Resolve(D->FindValueByKeyName(Key, false))) : nullptr;
    }
    TPDFStream* Stream(TPDFDictionary* D, std::string_view Key) {
        return D ? ObjAs<TPDFStream>(Resolve(D->FindValueByKeyName(Key, false))) : nullptr;
    }
    // The normal appearance stream of the field (object 10).
    TPDFStream* Normal() { return Stream(Sub(Dict(10), "AP"), "N"); }
    // The stream of state Name under /AP /N.
    TPDFStream* State(std::string_view Name, int32_t Obj = 10) {
        return Stream(Sub(Sub(Dict(Obj), "AP"), "N"), Name);
    }
    static std::vector<TOp> OpsOf(TPDFStream* S) {
        if (S && getenv("DUMPAP")) fprintf(stderr, "----\n%s\n", S->GetDecodedStream().c_str());
        return S ? Ops(S->GetDecodedStream()) : std::vector<TOp>{};
    }
    std::vector<TOp> Build() {
        F()->UpdateAppearanceStream(true);
        return OpsOf(Normal());
    }
};

// ---------------------------------------------------------------------------
// Text, choice and push-button appearances

TEST(FieldAppearance, FrameColoursBorderAndInset) {
    struct TCase {
        std::string Field;
        std::vector<std::string> Expected;  // operators in this order
        double TextX;
    };
    const TCase Cases[] = {
        // Gray background over the whole box, red 1-point border inset by
        // half a point, text 2 points in.
        {"/MK << /BC [1 0 0] /BG [0.9] >>",
         {"1 0 0 RG", "0.9 0.9 0.9 rg", "1 w", "0 0 100 20 re", "f", "0.5 0.5 99 19 re", "S"},
         2},
        // A wide border is drawn 1 point wide, but the text keeps clear of it.
        {"/MK << /BC [0] >> /BS << /W 5 >>", {"0 0 0 RG", "1 w", "0.5 0.5 99 19 re", "S"}, 10},
        // Beveled: the inset is three widths, light and dark bands follow.
        {"/MK << /BC [0] /BG [1 0 0] >> /BS << /S /B >>",
         {"1 0 0 rg", "0 0 100 20 re", "f", "0.5 0.5 99 19 re", "S", "1 1 1 rg", "1 19 m", "f",
          "0.7 0 0 rg", "1 1 m", "f"},
         6},
        // Dashed.
        {"/MK << /BC [0] >> /BS << /S /D /D [3 1] >>", {"[ 3 1 ] 0 d", "0.5 0.5 99 19 re", "S"},
         2},
        // Underlined.
        {"/MK << /BC [0 0 0 1] >> /BS << /S /U >>", {"0 0 0 1 K", "0 0.5 m", "100 0.5 l", "S"}, 2},
        // A separation tint by the colour space key of this system.
        {"/MK << /BC [0.5] /VelmoPDFBCColorSpace /CS1 >>", {"/CS1 CS", "0.5 SCN", "S"}, 2},
        // No border colour: no border.
        {"/MK << /BG [0.9] >> /BS << /W 2 >>", {"0 0 100 20 re", "f"}, 4},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Field);
        AppDoc D("/FT /Tx /V (Hi) /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20] " + C.Field);
        const std::vector<TOp> All = D.Build();
        const std::vector<std::string> T = Texts(All);
        size_t At = 0;
        for (const std::string& E : C.Expected) {
            while (At < T.size() && T[At] != E) ++At;
            ASSERT_LT(At, T.size()) << "missing in order: " << E;
        }
        const std::vector<TOp> Tm = Named(All, "Tm");
        ASSERT_EQ(Tm.size(), 1u);
        EXPECT_DOUBLE_EQ(Tm[0].Num(4), C.TextX);
        if (C.Field.find("/BC") == std::string::npos) {
            EXPECT_TRUE(Named(All, "S").empty());
        }
    }
}

TEST(FieldAppearance, StreamDictionaryAndMarkedContent) {
    AppDoc D("/FT /Tx /V (Hi) /DA (/Helv 10 Tf 0 g) /Rect [10 10 110 30] /Q 1");
    TPDFIndRef* Ref = D.F()->GetNormalAPDictRef(true);
    ASSERT_NE(Ref, nullptr);
    TPDFStream* S = D.Normal();
    ASSERT_NE(S, nullptr);
    TPDFDictionary* SD = S->Dictionary();
    EXPECT_EQ(D.Entry(SD, "BBox"), "[ 0 0 100 20 ]");
    EXPECT_EQ(D.Entry(SD, "Matrix"), "[ 1 0 0 1 0 0 ]");
    EXPECT_EQ(D.Entry(SD, "Subtype"), "/Form");
    EXPECT_EQ(D.Entry(SD, "Type"), "/XObject");
    EXPECT_EQ(D.Entry(SD, "FormType"), "1");
    EXPECT_EQ(D.Entry(SD, "Filter"), "[ /FlateDecode ]");
    // The form's resources, with the procedure sets added there.
    EXPECT_EQ(SD->FindValueByKeyName("Resources", false), D.Form->DRDict());
    EXPECT_EQ(D.Entry(D.Form->DRDict(), "ProcSet"), "[ /PDF /Text ]");
    const std::string Content = S->GetDecodedStream();
    EXPECT_EQ(Content.rfind("/Tx BMC q ", 0), 0u) << Content;
    EXPECT_NE(Content.find("Q EMC"), std::string::npos) << Content;
    const std::vector<TOp> All = Ops(Content);
    EXPECT_TRUE(Has(All, "(Hi) Tj"));
    EXPECT_TRUE(Has(All, "/Helv 10 Tf"));
    // The field gets /MK and its colour is the /DA gray.
    EXPECT_EQ(D.Entry(10, "MK"), "<< >>");
    EXPECT_TRUE(Has(All, "0 g"));
}

TEST(FieldAppearance, CombCellsAndTheFlagsThatTurnThemOff) {
    struct TCase {
        int32_t Ff;
        bool Comb;
    };
    // Bit 25 comb; bit 14 password and bit 21 file select forbid it.
    const TCase Cases[] = {{1 << 24, true}, {(1 << 24) | (1 << 13), false}, {(1 << 24) | (1 << 20), false}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Ff);
        AppDoc D("/FT /Tx /V (abc) /MaxLen 5 /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20] "
                 "/MK << /BC [0] >> /Ff " +
                 std::to_string(C.Ff));
        const std::vector<TOp> All = D.Build();
        std::vector<double> Dividers;
        for (size_t I = 0; I + 1 < All.size(); ++I)
            if (All[I].Op == "m" && All[I + 1].Op == "l" && All[I].Num(0) == All[I + 1].Num(0) &&
                All[I].Num(1) == 0.5 && All[I + 1].Num(1) == 19)
                Dividers.push_back(All[I].Num(0));
        if (!C.Comb) {
            EXPECT_TRUE(Dividers.empty());
            continue;
        }
        EXPECT_EQ(Dividers, (std::vector<double>{0, 20, 40, 60, 80}));
        // One character per cell, each centred in its 20-point cell.
        const std::vector<TOp> Shown = Named(All, "Tj");
        ASSERT_EQ(Shown.size(), 3u);
        EXPECT_EQ(Shown[0].Args[0], "(a)");
        EXPECT_EQ(Shown[2].Args[0], "(c)");
        double X = 0;
        std::vector<double> Xs;
        for (const TOp& O : All) {
            if (O.Op == "Td") X = O.Num(0);
            if (O.Op == "Tm") X = O.Num(4);
            if (O.Op == "Tj") Xs.push_back(X);
        }
        ASSERT_EQ(Xs.size(), 3u);
        for (int I = 0; I < 3; ++I) {
            EXPECT_GT(Xs[I], 20 * I);
            EXPECT_LT(Xs[I], 20 * I + 10);
        }
    }
}

// A comb length from a file is no count of lines to draw.
TEST(FieldAppearance, HugeCombLengthStaysBounded) {
    AppDoc D("/FT /Tx /V (abc) /MaxLen 2147483647 /Ff 16777216 /DA (/Helv 10 Tf 0 g) "
             "/Rect [0 0 100 20] /MK << /BC [0] >>");
    const std::vector<TOp> All = D.Build();
    EXPECT_LE(Named(All, "m").size(), 10000u);
    EXPECT_EQ(Named(All, "Tj").size(), 3u);
}

TEST(FieldAppearance, AlignmentByKindAndQ) {
    auto TextX = [](const std::string& Field) {
        AppDoc D(Field + " /V (Hi) /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20]");
        const std::vector<TOp> Tm = Named(D.Build(), "Tm");
        return Tm.empty() ? NAN : Tm[0].Num(4);
    };
    const double Left = TextX("/FT /Tx");
    const double Right = TextX("/FT /Tx /Q 2");
    EXPECT_DOUBLE_EQ(Left, 2);
    EXPECT_GT(Right, 80);
    EXPECT_LT(Right, 98);
    // A choice field without /Q is right-aligned.
    EXPECT_DOUBLE_EQ(TextX("/FT /Ch"), Right);
    EXPECT_DOUBLE_EQ(TextX("/FT /Ch /Q 0"), Left);
    const double Centre = TextX("/FT /Tx /Q 1");
    EXPECT_NEAR(Centre - Left, Right - Centre, 1e-3);
    // A push button shows its caption at the left inset, whatever /Q says.
    AppDoc B("/FT /Btn /Ff 65536 /Q 2 /MK << /CA (Go) >> /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20]");
    const std::vector<TOp> All = B.Build();
    EXPECT_TRUE(Has(All, "(Go) Tj"));
    ASSERT_EQ(Named(All, "Tm").size(), 1u);
    EXPECT_DOUBLE_EQ(Named(All, "Tm")[0].Num(4), 2);
}

TEST(FieldAppearance, AutomaticSize) {
    struct TCase {
        double Width;
        std::string Text;
        double Min, Max;  // the size chosen
    };
    const TCase Cases[] = {
        // Height 20 and border 1: start 16, capped at 0.74 * 18.
        {100, "Hi", 13.32, 13.32},
        // Cut further to fit the width.
        {100, "A rather long value here", 4.01, 13.3},
        // Never below 4.
        {30, "A value far too long for so narrow a field", 4, 4},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        AppDoc D("/FT /Tx /DA (/Helv 0 Tf 0 g) /BS << /W 1 >> /Rect [0 0 " +
                 std::to_string(int(C.Width)) + " 20] /V (" + C.Text + ")");
        const std::vector<TOp> Tf = Named(D.Build(), "Tf");
        ASSERT_FALSE(Tf.empty());
        const double Size = Tf.back().Num(1);
        EXPECT_GE(Size, C.Min - 1e-9);
        EXPECT_LE(Size, C.Max + 1e-9);
    }
}

TEST(FieldAppearance, MultiLineText) {
    // Automatic size starts at 12 and fits the box; a fixed size wraps.
    AppDoc A("/FT /Tx /Ff 4096 /DA (/Helv 0 Tf 0 g) /Rect [0 0 100 60] /V (one two three)");
    std::vector<TOp> All = A.Build();
    ASSERT_FALSE(Named(All, "Tf").empty());
    EXPECT_LE(Named(All, "Tf")[0].Num(1), 12);
    AppDoc F("/FT /Tx /Ff 4096 /DA (/Helv 10 Tf 0 g) /Rect [0 0 60 60] "
             "/V (first line\rsecond line which wraps)");
    All = F.Build();
    // One line shown per "'" operator.
    EXPECT_EQ(Named(All, "'").size(), 4u);
    EXPECT_TRUE(Has(All, "/Helv 10 Tf"));
}

TEST(FieldAppearance, RotationTurnsTheLayoutNotTheBox) {
    AppDoc D("/FT /Tx /V (Hi) /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20] /MK << /R 90 /BG [1] >>");
    const std::vector<TOp> All = D.Build();
    ASSERT_GE(All.size(), 3u);
    EXPECT_EQ(All[0].Text(), "/Tx BMC");
    EXPECT_EQ(All[1].Op, "q");
    EXPECT_EQ(All[2].Text(), "0 1 -1 0 100 0 cm");
    // The background fills the turned box: 20 wide, 100 high.
    EXPECT_TRUE(Has(All, "0 0 20 100 re"));
    EXPECT_EQ(D.Entry(D.Normal()->Dictionary(), "BBox"), "[ 0 0 100 20 ]");

    struct TCase {
        int R;
        std::string Cm;  // "" when nothing turns
    };
    const TCase Cases[] = {{180, "-1 0 0 -1 100 20 cm"}, {270, "0 -1 1 0 0 20 cm"}, {-90, ""},
                           {45, ""}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.R);
        AppDoc E("/FT /Tx /V (Hi) /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20] /MK << /R " +
                 std::to_string(C.R) + " >>");
        const std::vector<TOp> Cm = Named(E.Build(), "cm");
        if (C.Cm.empty()) {
            EXPECT_TRUE(Cm.empty());
        } else {
            ASSERT_EQ(Cm.size(), 1u);
            EXPECT_EQ(Cm[0].Text(), C.Cm);
        }
    }
}

TEST(FieldAppearance, FontOfTheDefaultAppearance) {
    struct TCase {
        std::string DA;
        std::string FormEntries;
        std::string Tf;  // the font selected
        std::string NewDA;
    };
    const TCase Cases[] = {
        // A dingbats font on a text field becomes Helvetica.
        {"/DA (/ZaDb 10 Tf 0 g)", kForm, "/Helv 10 Tf", "(/Helv 10 Tf 0 g)"},
        // A font /DR lacks, or no /DA at all: Helvetica through the standard
        // font handler, which enters it in /DR.
        {"/DA (/F9 10 Tf 0 g)", "/Fields [10 0 R] /NeedAppearances true /DR << >>",
         "/Helv 10 Tf", "(/Helv 10 Tf 0 g)"},
        {"", "/Fields [10 0 R] /NeedAppearances true /DR << >>", "", "(/Helv 0 Tf 0 0 0 rg)"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.DA);
        AppDoc D("/FT /Tx /V (Hi) /Rect [0 0 100 20] " + C.DA, C.FormEntries);
        const std::vector<TOp> All = D.Build();
        EXPECT_EQ(D.Entry(10, "DA"), C.NewDA);
        EXPECT_TRUE(Has(All, "(Hi) Tj"));
        ASSERT_FALSE(Named(All, "Tf").empty());
        if (!C.Tf.empty()) {
            EXPECT_EQ(Named(All, "Tf")[0].Text(), C.Tf);
        }
        EXPECT_EQ(Named(All, "Tf")[0].Args[0], "/Helv");
        EXPECT_NE(D.Sub(D.Form->DRDict(), "Font")->FindValueByKeyName("Helv", false), nullptr);
    }
}

// A Latin font that names no encoding is read with its built-in one, which
// lacks the accented letters the text is written with: such a font is given
// WinAnsi when the text needs it. A font with an encoding, a program of its
// own or symbols keeps what it has.
TEST(FieldAppearance, BareLatinFontGetsTheEncodingOfTheText) {
    struct TCase {
        const char* Name;
        std::string Font;
        std::string Value;
        std::string Encoding;  // /Encoding of the font afterwards
    };
    const std::string Helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica";
    const TCase Cases[] = {
        {"accented letters", Helvetica + " >>", "(Gr\\374\\337e)", "/WinAnsiEncoding"},
        {"a quote mark", Helvetica + " >>", "(it's)", "/WinAnsiEncoding"},
        {"plain ASCII", Helvetica + " >>", "(plain text)", "(none)"},
        {"an encoding of its own", Helvetica + " /Encoding /MacRomanEncoding >>", "(Gr\\374\\337e)",
         "/MacRomanEncoding"},
        {"a program of its own",
         "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial /FontDescriptor 31 0 R >>",
         "(Gr\\374\\337e)", "(none)"},
        {"a symbolic font",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Ornaments /FontDescriptor 32 0 R >>",
         "(Gr\\374\\337e)", "(none)"},
        {"the standard symbol font", "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
         "(Gr\\374\\337e)", "(none)"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        AppDoc D("/FT /Tx /Rect [0 0 100 20] /DA (/F1 10 Tf 0 g) /V " + C.Value,
                 "/Fields [10 0 R] /NeedAppearances true /DR << /Font << /F1 30 0 R >> >>",
                 {{30, C.Font},
                  {31, "<< /Type /FontDescriptor /Flags 32 /FontFile2 33 0 R >>"},
                  {32, "<< /Type /FontDescriptor /Flags 4 >>"},
                  {33, "<< /Length 0 >>\nstream\n\nendstream"}});
        EXPECT_FALSE(Named(D.Build(), "Tj").empty());
        EXPECT_EQ(D.Entry(30, "Encoding"), C.Encoding);
    }
}

TEST(FieldAppearance, TextColourOfTheDefaultAppearance) {
    struct TCase {
        std::string DA;
        std::vector<std::string> Color;
    };
    const TCase Cases[] = {
        {"/Helv 10 Tf 1 0 0 rg", {"1 0 0 rg"}},
        {"/Helv 10 Tf 0.5 g", {"0.5 g"}},
        {"/Helv 10 Tf 0 0 0 1 k", {"0 0 0 1 k"}},
        {"/Helv 10 Tf /CS0 cs 0.25 scn", {"/CS0 cs", "0.25 scn"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.DA);
        AppDoc D("/FT /Tx /V (Hi) /Rect [0 0 100 20] /DA (" + C.DA + ")");
        const std::vector<TOp> All = D.Build();
        for (const std::string& E : C.Color) EXPECT_TRUE(Has(All, E)) << E;
    }
}

TEST(FieldAppearance, FormWithoutResourcesGetsAnEmptyStream) {
    AppDoc D("/FT /Tx /V (Hi) /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20]",
             "/Fields [10 0 R] /NeedAppearances true /DR 5");
    ASSERT_EQ(D.Form->DRDict(), nullptr);
    D.F()->UpdateAppearanceStream(true);
    EXPECT_EQ(D.Entry(10, "MK"), "<< >>");
    TPDFStream* N = D.Normal();
    ASSERT_NE(N, nullptr);
    EXPECT_EQ(N->GetDecodedStream(), "");
    EXPECT_EQ(D.Entry(10, "DA"), "(/Helv 10 Tf 0 g)");
    // Nothing to draw in an empty box either.
    AppDoc E("/FT /Tx /V (Hi) /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 0]");
    E.F()->UpdateAppearanceStream(true);
    EXPECT_EQ(E.Entry(10, "AP"), "(none)");
}

// A text, choice or push-button field that has no appearance, or one that
// cannot show its value, gets a stream with the value for a flattening
// caller.
TEST(FieldAppearance, NormalAppearanceForFlattening) {
    struct TCase {
        std::string Field;
        std::string Shown;
    };
    const TCase Cases[] = {
        {"/FT /Tx /V (Hello)", "(Hello) Tj"},
        {"/FT /Ch /V (Pick)", "(Pick) Tj"},
        {"/FT /Btn /Ff 65536 /MK << /CA (Push) >>", "(Push) Tj"},
        // Appearance states on a text field would draw a check mark.
        {"/FT /Tx /V (Hello) /AP << /N << /On 30 0 R /Off 30 0 R >> >>", "(Hello) Tj"},
        // An /AP that is no dictionary.
        {"/FT /Tx /V (Hello) /AP 7", "(Hello) Tj"},
        // An old stream with parameters for its old filter.
        {"/FT /Tx /V (Hello) /AP << /N 31 0 R >>", "(Hello) Tj"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Field);
        AppDoc D(C.Field + " /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20]", kForm,
                 {{30, "<< /Length 0 >>\nstream\n\nendstream"},
                  {31, "<< /Length 0 /DecodeParms << /Predictor 12 /Columns 4 >> >>\nstream\n"
                       "\nendstream"}});
        TPDFIndRef* Ref = D.F()->GetNormalAPDictRef(true);
        ASSERT_NE(Ref, nullptr);
        auto* S = ObjAs<TPDFStream>(D.Resolve(Ref));
        ASSERT_NE(S, nullptr);
        EXPECT_TRUE(Has(Ops(S->GetDecodedStream()), C.Shown)) << S->GetDecodedStream();
        EXPECT_EQ(D.Entry(S->Dictionary(), "DecodeParms"), "(none)");
        EXPECT_EQ(D.Entry(D.Sub(D.Dict(10), "MK"), "CA") == "(4)", false);
    }
    // Other kinds give no normal stream; a signature its existing one.
    AppDoc Check("/FT /Btn /AP << /N << /Yes 30 0 R /Off 30 0 R >> >> /Rect [0 0 10 10]", kForm,
                 {{30, "<< /Length 0 >>\nstream\n\nendstream"}});
    EXPECT_EQ(Check.F()->GetNormalAPDictRef(true), nullptr);
    AppDoc Sig("/FT /Sig /AP << /N 30 0 R >> /Rect [0 0 10 10]", kForm,
               {{30, "<< /Length 0 >>\nstream\n\nendstream"}});
    ASSERT_NE(Sig.F()->GetNormalAPDictRef(true), nullptr);
    EXPECT_EQ(Sig.F()->GetNormalAPDictRef(true)->ObjNum, 30);
}

// Each widget kid of a text field, taken as a temporary child, shows the
// value it inherits.
TEST(FieldAppearance, NormalAppearanceOfWidgetKids) {
    FormDoc D(kForm, {{10, "<< /T (t) /FT /Tx /V (Shared) /DA (/Helv 10 Tf 0 g) "
                           "/Kids [11 0 R 12 0 R] >>"},
                      {11, "<< /Parent 10 0 R /Subtype /Widget /Rect [0 0 100 20] >>"},
                      {12, "<< /Parent 10 0 R /Subtype /Widget /Rect [0 50 80 70] >>"},
                      kHelv});
    TPDFFieldBase* F = D.Form->GetField(0);
    ASSERT_EQ(F->KidCount(), 2);
    for (int32_t K = 1; K <= 2; ++K) {
        SCOPED_TRACE(K);
        std::unique_ptr<TPDFFieldBase> Kid = F->MakeTempChild(K);
        ASSERT_NE(Kid, nullptr);
        TPDFIndRef* Ref = Kid->GetNormalAPDictRef(true);
        ASSERT_NE(Ref, nullptr);
        auto* S = ObjAs<TPDFStream>(D.Doc->FindObj(Ref->ObjNum, Ref->GenNum)->GetObj());
        ASSERT_NE(S, nullptr);
        EXPECT_TRUE(Has(Ops(S->GetDecodedStream()), "(Shared) Tj"));
        EXPECT_NE(D.Dict(10 + K)->FindValueByKeyName("AP", false), nullptr);
    }
    EXPECT_EQ(D.Dict(10)->FindValueByKeyName("AP", false), nullptr);
}

// When a viewer will not draw appearances, every property write rebuilds
// the field's; the builder's own write of /DA asks for no second build,
// also when no Helvetica can be made.
TEST(FieldAppearance, RebuildsFromPropertyWritesEndWithoutFont) {
    AppDoc D("/FT /Tx /V (Hi) /DA (/ZaDb 10 Tf 0 g) /Rect [0 0 100 20] /MK << /BC [0] >>",
             "/Fields [10 0 R] /NeedAppearances false /DR << >>");
    D.Form->OnStandardFont = nullptr;
    D.F()->SetValue(u"New");
    TPDFStream* N = D.Normal();
    ASSERT_NE(N, nullptr);
    const std::vector<TOp> All = Ops(N->GetDecodedStream());
    // The frame alone: there is no font to draw the value in.
    EXPECT_FALSE(Named(All, "re").empty());
    EXPECT_TRUE(Named(All, "Tj").empty());
    EXPECT_EQ(D.Entry(10, "DA"), "(/Helv 10 Tf 0 g)");
}

// ---------------------------------------------------------------------------
// Check boxes and radio buttons

TEST(FieldAppearance, CheckStyleOnABoxWithoutAppearance) {
    AppDoc D("/FT /Btn /Rect [0 0 12 12]", "/Fields [10 0 R] /NeedAppearances true /DR << >>");
    D.F()->SetCheckStyle(TStyle::csCheck, TPDFFormFieldCheckPosition::cpCenter);
    TPDFDictionary* N = D.Sub(D.Sub(D.Dict(10), "AP"), "N");
    ASSERT_NE(N, nullptr);
    ASSERT_EQ(N->Count(), 2);
    EXPECT_EQ(N->GetEntry(0).Key->Name(), "Yes");
    EXPECT_EQ(N->GetEntry(1).Key->Name(), "Off");
    EXPECT_EQ(D.Entry(D.Sub(D.Dict(10), "MK"), "CA"), "(4)");
    EXPECT_EQ(D.Entry(10, "DA"), "(/ZaDb 0 Tf 0 0 0 rg)");

    const std::vector<TOp> Off = AppDoc::OpsOf(D.State("Off"));
    const std::vector<TOp> On = AppDoc::OpsOf(D.State("Yes"));
    EXPECT_TRUE(Named(Off, "Tj").empty());
    EXPECT_TRUE(Has(On, "/ZaDb 9.36 Tf"));
    EXPECT_TRUE(Has(On, "1 0 0 1 2.16 2.16 Tm"));
    EXPECT_TRUE(Has(On, "(4) Tj"));
    EXPECT_EQ(D.Entry(D.State("Yes")->Dictionary(), "BBox"), "[ 0 0 12 12 ]");
    TPDFDictionary* Fonts = D.Sub(D.Sub(D.State("Yes")->Dictionary(), "Resources"), "Font");
    ASSERT_NE(Fonts, nullptr);
    EXPECT_NE(Fonts->FindValueByKeyName("ZaDb", false), nullptr);
    EXPECT_EQ(D.F()->GetCheckStyle(), TStyle::csCheck);
}

TEST(FieldAppearance, StateNamesKeptOrReset) {
    const std::string S = "<< /Length 0 >>\nstream\n\nendstream";
    struct TCase {
        std::string N;
        std::vector<std::string> Keys;
    };
    const TCase Cases[] = {
        {"<< /Choice1 30 0 R /Off 31 0 R >>", {"Choice1", "Off"}},
        {"<< /Off 31 0 R /Choice1 30 0 R >>", {"Off", "Choice1"}},
        {"<< /On 30 0 R >>", {"On", "Off"}},
        {"<< /Off 31 0 R >>", {"Off", "Yes"}},
        {"<< /A 30 0 R /B 31 0 R /Off 32 0 R >>", {"Yes", "Off"}},
        {"<< /On 30 0 R /Off 5 >>", {"Yes", "Off"}},
        {"<< >>", {"Yes", "Off"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.N);
        AppDoc D("/FT /Btn /Ff 32768 /Rect [0 0 20 10] /AP << /N " + C.N + " /D << >> >>",
                 "/Fields [10 0 R] /NeedAppearances true /DR << >>",
                 {{30, S}, {31, S}, {32, S}});
        D.F()->SetCheckStyle(TStyle::csCircle, TPDFFormFieldCheckPosition::cpCenter);
        TPDFDictionary* AP = D.Sub(D.Dict(10), "AP");
        EXPECT_EQ(AP->FindValueByKeyName("D", false), nullptr);
        TPDFDictionary* N = D.Sub(AP, "N");
        std::vector<std::string> Keys;
        for (const TPDFEntry& E : N->GetEntries()) Keys.push_back(E.Key->Name());
        EXPECT_EQ(Keys, C.Keys);
        // Both states drawn: the dot only in the on state.
        for (const std::string& K : Keys) {
            const std::vector<TOp> Ops = AppDoc::OpsOf(D.State(K));
            EXPECT_EQ(Named(Ops, "f").empty(), K == "Off") << K;
        }
    }
}

TEST(FieldAppearance, DrawnStyles) {
    struct TCase {
        TStyle Style;
        std::string Rect;
        double LW;  // the field's line width before drawing
        std::vector<std::string> On;
        std::vector<std::string> Off;
    };
    const TCase Cases[] = {
        // The cross spans the whole field.
        {TStyle::csCross, "[0 0 40 10]", 0, {"2 2 m", "38 8 l", "2 8 m", "38 2 l"}, {}},
        // A box 9.25 line widths wide whatever the field's size.
        {TStyle::csXPCheck, "[0 0 40 40]", 2, {"10.75 10.75 18.5 18.5 re"}, {"10.75 10.75 18.5 18.5 re"}},
        {TStyle::csXPCheck, "[ 0 0 12 12 ]", 0, {"1.375 1.375 9.25 9.25 re", "0.75 w"}, {}},
        {TStyle::csXPRadio, "[0 0 20 20]", 1, {"0.1294 0.6314 0.1294 rg", "0.75 w"}, {"0.75 w"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Style));
        AppDoc D("/FT /Btn /Rect " + C.Rect, "/Fields [10 0 R] /NeedAppearances true /DR << >>");
        D.F()->LW = C.LW;
        D.F()->SetCheckStyle(C.Style, TPDFFormFieldCheckPosition::cpCenter);
        const std::vector<TOp> On = AppDoc::OpsOf(D.State("Yes"));
        const std::vector<TOp> Off = AppDoc::OpsOf(D.State("Off"));
        for (const std::string& E : C.On) EXPECT_TRUE(Has(On, E)) << E;
        for (const std::string& E : C.Off) EXPECT_TRUE(Has(Off, E)) << E;
        EXPECT_EQ(D.F()->GetCheckStyle(), C.Style);
    }
}

TEST(FieldAppearance, MarkPositionAcrossTheWidth) {
    struct TCase {
        TPDFFormFieldCheckPosition Pos;
        double X;  // centre of the dot
    };
    const TCase Cases[] = {{TPDFFormFieldCheckPosition::cpLeft, 5},
                           {TPDFFormFieldCheckPosition::cpCenter, 20},
                           {TPDFFormFieldCheckPosition::cpRight, 35}};
    for (const TCase& C : Cases) {
        AppDoc D("/FT /Btn /Rect [0 0 40 10]", "/Fields [10 0 R] /NeedAppearances true /DR << >>");
        D.F()->SetCheckStyle(TStyle::csCircle, C.Pos);
        // The dot of radius 2.5 starts at its leftmost point.
        const std::vector<TOp> M = Named(AppDoc::OpsOf(D.State("Yes")), "m");
        ASSERT_FALSE(M.empty());
        EXPECT_DOUBLE_EQ(M.back().Num(0), C.X - 2.5);
    }
}

TEST(FieldAppearance, NoStyleLeavesTheStreamsAlone) {
    AppDoc D("/FT /Btn /Rect [0 0 10 10] /AP << /N << /Yes 30 0 R /Off 31 0 R >> >>",
             "/Fields [10 0 R] /NeedAppearances true /DR << >>",
             {{30, "<< /Length 5 >>\nstream\nyes q\nendstream"},
              {31, "<< /Length 5 >>\nstream\noff q\nendstream"}});
    D.F()->SetCheckStyle(TStyle::csNone, TPDFFormFieldCheckPosition::cpCenter);
    EXPECT_EQ(D.State("Yes")->GetDecodedStream(), "yes q");
    EXPECT_EQ(D.State("Off")->GetDecodedStream(), "off q");
    EXPECT_EQ(D.Entry(D.Sub(D.Dict(10), "MK"), "CA"), "(l)");
    EXPECT_EQ(D.F()->GetCheckStyle(), TStyle::csCircle);
}

TEST(FieldAppearance, CheckStyleReadFromTheCaption) {
    struct TCase {
        std::string Field;
        TStyle Style;
    };
    const TCase Cases[] = {
        {"/MK << /CA (4) >>", TStyle::csCheck},   {"/MK << /CA (l) >>", TStyle::csCircle},
        {"/MK << /CA (8) >>", TStyle::csCross},   {"/MK << /CA (u) >>", TStyle::csDiamond},
        {"/MK << /CA (n) >>", TStyle::csSquare},  {"/MK << /CA (H) >>", TStyle::csStar},
        {"/MK << /CA (Q1) >>", TStyle::csXPCheck}, {"/MK << /CA (Q2) >>", TStyle::csXPRadio},
        {"/MK << /CA (x) >>", TStyle::csNone},    {"/MK << /CA () >>", TStyle::csNone},
        {"", TStyle::csNone},
        // The first kid's caption when the field has none.
        {"/Kids [11 0 R 12 0 R]", TStyle::csCross},
        {"/MK << /CA (u) >> /Kids [11 0 R]", TStyle::csDiamond},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Field);
        AppDoc D("/FT /Btn /Ff 32768 " + C.Field, kForm,
                 {{11, "<< /Parent 10 0 R /MK << /CA (8) >> >>"},
                  {12, "<< /Parent 10 0 R /MK << /CA (4) >> >>"}});
        EXPECT_EQ(D.F()->GetCheckStyle(), C.Style);
    }
}

TEST(FieldAppearance, StatesRebuiltInTheStyleOfTheCaption) {
    const std::string S = "<< /Length 0 >>\nstream\n\nendstream";
    struct TCase {
        std::string Field;
        std::string CA;  // afterwards
        std::string OnMark;
    };
    const TCase Cases[] = {
        {"/FT /Btn /MK << /CA (8) >>", "(8)", "l"},
        {"/FT /Btn", "(4)", "Tj"},
        {"/FT /Btn /Ff 32768", "(l)", "f"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Field);
        AppDoc D(C.Field + " /AS /Yes /Rect [0 0 20 20] /AP << /N << /Yes 30 0 R /Off 31 0 R >> >>",
                 "/Fields [10 0 R] /NeedAppearances true /DR << >>", {{30, S}, {31, S}});
        TPDFIndRef* Ref = D.F()->GetSelectedAPDictRef();
        ASSERT_NE(Ref, nullptr);
        EXPECT_EQ(Ref->ObjNum, 30);
        EXPECT_EQ(D.Entry(D.Sub(D.Dict(10), "MK"), "CA"), C.CA);
        EXPECT_FALSE(Named(AppDoc::OpsOf(D.State("Yes")), C.OnMark).empty());
    }
    // No /AS name, a state /N lacks, or a text field: nothing to draw.
    for (const std::string Field :
         {"/FT /Btn", "/FT /Btn /AS /Maybe", "/FT /Tx /AS /Yes"}) {
        SCOPED_TRACE(Field);
        AppDoc D(Field + " /Rect [0 0 20 20] /AP << /N << /Yes 30 0 R /Off 31 0 R >> >>",
                 "/Fields [10 0 R] /NeedAppearances true /DR << >>", {{30, S}, {31, S}});
        EXPECT_EQ(D.F()->GetSelectedAPDictRef(), nullptr);
    }
}

TEST(FieldAppearance, RadioKidAdded) {
    FormDoc D("/Fields [10 0 R] /NeedAppearances true /DR << >>",
              {{10, "<< /T (r) /FT /Btn /Ff 32768 /Kids [11 0 R 12 0 R] >>"},
               {11, "<< /Parent 10 0 R /Subtype /Widget /AP << /N << /A 30 0 R /Off 30 0 R >> >> "
                    ">>"},
               {12, "<< /Parent 10 0 R /Subtype /Widget /AP << /N << /C 30 0 R /Off 30 0 R >> >> "
                    ">>"},
               {30, "<< /Length 0 >>\nstream\n\nendstream"}});
    TPDFFieldBase* F = D.Form->GetField(0);
    ASSERT_EQ(F->GetFieldType(), TPDFFieldType::ftRadioButton);
    EXPECT_EQ(F->AddRadioButtonChild(u"B\u00e9"), 3);
    auto* Kids = ObjAs<TPDFArray>(D.Dict(10)->FindValueByKeyName("Kids", false));
    auto* KidRef = ObjAs<TPDFIndRef>(Kids->GetItem(2));
    ASSERT_NE(KidRef, nullptr);
    TPDFDictionary* Kid = D.Dict(KidRef->ObjNum);
    ASSERT_NE(Kid, nullptr);
    EXPECT_EQ(D.Entry(Kid, "Subtype"), "/Widget");
    EXPECT_EQ(D.Entry(Kid, "FT"), "/Btn");
    EXPECT_EQ(D.Entry(Kid, "F"), "4");
    EXPECT_EQ(D.Entry(Kid, "AS"), "/Off");
    EXPECT_EQ(D.Entry(Kid, "Parent"), "10 0 R");
    auto* N = ObjAs<TPDFDictionary>(
        ObjAs<TPDFDictionary>(Kid->FindValueByKeyName("AP", false))->FindValueByKeyName("N", false));
    ASSERT_NE(N, nullptr);
    ASSERT_EQ(N->Count(), 2);
    EXPECT_EQ(N->GetEntry(0).Key->Name(), "B\xC3\xA9");
    EXPECT_EQ(N->GetEntry(1).Key->Name(), "Off");
    // The new state is among the field's states.
    bool Listed = false;
    for (int32_t I = 0; I < F->SubCount(); ++I) Listed |= F->GetSubName(I) == "B\xC3\xA9";
    EXPECT_TRUE(Listed);
}

// ---------------------------------------------------------------------------
// Appearances that several widgets show

// Fields made alike often name one appearance object. A rebuild draws into
// a stream of the rebuilt widget's own, and the others keep showing what
// they showed; once one widget alone shows a stream, it is rebuilt in
// place. An /AP dictionary that widgets share is copied into the widget.
struct SharedDoc : FormDoc {
    explicit SharedDoc(const std::string& Field1, const std::string& Field2,
                       std::vector<std::pair<int, std::string>> Extra)
        : FormDoc("/Fields [10 0 R 11 0 R] /NeedAppearances true /DR << /Font << /Helv 20 0 R "
                  ">> >>",
                  WithFields(Field1, Field2, std::move(Extra))) {}
    static std::vector<std::pair<int, std::string>> WithFields(
        const std::string& Field1, const std::string& Field2,
        std::vector<std::pair<int, std::string>> Extra) {
        Extra.push_back({10, "<< /T (a) " + Field1 + " >>"});
        Extra.push_back({11, "<< /T (b) " + Field2 + " >>"});
        Extra.push_back(kHelv);
        return Extra;
    }
    TPDFField* F(int32_t I) { return dynamic_cast<TPDFField*>(Form->GetField(I)); }
    TPDFObject* Resolve(TPDFObject* O) {
        if (auto* R = ObjAs<TPDFIndRef>(O)) return Doc->FindObj(R->ObjNum, R->GenNum)->GetObj();
        return O;
    }
    // Key's value in the widget's /AP (or in its state dictionary State).
    TPDFObject* Appearance(int32_t Widget, std::string_view Key, std::string_view State = "") {
        auto* AP = ObjAs<TPDFDictionary>(Resolve(Dict(Widget)->FindValueByKeyName("AP", false)));
        TPDFObject* V = AP ? AP->FindValueByKeyName(Key, false) : nullptr;
        if (State.empty()) return V;
        auto* States = ObjAs<TPDFDictionary>(Resolve(V));
        return States ? States->FindValueByKeyName(State, false) : nullptr;
    }
    int32_t RefNum(TPDFObject* O) {
        auto* R = ObjAs<TPDFIndRef>(O);
        return R ? R->ObjNum : 0;
    }
    std::string Data(int32_t N) {
        auto* S = ObjAs<TPDFStream>(Doc->FindObj(N, 0)->GetObj());
        return S ? S->GetDecodedStream() : "<not a stream>";
    }
};

const std::string kOld = "<< /Length 9 >>\nstream\n(old) Tj\n\nendstream";

TEST(FieldAppearance, SharedTextAppearanceIsLeftToTheOtherWidgets) {
    const std::string Common = " /FT /Tx /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20]";
    SharedDoc D("/V (One) /AP << /N 30 0 R >>" + Common, "/V (Two) /AP << /N 30 0 R >>" + Common,
                {{30, kOld}});
    D.F(0)->UpdateAppearanceStream(true);
    const int32_t Own = D.RefNum(D.Appearance(10, "N"));
    ASSERT_NE(Own, 0);
    EXPECT_NE(Own, 30);
    EXPECT_TRUE(Has(Ops(D.Data(Own)), "(One) Tj")) << D.Data(Own);
    EXPECT_EQ(D.Data(30), "(old) Tj\n");
    EXPECT_EQ(D.RefNum(D.Appearance(11, "N")), 30);
    // Rebuilt again, the widget keeps its own stream.
    D.F(0)->UpdateAppearanceStream(true);
    EXPECT_EQ(D.RefNum(D.Appearance(10, "N")), Own);
    // The stream now shows one widget alone: rebuilt where it is.
    D.F(1)->UpdateAppearanceStream(true);
    EXPECT_EQ(D.RefNum(D.Appearance(11, "N")), 30);
    EXPECT_TRUE(Has(Ops(D.Data(30)), "(Two) Tj")) << D.Data(30);
    EXPECT_TRUE(Has(Ops(D.Data(Own)), "(One) Tj"));
}

TEST(FieldAppearance, SharedAppearanceDictionaryIsCopiedIntoTheWidget) {
    const std::string Common = " /FT /Tx /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20] /AP 31 0 R";
    SharedDoc D("/V (One)" + Common, "/V (Two)" + Common,
                {{30, kOld}, {31, "<< /N 30 0 R /D 32 0 R >>"}, {32, kOld}});
    D.F(0)->UpdateAppearanceStream(true);
    auto* Own = ObjAs<TPDFDictionary>(D.Dict(10)->FindValueByKeyName("AP", false));
    ASSERT_NE(Own, nullptr) << D.Entry(10, "AP");
    EXPECT_NE(D.RefNum(Own->FindValueByKeyName("N", false)), 30);
    EXPECT_EQ(D.Entry(Own, "D"), "32 0 R");
    EXPECT_EQ(D.Entry(10, "AP") == "31 0 R", false);
    EXPECT_EQ(D.Entry(11, "AP"), "31 0 R");
    EXPECT_EQ(D.Entry(31, "N"), "30 0 R");
    EXPECT_EQ(D.Data(30), "(old) Tj\n");
}

TEST(FieldAppearance, SharedCheckStatesAreLeftToTheOtherWidgets) {
    const std::string Common =
        " /FT /Btn /AS /Yes /Rect [0 0 20 20] /AP << /N << /Yes 30 0 R /Off 31 0 R >> >>";
    SharedDoc D("/MK << /CA (8) >>" + Common, "/MK << /CA (l) >>" + Common,
                {{30, kOld}, {31, kOld}});
    TPDFIndRef* Selected = D.F(0)->GetSelectedAPDictRef();
    ASSERT_NE(Selected, nullptr);
    EXPECT_NE(Selected->ObjNum, 30);
    EXPECT_NE(D.RefNum(D.Appearance(10, "N", "Off")), 31);
    EXPECT_FALSE(Named(Ops(D.Data(Selected->ObjNum)), "l").empty());  // the cross
    EXPECT_EQ(D.Data(30), "(old) Tj\n");
    EXPECT_EQ(D.Data(31), "(old) Tj\n");
    // The other box alone shows them now: its circle goes into them.
    Selected = D.F(1)->GetSelectedAPDictRef();
    ASSERT_NE(Selected, nullptr);
    EXPECT_EQ(Selected->ObjNum, 30);
    EXPECT_FALSE(Named(Ops(D.Data(30)), "f").empty());
}

// ---------------------------------------------------------------------------
// Signature fields

TEST(FieldAppearance, SignatureDictionaryPlaceholder) {
    AppDoc D("/FT /Sig /Rect [0 0 100 40]");
    TPDFField* F = D.F();
    TPDFDictionary* Sig = F->GetSigValue();
    ASSERT_NE(Sig, nullptr);
    EXPECT_EQ(F->GetSigValue(), Sig);
    auto* V = ObjAs<TPDFIndRef>(D.Dict(10)->FindValueByKeyName("V", false));
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(D.Dict(V->ObjNum), Sig);
    std::vector<std::string> Keys;
    for (const TPDFEntry& E : Sig->GetEntries()) Keys.push_back(E.Key->Name());
    EXPECT_EQ(Keys, (std::vector<std::string>{"Type", "Filter", "SubFilter", "Contents",
                                              "ByteRange", "Cert"}));
    EXPECT_EQ(D.Entry(Sig, "Type"), "/Sig");
    EXPECT_EQ(D.Entry(Sig, "Filter"), "/Adobe.PPKLite");
    EXPECT_EQ(D.Entry(Sig, "SubFilter"), "/adbe.x509.rsa_sha1");
    EXPECT_EQ(D.Entry(Sig, "Contents"), "<" + std::string(512, '0') + ">");
    EXPECT_EQ(D.Entry(Sig, "ByteRange"), "[ 999999990 999999991 999999992 999999993 ]");
    EXPECT_EQ(D.Entry(Sig, "Cert"), "()");

    F->SetSigKeyValue("Name", "Signer");
    F->SetSigKeyValue("Name", "Other");
    EXPECT_EQ(D.Entry(Sig, "Name"), "(Other)");
    F->SetSigKeyValue("ExtraCert", "c2");
    EXPECT_EQ(D.Entry(Sig, "Cert"), "[ () (c2) ]");
    F->SetSigKeyValue("ExtraCert", "c3");
    EXPECT_EQ(D.Entry(Sig, "Cert"), "[ () (c2) ]");

    // An existing signature dictionary is used; a key set on a field without
    // one makes the placeholder first.
    AppDoc E("/FT /Sig /V << /Type /Sig /Cert (a) >>");
    E.F()->SetSigKeyValue("Reason", "ok");
    EXPECT_EQ(E.Entry(E.Dict(10), "V"), "<< /Type /Sig /Cert (a) /Reason (ok) >>");
    AppDoc G("/FT /Sig");
    G.F()->SetSigKeyValue("Reason", "ok");
    EXPECT_EQ(G.Entry(G.F()->GetSigValue(), "Reason"), "(ok)");
    EXPECT_EQ(G.Entry(G.F()->GetSigValue(), "Type"), "/Sig");
}

TEST(FieldAppearance, SignatureImage) {
    AppDoc D("/FT /Sig /Rect [0 0 100 40]", kForm,
             {{40, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /Length 0 >>\nstream\n"
                   "\nendstream"}});
    D.F()->SetSignatureImage(D.Ref(40), 0);
    TPDFStream* N = D.Normal();
    ASSERT_NE(N, nullptr);
    EXPECT_EQ(D.Entry(N->Dictionary(), "BBox"), "[ 0 0 100 40 ]");
    EXPECT_EQ(D.Entry(N->Dictionary(), "Subtype"), "/Form");
    TPDFDictionary* XObjects = D.Sub(D.Sub(N->Dictionary(), "Resources"), "XObject");
    ASSERT_NE(XObjects, nullptr);
    ASSERT_EQ(XObjects->Count(), 1);
    const std::string Name = XObjects->GetEntry(0).Key->Name();
    EXPECT_EQ(Name.rfind("VelmoPDFIm", 0), 0u);
    EXPECT_EQ(Name.size(), 18u);
    EXPECT_EQ(D.Entry(XObjects, Name), "40 0 R");
    EXPECT_EQ(N->GetDecodedStream(), "q 100 0 0 40 0 0 cm /" + Name + " Do Q");

    // A second image is listed beside the first; the box follows the field.
    D.F()->SetBounds(0, 30, 50.5, 30);
    D.F()->SetSignatureImage(D.Ref(40), 0);
    EXPECT_EQ(XObjects->Count(), 2);
    EXPECT_EQ(D.Entry(N->Dictionary(), "BBox"), "[ 0 0 50.5 30 ]");
    EXPECT_EQ(N->GetDecodedStream().rfind("q 50.5 0 0 30 0 0 cm /VelmoPDFIm", 0), 0u);

    // Not a signature field: nothing.
    AppDoc T("/FT /Tx /Rect [0 0 100 40]");
    T.F()->SetSignatureImage(T.Ref(20), 0);
    EXPECT_EQ(T.Entry(10, "AP"), "(none)");
}

}  // namespace field_appearance_test
}  // namespace velmo
