// Field text style and widget properties over small documents made here:
// reading and editing the default appearance string (font, size, colour),
// the appearance characteristics (colours, captions, rotation, icons), the
// border style, the other widget entries and the field's actions.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "forms/Field.h"
#include "forms/Form.h"
#include "tests/forms/FormTestDoc.h"

namespace velmo {
namespace field_style_test {

using formtest::FormDoc;
using formtest::Str;

// A form whose /DR /Font holds Helv (Helvetica) and F2 (Times-Roman); field
// object 10 with the given entries, object 11 a parent field.
struct StyleDoc : FormDoc {
    // With "/Parent 11 0 R" among FieldEntries the form lists 11, which
    // holds 10 as its kid.
    explicit StyleDoc(const std::string& FieldEntries, const std::string& FormDA = "",
                      const std::string& ParentEntries = "/T (p)")
        : FormDoc("/Fields [" + std::string(Nested(FieldEntries) ? "11" : "10") +
                      " 0 R] /NeedAppearances true /DR << /Font << /Helv 20 0 R /F2 21 0 R >> "
                      ">> " +
                      FormDA,
                  {{10, "<< /T (f) " + FieldEntries + " >>"},
                   {11, "<< /Kids [10 0 R] " + ParentEntries + " >>"},
                   {20, "<< /Type /Font /BaseFont /Helvetica >>"},
                   {21, "<< /Type /Font /BaseFont /Times-Roman >>"}}),
          FKid(Nested(FieldEntries) ? 1 : 0) {}
    static bool Nested(const std::string& E) { return E.find("/Parent") != std::string::npos; }
    TPDFField* F() { return Form->Field(FKid); }
    int32_t FKid;
    // An entry written out with its layout reduced to single blanks and
    // arrays written tight.
    static std::string Flat(TPDFObject* O) {
        std::string S = Text(O), Out;
        for (size_t I = 0; I < S.size(); ++I) {
            if (S.compare(I, 2, "[ ") == 0) {
                Out += '[';
                ++I;
            } else if (S.compare(I, 2, " ]") == 0) {
                Out += ']';
                ++I;
            } else {
                Out += S[I];
            }
        }
        return Out;
    }
    // The field's own /DA bytes as stored (blanks kept), "(none)" without.
    std::string OwnDA() {
        TPDFObject* V = Dict(10)->FindValueByKeyName("DA", false);
        if (!V) return "(none)";
        auto* S = ObjAs<TPDFString>(V);
        return S ? S->AsString() : "(not a string)";
    }
    TPDFDictionary* Sub(std::string_view Key) {
        return ObjAs<TPDFDictionary>(Dict(10)->FindValueByKeyName(Key, true));
    }
};

TEST(FieldStyle, ReadsTheDefaultAppearance) {
    struct TCase {
        std::string Field, FormDA;
        double Size;
        std::string FontName;
        double C1, C2, C3, C4;
        std::string Space;
    };
    const TCase Cases[] = {
        {"/DA (/Helv 12 Tf 0 g)", "", 12, "Helvetica", 0, 0, 0, 0, "DeviceGray"},
        {"/DA (0.5 g /F2 9.5 Tf)", "", 9.5, "Times-Roman", 0.5, 0.5, 0.5, 0.5, "DeviceGray"},
        // No blank before the size: neither size nor font.
        {"/DA (12 Tf)", "", 0, "", 0, 0, 0, 0, ""},
        {"/DA (/Helv 12)", "", 0, "", 0, 0, 0, 0, ""},
        // A font the form's resources lack.
        {"/DA (/Nope 8 Tf)", "", 8, "", 0, 0, 0, 0, ""},
        {"/DA (/Helv 0 Tf 0 0 0 1 k)", "", 0, "Helvetica", 0, 0, 0, 1, "DeviceCMYK"},
        {"/DA (/Helv 10 Tf 1 0.5 0.25 rg)", "", 10, "Helvetica", 1, 0.5, 0.25, 0, "DeviceRGB"},
        {"/DA (/Helv 12 Tf /CS0 cs 0.7 scn)", "", 12, "Helvetica", 0.7, 0.7, 0.7, 0.7,
         "Separation: /CS0"},
        // Operators are whole tokens: the k of /Black and the g of /Tg are
        // no colours.
        {"/DA (/Black 12 Tf 0.5 g)", "", 12, "", 0.5, 0.5, 0.5, 0.5, "DeviceGray"},
        {"/DA (/Tg 12 Tf 0 0 1 rg)", "", 12, "", 0, 0, 1, 0, "DeviceRGB"},
        // Inherited from the parent, else the form's; only a string counts.
        {"/Parent 11 0 R", "", 7, "Times-Roman", 0, 0, 0, 0, "DeviceRGB"},
        {"", "/DA (/Helv 11 Tf 0.2 g)", 11, "Helvetica", 0.2, 0.2, 0.2, 0.2, "DeviceGray"},
        {"/DA 5", "/DA (/Helv 11 Tf 0.2 g)", 0, "", 0, 0, 0, 0, ""},
        {"", "", 0, "", 0, 0, 0, 0, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Field + " | " + C.FormDA);
        StyleDoc D(C.Field, C.FormDA, "/T (p) /DA (/F2 7 Tf 0 0 0 rg)");
        TPDFField* F = D.F();
        EXPECT_DOUBLE_EQ(F->GetFontSize(), C.Size);
        EXPECT_EQ(F->GetFontName(), C.FontName);
        EXPECT_DOUBLE_EQ(F->GetFontColor(1), C.C1);
        EXPECT_DOUBLE_EQ(F->GetFontColor(2), C.C2);
        EXPECT_DOUBLE_EQ(F->GetFontColor(3), C.C3);
        EXPECT_DOUBLE_EQ(F->GetFontColor(4), C.C4);
        EXPECT_EQ(F->GetFontColorSpace(), C.Space);
    }
}

TEST(FieldStyle, ColorComponentsOutsideTheOperatorReadZero) {
    StyleDoc D("/DA (/Helv 12 Tf 1 0.5 0.25 rg)");
    for (int32_t C : {0, -1, 5, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(C);
        EXPECT_DOUBLE_EQ(D.F()->GetFontColor(C), 0);
    }
}

TEST(FieldStyle, EditsTheDefaultAppearance) {
    using TEdit = std::function<void(TPDFField&)>;
    const TEdit Size14 = [](TPDFField& F) { F.SetFontSize(14); };
    struct TCase {
        std::string Field, FormDA;
        TEdit Edit;
        std::string DA;  // the field's own /DA afterwards
    };
    const TCase Cases[] = {
        {"/DA (/Helv 12 Tf 0 g)", "", Size14, "/Helv 14 Tf 0 g"},
        {"/DA (0 g)", "", Size14, "0 g /Helv 14 Tf"},
        {"", "", Size14, "/Helv 14 Tf 0 0 0 rg"},
        {"/DA (/F2 12 Tf 0 g)", "", [](TPDFField& F) { F.SetFontSize(9.123456); },
         "/F2 9.1235 Tf 0 g"},
        // The inherited or the form's string is the base of the field's own.
        {"/Parent 11 0 R", "", Size14, "/F2 14 Tf 0 0 0 rg"},
        {"", "/DA (/F2 8 Tf 1 g)", Size14, "/F2 14 Tf 1 g"},
        // A font operator lacking its font or size is completed in place,
        // so the values read back are the ones set.
        {"/DA (12 Tf 0 g)", "", Size14, "/Helv 14 Tf 0 g"},
        {"/DA (/F2 Tf 0 g)", "", Size14, "/F2 14 Tf 0 g"},
        {"/DA (Tf 0 g)", "", Size14, "/Helv 14 Tf 0 g"},
        {"/DA (0 g /Helv 12 Tf)", "", [](TPDFField& F) { F.SetStandardFont(0); },
         "0 g /Cour 12 Tf"},
        {"/DA (/Cour 12 Tf 0 g)", "", [](TPDFField& F) { F.SetStandardFont(99); },
         "/Helv 12 Tf 0 g"},
        {"/DA (/Cour 12 Tf 0 g)", "", [](TPDFField& F) { F.SetStandardFont(-1); },
         "/Helv 12 Tf 0 g"},
        {"", "", [](TPDFField& F) { F.SetStandardFont(13); }, "/ZaDb 0 Tf 0 0 0 rg"},
        {"/DA (0 g)", "", [](TPDFField& F) { F.SetStandardFont(8); }, "0 g /Time 0 Tf"},
        {"/DA (12 Tf)", "", [](TPDFField& F) { F.SetStandardFont(0); }, "/Cour 12 Tf"},
        {"/DA (0 g 12 Tf)", "", [](TPDFField& F) { F.SetStandardFont(0); },
         "0 g /Cour 12 Tf"},
        {"/DA (/Helv 10 Tf 0 g)", "", [](TPDFField& F) { F.SetFontIndex(2); },
         "/F2 10 Tf 0 g"},
        {"/DA (/Helv 10 Tf 0 g)", "", [](TPDFField& F) { F.SetFontIndex(3); },
         "/Helv 10 Tf 0 g"},
        {"", "", [](TPDFField& F) { F.SetFontIndex(0); }, "(none)"},
        {"", "", [](TPDFField& F) { F.SetFontIndex(1); }, "/Helv 0 Tf 0 0 0 rg"},
        // Colours: the old one is taken out, the new one appended.
        {"/DA (/Helv 12 Tf 0 g)", "", [](TPDFField& F) { F.SetFontColor(1, 0, 0); },
         "/Helv 12 Tf  1 0 0 rg"},
        {"/DA (/Helv 12 Tf 0.25 0.5 0.75 rg)", "",
         [](TPDFField& F) { F.SetFontColorCMYK(0, 0, 0, 1); }, "/Helv 12 Tf  0 0 0 1 k"},
        {"/DA (0 0 0 1 k /Helv 12 Tf)", "", [](TPDFField& F) { F.SetFontColor(0.12345, 1, 0); },
         " /Helv 12 Tf 0.123 1 0 rg"},
        {"/DA (/Helv 12 Tf 0 g)", "",
         [](TPDFField& F) { F.SetFontColorSeparation("CS0", 0.5); },
         "/Helv 12 Tf  /CS0 cs 0.5 scn"},
        // A separation colour is replaced too, not left in force.
        {"/DA (/Helv 12 Tf /CS0 cs 0.5 scn)", "", [](TPDFField& F) { F.SetFontColor(0, 0, 1); },
         "/Helv 12 Tf  0 0 1 rg"},
        {"/DA (/Black 12 Tf 0 g)", "", [](TPDFField& F) { F.SetFontColor(1, 1, 0); },
         "/Black 12 Tf  1 1 0 rg"},
        // Nothing but a colour: the form's default font at automatic size.
        {"/DA (0 g)", "", [](TPDFField& F) { F.SetFontColor(1, 0, 0); },
         "/Helv 0 Tf 1 0 0 rg"},
        {"", "", [](TPDFField& F) { F.SetFontColorCMYK(1, 0, 0, 0); }, "/Helv 0 Tf 1 0 0 0 k"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Field + " -> " + C.DA);
        StyleDoc D(C.Field, C.FormDA, "/T (p) /DA (/F2 7 Tf 0 0 0 rg)");
        C.Edit(*D.F());
        EXPECT_EQ(D.OwnDA(), C.DA);
    }
}

TEST(FieldStyle, EditedValuesReadBack) {
    StyleDoc D("/DA (12 Tf 0 g)");
    TPDFField* F = D.F();
    F->SetFontSize(14);
    EXPECT_DOUBLE_EQ(F->GetFontSize(), 14);
    EXPECT_EQ(F->GetFontName(), "Helvetica");
    F->SetFontColor(1, 0, 0);
    EXPECT_DOUBLE_EQ(F->GetFontColor(1), 1);
    EXPECT_DOUBLE_EQ(F->GetFontColor(2), 0);
    EXPECT_EQ(F->GetFontColorSpace(), "DeviceRGB");
    F->SetFontColorSeparation("CS0", 0.25);
    EXPECT_EQ(F->GetFontColorSpace(), "Separation: /CS0");
    EXPECT_DOUBLE_EQ(F->GetFontColor(1), 0.25);
    F->SetFontColorCMYK(0, 0.5, 0, 0);
    EXPECT_EQ(F->GetFontColorSpace(), "DeviceCMYK");
    EXPECT_DOUBLE_EQ(F->GetFontColor(2), 0.5);
    F->SetFontIndex(2);
    EXPECT_EQ(F->GetFontName(), "Times-Roman");
    EXPECT_DOUBLE_EQ(F->GetFontSize(), 14);
}

TEST(FieldStyle, DingbatsFontStaysWithTheField) {
    // The form's and the parent's default appearances are shared with other
    // fields and keep their font.
    StyleDoc D("/Parent 11 0 R", "/DA (/Helv 0 Tf 0 g)", "/T (p) /DA (/F2 7 Tf 0 g)");
    D.F()->SetDingbatsFont();
    EXPECT_EQ(D.OwnDA(), "/ZaDb 0 Tf 0 0 0 rg");
    EXPECT_EQ(D.Entry(11, "DA"), "(/F2 7 Tf 0 g)");
    EXPECT_EQ(D.Entry(4, "DA"), "(/Helv 0 Tf 0 g)");

    StyleDoc Own("/DA (/Helv 12 Tf 1 g)");
    Own.F()->SetDingbatsFont();
    EXPECT_EQ(Own.OwnDA(), "/ZaDb 0 Tf 0 0 0 rg");
}

TEST(FieldStyle, StaticHelpers) {
    struct TDerived : TPDFField {
        using TPDFField::FormatColorOperand;
        using TPDFField::PopLastToken;
        using TPDFField::RemoveColorFromDA;
    };
    const std::pair<std::string, std::string> Removed[] = {
        {"/Helv 12 Tf 0 g", "/Helv 12 Tf "},
        {"0 g /Helv 12 Tf", " /Helv 12 Tf"},
        {"/Helv 12 Tf 1 0 0 rg 2 Tz", "/Helv 12 Tf 2 Tz"},
        {"/Helv 12 Tf", "/Helv 12 Tf"},
        {"/Black 12 Tf", "/Black 12 Tf"},
        {"/Helv 12 Tf /CS0 cs 1 scn", "/Helv 12 Tf "},
        {"", ""},
    };
    for (const auto& [In, Out] : Removed) EXPECT_EQ(TDerived::RemoveColorFromDA(In), Out) << In;
    EXPECT_EQ(TDerived::FormatColorOperand(0.33333), "0.333 ");
    EXPECT_EQ(TDerived::FormatColorOperand(1), "1 ");
    std::string S = "  a  bc ";
    EXPECT_EQ(TDerived::PopLastToken(S), "bc");
    EXPECT_EQ(TDerived::PopLastToken(S), "a");
    EXPECT_EQ(TDerived::PopLastToken(S), "");
}

TEST(FieldStyle, WidgetColors) {
    using TEdit = std::function<void(TPDFField&)>;
    struct TCase {
        std::string MK;
        TEdit Edit;
        std::string Expected;  // /MK afterwards
        int32_t BCType, BGType;
    };
    const TCase Cases[] = {
        {"", [](TPDFField& F) { F.SetBorderColor(1, 0, 0.5); }, "<< /BC [1 0 0.5] >>", 3, 0},
        {"", [](TPDFField& F) { F.SetBackgroundColorCMYK(0, 0.1, 0.2, 0.3); },
         "<< /BG [0 0.1 0.2 0.3] >>", 0, 4},
        {"/MK << /BC [0] >>", [](TPDFField& F) { F.SetBorderColorGray(0.5); },
         "<< /BC [0.5] >>", 1, 0},
        {"", [](TPDFField& F) { F.SetBackgroundColorSeparation("Spot", 0.4); },
         "<< /BG [0.4] /VelmoPDFBGColorSpace /Spot >>", 0, 1},
        // A device colour drops the colour space a tint was given in.
        {"/MK << /BC [0.4] /VelmoPDFBCColorSpace /Spot >>",
         [](TPDFField& F) { F.SetBorderColorGray(0.4); }, "<< /BC [0.4] >>", 1, 0},
        {"/MK << /BG [0.4] /VelmoPDFBGColorSpace /Spot >>",
         [](TPDFField& F) { F.SetBackgroundColor(1, 1, 1); }, "<< /BG [1 1 1] >>", 0, 3},
        // Removing keeps the colour space.
        {"/MK << /BC [0.4] /VelmoPDFBCColorSpace /Spot /BG [1] >>",
         [](TPDFField& F) { F.RemoveBorderColor(); },
         "<< /VelmoPDFBCColorSpace /Spot /BG [1] >>", 0, 1},
        {"", [](TPDFField& F) { F.RemoveBackgroundColor(); }, "(none)", 0, 0},
        {"/MK << /BG [1 0 0] >>", [](TPDFField& F) { F.RemoveBackgroundColor(); }, "<< >>", 0,
         0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.MK + " -> " + C.Expected);
        StyleDoc D("/FT /Tx " + C.MK);
        C.Edit(*D.F());
        EXPECT_EQ(StyleDoc::Flat(D.Sub("MK")), C.Expected);
        EXPECT_EQ(D.F()->GetBorderColorType(), C.BCType);
        EXPECT_EQ(D.F()->GetBackgroundColorType(), C.BGType);
    }
}

TEST(FieldStyle, NewAppearanceCharacteristicsAreAnIndirectObject) {
    StyleDoc D("/FT /Tx");
    D.F()->SetBorderColor(0, 0, 1);
    TPDFObject* MK = D.Dict(10)->FindValueByKeyName("MK", false);
    ASSERT_NE(ObjAs<TPDFIndRef>(MK), nullptr);
    D.F()->SetBackgroundColorGray(0.9);
    // The same dictionary takes the second entry.
    EXPECT_EQ(D.Dict(10)->FindValueByKeyName("MK", false), MK);
    EXPECT_EQ(StyleDoc::Flat(D.Sub("MK")), "<< /BC [0 0 1] /BG [0.9] >>");
}

TEST(FieldStyle, ReadsWidgetColors) {
    StyleDoc D("/MK 30 0 R");
    FormDoc E("/Fields [10 0 R]", {{10, "<< /T (f) /MK 30 0 R >>"},
                                   {30, "<< /BC [0.1 /x 31 0 R] /BG 32 0 R >>"},
                                   {31, "0.3"},
                                   {32, "[0.5 0.6 0.7 0.8]"}});
    TPDFFieldBase* F = E.Form->GetField(0);
    struct TCase {
        int32_t Component;
        double BC, BG;
    };
    const TCase Cases[] = {{1, 0.1, 0.5}, {2, 0, 0.6}, {3, 0.3, 0.7}, {4, 0, 0.8},
                           {0, 0, 0},     {5, 0, 0},   {-3, 0, 0}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Component);
        EXPECT_DOUBLE_EQ(F->GetBorderColor(C.Component), C.BC);
        EXPECT_DOUBLE_EQ(F->GetBackgroundColor(C.Component), C.BG);
    }
    EXPECT_EQ(F->GetBorderColorType(), 3);
    EXPECT_EQ(F->GetBackgroundColorType(), 4);
    // No /MK at all.
    EXPECT_EQ(D.F()->GetBorderColorType(), 0);
    EXPECT_DOUBLE_EQ(D.F()->GetBorderColor(1), 0);
}

TEST(FieldStyle, Captions) {
    StyleDoc D("/MK << /CA (on) /RC <FEFF0410> /AC 5 >>");
    TPDFField* F = D.F();
    EXPECT_EQ(F->GetCaption(), u"on");
    const std::pair<int32_t, std::u16string> Cases[] = {
        {1, u"on"}, {2, u"\u0410"}, {3, u""}, {4, u""}, {0, u""}, {-1, u""}};
    for (const auto& [Type, Text] : Cases) EXPECT_EQ(F->GetCaptionEx(Type), Text) << Type;
    F->SetCaption(u"\u00e9t\u00e9");
    EXPECT_EQ(F->GetCaption(), u"\u00e9t\u00e9");
    EXPECT_EQ(F->GetCaptionEx(2), u"\u0410");

    StyleDoc Bare("/MK 7");
    EXPECT_EQ(Bare.F()->GetCaption(), u"");
    // /MK of another kind gives way to a dictionary.
    Bare.F()->SetCaption(u"x");
    EXPECT_EQ(Bare.F()->GetCaption(), u"x");
}

TEST(FieldStyle, Rotation) {
    struct TCase {
        std::string MK;
        int32_t Angle;
        std::string Expected;  // /MK afterwards
        int32_t Read;
    };
    const TCase Cases[] = {
        {"", -90, "<< /R 270 >>", 270},
        {"", 0, "(none)", 0},
        {"", 450, "<< /R 90 >>", 90},
        {"", -450, "<< /R 270 >>", 270},
        {"", 720, "(none)", 0},
        {"", INT_MIN, "<< /R 232 >>", 232},
        {"", INT_MAX, "<< /R 127 >>", 127},
        {"/MK << /R 90 >>", 0, "<< /R 0 >>", 0},
        {"/MK << /CA (x) >>", 0, "<< /CA (x) >>", 0},
        {"/MK << /R /x >>", 180, "<< /R 180 >>", 180},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.MK + " " + std::to_string(C.Angle));
        StyleDoc D("/FT /Tx /Rect [10 20 110 40] " + C.MK);
        D.F()->SetRotation(C.Angle);
        EXPECT_EQ(StyleDoc::Flat(D.Sub("MK")), C.Expected);
        EXPECT_EQ(D.F()->GetRotation(), C.Read);
    }
}

TEST(FieldStyle, RotationRereadsTheSize) {
    StyleDoc D("/FT /Tx /Rect [10 20 110 40]");
    TPDFField* F = D.F();
    // The rectangle changed behind the field's back.
    auto* Rect = ObjAs<TPDFArray>(D.Dict(10)->FindValueByKeyName("Rect", false));
    ASSERT_NE(Rect, nullptr);
    Rect->Replace(2, D.Doc->Structure()->NewNumeric(60));
    F->SetRotation(90);
    EXPECT_DOUBLE_EQ(F->Width(), 50);
    EXPECT_DOUBLE_EQ(F->Height(), 20);
}

TEST(FieldStyle, BorderStyleWritten) {
    struct TCase {
        std::string BS;
        double Width;
        std::string Style;
        std::string Expected;
    };
    const TCase Cases[] = {
        {"", 2, "D", "<< /Type /Border /W 2 /S /D /D [3 1] >>"},
        {"", 1.5, "S", "<< /Type /Border /W 1.5 /S /S >>"},
        {"/BS << /S /D /D [9 9] /X 1 >>", 1, "U", "<< /X 1 /Type /Border /W 1 /S /U >>"},
        // Something else under /BS gives way to a border style.
        {"/BS 5", 1, "B", "<< /Type /Border /W 1 /S /B >>"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.BS + " " + C.Style);
        StyleDoc D("/FT /Tx " + C.BS);
        D.F()->SetBorderStyle(C.Width, C.Style, 3, 1);
        EXPECT_EQ(StyleDoc::Flat(D.Sub("BS")), C.Expected);
        EXPECT_EQ(D.F()->GetBorderStyle(), C.Style);
        EXPECT_DOUBLE_EQ(D.F()->GetBorderProperty(TPDFBorderProperty::bpWidth), C.Width);
    }
    StyleDoc D("/FT /Tx");
    D.F()->SetBorderStyle(1, "D", 2, 4);
    EXPECT_NE(ObjAs<TPDFIndRef>(D.Dict(10)->FindValueByKeyName("BS", false)), nullptr);
}

TEST(FieldStyle, BorderStyleRead) {
    struct TCase {
        std::string BS, Style;
        double W, On, Off;
    };
    const TCase Cases[] = {
        {"", "S", 0, 0, 0},
        {"/BS 5", "S", 0, 0, 0},
        {"/BS << /Type /Border /W 2 /S /D /D [3 1] >>", "D", 2, 3, 1},
        {"/BS << /W 2 /S /D /D [3 1] >>", "D", 2, 3, 1},
        {"/BS << /Type /Other /W 2 /S /D /D [3 1] >>", "S", 0, 0, 0},
        {"/BS << /W 2 /S /I /D [3 1] >>", "I", 2, 0, 0},
        {"/BS << /W 2 /S /D /D [3] >>", "D", 2, 0, 0},
        {"/BS << /W 2 /S /D /D [3 1 2] >>", "D", 2, 0, 0},
        {"/BS << /W 2 /S /D /D [3 /x] >>", "D", 2, 3, 0},
        {"/BS << /W /x /S (D) >>", "S", 0, 0, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.BS);
        StyleDoc D(C.BS);
        EXPECT_EQ(D.F()->GetBorderStyle(), C.Style);
        EXPECT_DOUBLE_EQ(D.F()->GetBorderProperty(TPDFBorderProperty::bpWidth), C.W);
        EXPECT_DOUBLE_EQ(D.F()->GetBorderProperty(TPDFBorderProperty::bpDashOn), C.On);
        EXPECT_DOUBLE_EQ(D.F()->GetBorderProperty(TPDFBorderProperty::bpDashOff), C.Off);
    }
}

TEST(FieldStyle, WidgetEntries) {
    StyleDoc D("/FT /Btn /Ff 65536 /H /N /AP << /N 40 0 R >>");
    TPDFField* F = D.F();
    F->SetHighlightMode("P");
    EXPECT_EQ(D.Entry(10, "H"), "/P");
    F->SetOptional(D.Ref(41));
    EXPECT_EQ(D.Entry(10, "OC"), "41 0 R");
    F->SetAppearance(D.Ref(42));
    EXPECT_EQ(D.Entry(10, "AP"), "42 0 R");
    F->SetIcon("I", D.Ref(43));
    F->SetIconStyle(2, "A", "P", 25, 75);
    EXPECT_EQ(StyleDoc::Flat(D.Sub("MK")), "<< /I 43 0 R /TP 2 /IF << /SW /A /S /P /A [25 75] >> >>");
    F->SetIconStyle(3, "N", "A", 0, 100);
    EXPECT_EQ(StyleDoc::Flat(D.Sub("MK")), "<< /I 43 0 R /TP 3 /IF << /SW /N /S /A /A [0 100] >> >>");
}

TEST(FieldStyle, RemoveAppearanceStreamOfKidFields) {
    // A text field with two kid fields; the second kid lists the parent
    // among its kids again.
    FormDoc D("/Fields [10 0 R] /NeedAppearances true",
              {{10, "<< /FT /Tx /T (p) /AP << /N 40 0 R >> /Kids [11 0 R 12 0 R] >>"},
               {11, "<< /T (a) /Parent 10 0 R /AP << /N 40 0 R >> >>"},
               {12, "<< /T (b) /Parent 10 0 R /AP << /N 40 0 R >> /Kids [10 0 R] >>"},
               {40, "<< /Length 0 >>\nstream\n\nendstream"}});
    ASSERT_EQ(D.Form->GetCount(), 3);
    D.Form->GetField(0)->RemoveAppearanceStream();
    for (int32_t N : {10, 11, 12}) EXPECT_EQ(D.Entry(N, "AP"), "(none)") << N;
}

TEST(FieldStyle, RemoveAppearanceStreamLeavesWidgetKids) {
    // The kids of a radio group are its widgets, not fields of the form.
    FormDoc D("/Fields [10 0 R]",
              {{10, "<< /FT /Btn /Ff 32768 /T (r) /AP << /N 40 0 R >> /Kids [11 0 R] >>"},
               {11, "<< /Subtype /Widget /Parent 10 0 R /AP << /N << /a 40 0 R >> >> >>"},
               {40, "<< /Length 0 >>\nstream\n\nendstream"}});
    D.Form->GetField(0)->RemoveAppearanceStream();
    EXPECT_EQ(D.Entry(10, "AP"), "(none)");
    EXPECT_NE(D.Entry(11, "AP"), "(none)");
}

TEST(FieldStyle, ActionsWritten) {
    using TEdit = std::function<void(TPDFField&)>;
    struct TCase {
        std::string Name;
        TEdit Edit;
        std::string A, AA;
    };
    const TCase Cases[] = {
        {"script U", [](TPDFField& F) { F.AddJavaScriptAction("U", u"go()", true, false); },
         "<< /Type /Action /S /JavaScript /JS (go\\(\\)) >>", "(none)"},
        {"link K", [](TPDFField& F) { F.AddWebLinkAction("K", "https://a.example/?q=1"); },
         "(none)", "<< /K << /Type /Action /S /URI /URI (https://a.example/?q=1) >> >>"},
        {"submit U", [](TPDFField& F) { F.AddSubmitAction("U", "https://s.example", -1); },
         "<< /Type /Action /S /SubmitForm /F << /F (https://s.example) /FS /URL >> >>",
         "(none)"},
        // The target goes under any trigger.
        {"submit Fo", [](TPDFField& F) { F.AddSubmitAction("Fo", "https://s.example", 4); },
         "(none)",
         "<< /Fo << /Type /Action /S /SubmitForm /Flags 4 /F << /F (https://s.example) /FS "
         "/URL >> >> >>"},
        {"reset U", [](TPDFField& F) { F.AddResetAction("U"); }, "(none)",
         "<< /U << /Type /Action /S /ResetForm >> >>"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        StyleDoc D("/FT /Btn /Ff 65536");
        C.Edit(*D.F());
        EXPECT_EQ(D.Entry(10, "A"), C.A);
        EXPECT_EQ(D.Entry(10, "AA"), C.AA);
    }
}

TEST(FieldStyle, ActionsReadBack) {
    StyleDoc D("/FT /Btn /Ff 65536");
    TPDFField* F = D.F();
    F->AddJavaScriptAction("K", u"k\u00e9()", false, false);
    F->AddJavaScriptAction("U", u"up()", true, true);
    // The script stream is its own object.
    auto* AA = D.Sub("AA");
    ASSERT_NE(AA, nullptr);
    auto* K = ObjAs<TPDFDictionary>(AA->FindValueByKeyName("K", false));
    ASSERT_NE(K, nullptr);
    EXPECT_NE(ObjAs<TPDFIndRef>(K->FindValueByKeyName("JS", false)), nullptr);
    EXPECT_EQ(F->GetJavaScriptAction("K"), u"k\u00e9()");
    // "U" falls back to the activation action.
    EXPECT_EQ(F->GetJavaScriptAction("U"), u"up()");
    EXPECT_EQ(F->GetJavaScriptAction("X"), u"");

    F->AddWebLinkAction("U", "https://u.example");
    F->AddWebLinkAction("E", "https://e.example");
    EXPECT_EQ(F->GetWebLinkAction("U"), "https://u.example");
    EXPECT_EQ(F->GetWebLinkAction("E"), "https://e.example");
    EXPECT_EQ(F->GetWebLinkAction("X"), "");

    F->AddSubmitAction("U", "https://s.example", -1);
    F->AddSubmitAction("Bl", "https://b.example", 4);
    EXPECT_EQ(F->GetSubmitActionString(u"U"), u"https://s.example");
    EXPECT_EQ(F->GetSubmitActionString(u"Bl"), u"https://b.example");
    EXPECT_EQ(F->GetSubmitActionString(u"X"), u"");

    ASSERT_NE(F->GetAction(""), nullptr);
    EXPECT_EQ(FormDoc::Text(F->GetAction("")->FindValueByKeyName("S", false)), "/SubmitForm");
    ASSERT_NE(F->GetAction("E"), nullptr);
    EXPECT_EQ(F->GetAction("Z"), nullptr);
}

TEST(FieldStyle, ActionsKeepTriggersOfASharedDictionary) {
    // /AA given by reference: its triggers stay with the field, and the
    // shared dictionary itself is left as it is.
    FormDoc D("/Fields [10 0 R]",
              {{10, "<< /FT /Tx /T (f) /AA 30 0 R >>"},
               {30, "<< /F << /Type /Action /S /JavaScript /JS (fmt()) >> >>"}});
    TPDFFieldBase* F = D.Form->GetField(0);
    EXPECT_EQ(F->GetJavaScriptAction("F"), u"fmt()");
    F->AddJavaScriptAction("K", u"key()", true, false);
    EXPECT_EQ(F->GetJavaScriptAction("F"), u"fmt()");
    EXPECT_EQ(F->GetJavaScriptAction("K"), u"key()");
    EXPECT_EQ(D.Entry(30, "K"), "(none)");
    // A /U action does not touch /AA.
    FormDoc E("/Fields [10 0 R]",
              {{10, "<< /FT /Tx /T (f) /AA 30 0 R >>"}, {30, "<< /F << /S /JavaScript >> >>"}});
    E.Form->GetField(0)->AddWebLinkAction("U", "x");
    EXPECT_EQ(E.Entry(10, "AA"), "30 0 R");
}

TEST(FieldStyle, ChangesOfLookAskForAppearances) {
    // In a form that says nothing about appearances, a change of look asks
    // the viewer for new ones; entries that do not change the look do not.
    using TEdit = std::function<void(TPDFField&, FormDoc&)>;
    struct TCase {
        std::string Name;
        TEdit Edit;
        bool Asks;
    };
    const TCase Cases[] = {
        {"size", [](TPDFField& F, FormDoc&) { F.SetFontSize(9); }, true},
        {"font index", [](TPDFField& F, FormDoc&) { F.SetFontIndex(7); }, true},
        {"colour", [](TPDFField& F, FormDoc&) { F.SetFontColorCMYK(0, 0, 0, 1); }, true},
        {"border gray", [](TPDFField& F, FormDoc&) { F.SetBorderColorGray(0.5); }, true},
        {"border cmyk", [](TPDFField& F, FormDoc&) { F.SetBorderColorCMYK(0, 0, 0, 1); }, true},
        {"remove border", [](TPDFField& F, FormDoc&) { F.RemoveBorderColor(); }, true},
        {"rotation", [](TPDFField& F, FormDoc&) { F.SetRotation(0); }, true},
        {"highlight", [](TPDFField& F, FormDoc&) { F.SetHighlightMode("O"); }, true},
        {"dingbats", [](TPDFField& F, FormDoc&) { F.SetDingbatsFont(); }, false},
        {"optional", [](TPDFField& F, FormDoc& D) { F.SetOptional(D.Ref(41)); }, false},
        {"appearance", [](TPDFField& F, FormDoc& D) { F.SetAppearance(D.Ref(42)); }, false},
        {"action", [](TPDFField& F, FormDoc&) { F.AddResetAction("U"); }, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        FormDoc D("/Fields [10 0 R]", {{10, "<< /FT /Tx /T (f) /DA (/Helv 12 Tf 0 g) >>"}});
        C.Edit(*D.Form->Field(0), D);
        EXPECT_EQ(D.Entry(4, "NeedAppearances"), C.Asks ? "true" : "(none)");
    }
}

TEST(FieldStyle, UnboundFieldDoesNothing) {
    TPDFField F;
    F.SetFontSize(10);
    F.SetFontColor(1, 0, 0);
    F.SetStandardFont(0);
    F.SetDingbatsFont();
    F.SetBorderColor(1, 0, 0);
    F.SetRotation(90);
    F.SetBorderStyle(1, "D", 1, 1);
    F.AddJavaScriptAction("U", u"x", false, true);
    F.RemoveAppearanceStream();
    EXPECT_DOUBLE_EQ(F.GetFontSize(), 0);
    EXPECT_EQ(F.GetBorderStyle(), "S");
    EXPECT_EQ(F.GetAction(""), nullptr);
    EXPECT_EQ(F.GetRotation(), 0);
}

}  // namespace field_style_test
}  // namespace velmo
