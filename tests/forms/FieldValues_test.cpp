// Field values and options over small documents made here: the value of
// every kind of field, values set on text fields, buttons and choice
// fields, the states and options a field lists, edits of the options, and
// the form's look-up of values by full name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "forms/Field.h"
#include "forms/Form.h"
#include "tests/forms/FormTestDoc.h"

namespace velmo {
namespace field_values_test {

using formtest::FormDoc;
using formtest::Str;

TEST(FieldValues, ValueTextByKind) {
    struct TCase {
        std::string Field;
        std::u16string Value;
    };
    const TCase Cases[] = {
        {"/FT /Tx /V (abc)", u"abc"},
        {"/FT /Tx /V <FEFF00E404100030>", u"\u00e4\u04100"},
        {"/FT /Tx /V 30 0 R", u"streamed"},
        // UTF-8 behind its mark.
        {"/FT /Tx /V (\xEF\xBB\xBF" "caf\xC3\xA9)", u"caf\u00e9"},
        {"/FT /Ch /V (\xEF\xBB\xBF" "caf\xC3\xA9)", u"caf\u00e9"},
        {"/FT /Tx /V /Name", u""},
        {"/FT /Btn /V /Yes", u"Yes"},
        {"/FT /Btn /V (Yes)", u"Off"},
        {"/FT /Btn", u"Off"},
        {"/FT /Btn /Ff 32768 /V /Choice#E9", u"Choice\uFFFD"},
        {"/FT /Ch /V /Opt1", u"Opt1"},
        {"/FT /Ch /V (caf\xC3\xA9)", u"caf\u00e9"},
        {"/FT /Ch /V <FEFF04100411>", u"\u0410\u0411"},
        {"/FT /Ch /V (caf\xE9)", u"caf\u00e9"},
        {"/FT /Ch /V [(a) 5 (b)]", u"a\rb"},
        {"/FT /Sig /V << /Type /Sig >>", u"<<\n/Type /Sig\n>>\n"},
        {"/FT /Btn /Ff 65536 /V (x)", u""},
        {"/V (x)", u""},
        // Inherited from above the field.
        {"/FT /Tx /Parent 31 0 R", u"from parent"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Field);
        FormDoc D("/Fields []", {{10, "<< /T (f) " + C.Field + " >>"},
                                 {30, "<< /Length 8 >>\nstream\nstreamed\nendstream"},
                                 {31, "<< /V (from parent) >>"}});
        ASSERT_TRUE(D.Form->AttachField(D.Ref(10)));
        EXPECT_EQ(D.Form->GetField(0)->GetValue(), C.Value);
    }
}

// Names and option texts in UTF-8 behind the mark read without the mark.
TEST(FieldValues, UTF8TextStrings) {
    FormDoc D("/Fields [10 0 R]",
              {{10, "<< /FT /Ch /T (\xEF\xBB\xBFn\xC3\xA9) /TU (\xEF\xBB\xBF\xC3\xA0) "
                    "/Opt [[(\xEF\xBB\xBFx\xC3\xA9) (\xEF\xBB\xBFy\xC3\xA9)]] >>"}});
    TPDFFieldBase* F = D.Form->GetField(0);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->GetTitle(), u"n\u00e9");
    EXPECT_EQ(F->GetDescription(), u"\u00e0");
    ASSERT_EQ(F->SubCount(), 1);
    EXPECT_EQ(F->GetSubName(0), "x\xC3\xA9");
    EXPECT_EQ(F->GetDisplayName(0), "y\xC3\xA9");
}

TEST(FieldValues, TextValueAndDefault) {
    FormDoc D("/Fields [10 0 R] /NeedAppearances true",
              {{10, "<< /FT /Tx /T (t) /V (old) /Kids [11 0 R] >>"},
               {11, "<< /T (k) /Parent 10 0 R >>"}});
    TPDFFieldBase* P = D.Form->GetField(0);
    P->SetValue(u"\u0410x");
    auto* V = ObjAs<TPDFString>(D.Dict(10)->FindValueByKeyName("V", false));
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->AsString(), std::string("\xFE\xFF\x04\x10\x00x", 6));
    EXPECT_EQ(P->GetValue(), u"\u0410x");
    // The kid inherits it.
    EXPECT_EQ(D.Form->GetField(1)->GetValue(), u"\u0410x");
    P->SetDefaultValue(u"d");
    EXPECT_EQ(D.Entry(10, "DV"), "(d)");
    EXPECT_EQ(P->GetDefaultValue(), u"d");
}

TEST(FieldValues, MaxLenCutsTheValue) {
    FormDoc D("/Fields [10 0 R] /NeedAppearances true",
              {{10, "<< /FT /Tx /T (t) /V (abcdef) /MaxLen 10 >>"}});
    TPDFFieldBase* F = D.Form->GetField(0);
    EXPECT_EQ(F->GetMaxLen(), 10);
    F->SetMaxLen(8);
    EXPECT_EQ(D.Entry(10, "V"), "(abcdef)");
    F->SetMaxLen(3);
    EXPECT_EQ(D.Entry(10, "MaxLen"), "3");
    EXPECT_EQ(F->GetValue(), u"abc");
    F->SetMaxLen(-1);
    EXPECT_EQ(F->GetValue(), u"abc");
}

TEST(FieldValues, ButtonStates) {
    const std::string OnOff = "/AP << /N << /On 30 0 R /Off 31 0 R >> /D << /On 32 0 R >> >>";
    struct TCase {
        const char* Name;
        std::string Field;
        std::u16string Value;
        const char* V;
        const char* AS;
    };
    const TCase Cases[] = {
        {"state of the appearance", "/FT /Btn /AS /Off " + OnOff, u"On", "/On", "/On"},
        {"state the appearance lacks", "/FT /Btn /AS /On " + OnOff, u"Yes", "/Yes", "/Off"},
        {"off", "/FT /Btn /V /On /AS /On " + OnOff, u"Off", "/Off", "/Off"},
        {"without appearance", "/FT /Btn", u"On", "/On", "/Off"},
        {"value of another kind", "/FT /Btn /V (On) " + OnOff, u"On", "/On", "/On"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        FormDoc D("/Fields [10 0 R] /NeedAppearances true",
                  {{10, "<< /T (c) " + C.Field + " >>"},
                   {30, "<< /Length 0 >>\nstream\n\nendstream"},
                   {31, "<< /Type /XObject /Length 0 >>\nstream\n\nendstream"},
                   {32, "<< /Length 0 >>\nstream\n\nendstream"}});
        TPDFFieldBase* F = D.Form->GetField(0);
        F->SetValue(C.Value);
        EXPECT_EQ(D.Entry(10, "V"), C.V);
        EXPECT_EQ(D.Entry(10, "AS"), C.AS);
        EXPECT_EQ(F->GetValue(), std::u16string(C.V + 1, C.V + strlen(C.V)));
        if (C.Field.find("/AP") != std::string::npos) {
            // The normal states are form objects now.
            for (int N : {30, 31}) {
                TPDFDictionary* SD = ObjAs<TPDFStream>(D.Doc->FindObj(N, 0)->GetObj())->FDictionary;
                EXPECT_EQ(D.Entry(SD, "Type"), "/XObject");
                EXPECT_EQ(D.Entry(SD, "Subtype"), "/Form");
            }
        }
    }
}

TEST(FieldValues, RadioGroupSetsItsKids) {
    // /Kids first in the group's dictionary.
    FormDoc D("/Fields [10 0 R] /NeedAppearances true",
              {{10, "<< /Kids [11 0 R 12 0 R 13 0 R] /FT /Btn /Ff 49152 /T (r) /V /Off >>"},
               {11, "<< /Parent 10 0 R /AS /A /AP << /N << /A 20 0 R /Off 20 0 R >> >> >>"},
               {12, "<< /Parent 10 0 R /AS /Off /AP << /N << /B 20 0 R /Off 20 0 R >> >> >>"},
               {13,
                "<< /Parent 10 0 R /AS /Off /AP << /N << /C 20 0 R /Off 20 0 R >> /D << /a 20 0 R "
                ">> >> >>"},
               {20, "<< /Length 0 >>\nstream\n\nendstream"}});
    ASSERT_EQ(D.Form->GetCount(), 1);
    TPDFField* F = D.Form->Field(0);
    ASSERT_EQ(F->GetFieldType(), TPDFFieldType::ftRadioButton);
    // Off first, each state once (letter case aside), with its kid.
    ASSERT_EQ(F->SubCount(), 4);
    const char* Names[] = {"Off", "A", "B", "C"};
    const int32_t Kids[] = {-1, 0, 1, 2};
    for (int32_t I = 0; I < 4; ++I) {
        EXPECT_EQ(F->GetSubName(I), Names[I]);
        EXPECT_EQ(F->GetSubKidIndex(I), Kids[I]);
    }
    EXPECT_EQ(F->GetSubName(4), "");
    EXPECT_EQ(F->GetSubKidIndex(4), 0);
    EXPECT_EQ(F->GetDisplayName(0), "");

    F->SetValue(u"B");
    EXPECT_EQ(D.Entry(10, "V"), "/B");
    EXPECT_EQ(D.Entry(11, "AS"), "/Off");
    EXPECT_EQ(D.Entry(12, "AS"), "/B");
    EXPECT_EQ(D.Entry(13, "AS"), "/Off");
    EXPECT_EQ(F->GetValue(), u"B");
}

TEST(FieldValues, ChoiceSelections) {
    const std::string Opt = "/Opt [(one) [(two) (Two shown)] [(three)] 7 (four)]";
    struct TCase {
        const char* Name;
        int Ff;
        std::u16string Value;
        const char* V;
        const char* I;
    };
    const TCase Cases[] = {
        {"single", 0, u"TWO", "(two)", "[ 1 ]"},
        {"single, first of several", 0, u"four\r\nthree", "(three)", "[ 2 ]"},
        {"multiple", 0x200000, u"four\r\none", "[ (one) (four) ]", "[ 0 3 ]"},
        {"multiple, one", 0x200000, u"\ntwo\n\n", "(two)", "[ 1 ]"},
        {"no match", 0, u"five", "(none)", "(none)"},
        {"no match, editable", 0x60000, u"five", "(five)", "(none)"},
        {"display texts do not match", 0, u"Two shown", "(none)", "(none)"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        FormDoc D("/Fields [10 0 R] /NeedAppearances true",
                  {{10, "<< /FT /Ch /T (c) /Ff " + std::to_string(C.Ff) + " " + Opt +
                            " /V (old) /I [4] >>"}});
        TPDFFieldBase* F = D.Form->GetField(0);
        ASSERT_EQ(F->SubCount(), 4);
        F->SetValue(C.Value);
        EXPECT_EQ(D.Entry(10, "V"), C.V);
        EXPECT_EQ(D.Entry(10, "I"), C.I);
    }
    // The default value leaves /I alone.
    FormDoc D("/Fields [10 0 R]", {{10, "<< /FT /Ch /T (c) " + Opt + " /I [4] >>"}});
    D.Form->GetField(0)->SetDefaultValue(u"one");
    EXPECT_EQ(D.Entry(10, "DV"), "(one)");
    EXPECT_EQ(D.Entry(10, "I"), "[ 4 ]");
}

TEST(FieldValues, ChoiceOptionLists) {
    FormDoc D("/Fields [10 0 R] /NeedAppearances true",
              {{10,
                "<< /FT /Ch /T (c) /DA (/Helv 0 Tf 0 g) /Opt [(one) [(two) (Two shown)] "
                "[(three)] 7 [/n (x)] <FEFF0410>] >>"}});
    TPDFField* F = D.Form->Field(0);
    ASSERT_EQ(F->SubCount(), 4);
    const char* Subs[] = {"one", "two", "three", "\xD0\x90"};
    const char* Shown[] = {"one", "Two shown", "three", "\xD0\x90"};
    for (int32_t I = 0; I < 4; ++I) {
        EXPECT_EQ(F->GetSubName(I), Subs[I]);
        EXPECT_EQ(F->GetDisplayName(I), Shown[I]);
    }
    EXPECT_EQ(F->GetDisplayName(4), "");

    // Renaming: a string item becomes a pair, a pair keeps its form.
    EXPECT_EQ(F->SetSubName(0, u"uno", u""), 1);
    EXPECT_EQ(F->SetSubName(1, u"dos", u"Dos"), 1);
    EXPECT_EQ(F->SetSubName(2, u"tres", u""), 0);  // a one-element array
    EXPECT_EQ(F->SetSubName(9, u"x", u""), 0);
    EXPECT_EQ(D.Entry(10, "Opt"),
              "[ [ (uno) (uno) ] [ (dos) (Dos) ] [ (three) ] 7 [ /n (x) ] <FEFF0410> ]");
    EXPECT_EQ(F->GetSubName(1), "dos");
    EXPECT_EQ(F->GetDisplayName(1), "Dos");

    // Adding options drops the field's own text style and lists them.
    EXPECT_EQ(F->AddOpt(u"five"), 0);
    EXPECT_EQ(F->AddChoiceOpt(u"six", u"Six shown"), 0);
    EXPECT_EQ(D.Entry(10, "DA"), "(none)");
    ASSERT_EQ(F->SubCount(), 6);
    EXPECT_EQ(F->GetSubName(5), "six");
    EXPECT_EQ(F->GetDisplayName(5), "Six shown");

    // Deleting by export text: every match, exact case.
    F->AddOpt(u"five");
    EXPECT_EQ(F->DeleteSubName(u"FIVE"), 0);
    EXPECT_EQ(F->DeleteSubName(u"five"), 1);
    EXPECT_EQ(F->SubCount(), 5);
    EXPECT_EQ(F->GetSubName(4), "six");

    // A field without /Opt gets one.
    FormDoc E("/Fields [10 0 R]", {{10, "<< /FT /Ch /T (c) >>"}});
    E.Form->GetField(0)->AddOpt(u"a");
    EXPECT_EQ(E.Entry(10, "Opt"), "[ (a) ]");
    EXPECT_EQ(E.Form->GetField(0)->GetSubName(0), "a");
    // Renaming is for choice fields only.
    FormDoc B("/Fields [10 0 R]", {{10, "<< /FT /Btn /T (b) /Opt [(a)] >>"}});
    EXPECT_EQ(B.Form->GetField(0)->SetSubName(0, u"x", u""), 0);
}

TEST(FieldValues, CheckBoxStatesFromItsOwnAppearance) {
    FormDoc D("/Fields [10 0 R]",
              {{10, "<< /FT /Btn /T (c) /AP 20 0 R >>"},
               {20,
                "<< /N << /Yes 30 0 R /Off 30 0 R >> /D << /yes 30 0 R /Alt 30 0 R >> "
                "/R << /Sp#C3#A9 30 0 R >> >>"},
               {30, "<< /Length 0 >>\nstream\n\nendstream"}});
    TPDFField* F = D.Form->Field(0);
    ASSERT_EQ(F->SubCount(), 4);
    EXPECT_EQ(F->GetSubName(1), "Yes");
    EXPECT_EQ(F->GetSubName(2), "Sp\xC3\xA9");
    EXPECT_EQ(F->GetSubName(3), "Alt");
    EXPECT_EQ(F->GetSubKidIndex(1), -1);
}

TEST(FieldValues, RichText) {
    FormDoc D("/Fields [10 0 R]", {{10, "<< /FT /Tx /T (t) /RV 30 0 R >>"},
                                   {30, "<< /Length 7 >>\nstream\n<p>x</p\nendstream"}});
    TPDFFieldBase* F = D.Form->GetField(0);
    EXPECT_EQ(F->GetRichTextValue(u"RV"), u"<p>x</p");
    EXPECT_EQ(F->GetRichTextValue(u"DS"), u"");
    EXPECT_EQ(F->GetRichTextValue(u"V"), u"");
    EXPECT_EQ(F->SetRichTextValue(u"DS", u"font: 12pt"), 0);
    EXPECT_EQ(D.Entry(10, "DS"), "(font: 12pt)");
    F->SetRichTextValue(u"DS", u"font: 9pt");
    EXPECT_EQ(F->GetRichTextValue(u"DS"), u"font: 9pt");
    F->SetRichTextValue(u"RV", u"<p>y</p>");
    EXPECT_EQ(F->GetRichTextValue(u"RV"), u"<p>y</p>");
    F->SetRichTextValue(u"TU", u"no");
    EXPECT_EQ(D.Entry(10, "TU"), "(none)");
}

TEST(FieldValues, FormValuesByFullName) {
    FormDoc D("/Fields [10 0 R 11 0 R 12 0 R] /NeedAppearances true",
              {{10, "<< /FT /Tx /T (a) /V (first) >>"},
               {11, "<< /FT /Tx /T (a) /V (second) >>"},
               {12, "<< /FT /Tx /T (A) /V (third) >>"}});
    EXPECT_EQ(D.Form->GetFormFieldByTitle(u"a"), u"first");
    EXPECT_EQ(D.Form->GetFormFieldByTitle(u"b"), u"");
    EXPECT_TRUE(D.Form->SetFormFieldByTitle(u"a", u"new"));
    EXPECT_EQ(D.Entry(10, "V"), "(new)");
    EXPECT_EQ(D.Entry(11, "V"), "(new)");
    EXPECT_EQ(D.Entry(12, "V"), "(third)");
    EXPECT_FALSE(D.Form->SetFormFieldByTitle(u"b", u"x"));
}

}  // namespace field_values_test
}  // namespace velmo
