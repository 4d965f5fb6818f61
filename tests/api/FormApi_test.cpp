// Form fields through the public class: look-ups by field index, kid index
// and title, flags, pages and tab order, making fields, the refusals of the
// style setters, and flattening.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "core/Objects.h"
#include "document/Document.h"
#include "document/FormBase.h"
#include "document/PageTree.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

constexpr int32_t KidBase = 0x55000000;

std::string Stream(const std::string& Dict, const std::string& Data) {
    return "<< " + Dict + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

// Three pages of 200 x 300. Field list in order: 1 "name" (a text field
// whose two widgets are fields 2 and 3), 4 "pick" (a radio group of three
// widgets, state B on), 5 "city" (comb text field listed on page 3 without
// /P), 6 "list" (combo box), 7 a second "name".
std::string FormFixture() {
    const std::string On = Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]",
                                  "0 0 1 rg 0 0 20 20 re f");
    const std::string Off = Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "");
    auto Radio = [](const char* State, const char* AS, const char* Rect) {
        return std::string("<< /Type /Annot /Subtype /Widget /Parent 10 0 R /P 3 0 R /Rect ") +
               Rect + " /AS /" + AS + " /AP << /N << /" + State + " 17 0 R /Off 18 0 R >> >> >>";
    };
    return vpltest::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Annots [8 0 R 9 0 R 11 0 R 12 0 R "
        "13 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Annots [14 0 R] >>",
        "<< /Fields [7 0 R 10 0 R 14 0 R 15 0 R 16 0 R] /DA (/Helv 0 Tf 0 g) >>",
        "<< /FT /Tx /T (name) /V (Ann) /Kids [8 0 R 9 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [10 250 110 270] /P 3 0 R /F 4 >>",
        "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [10 220 110 240] /P 3 0 R /F 6 >>",
        "<< /FT /Btn /Ff 49152 /T (pick) /V /B /Kids [11 0 R 12 0 R 13 0 R] >>",
        Radio("A", "Off", "[10 100 30 120]"),
        Radio("B", "B", "[40 100 60 120]"),
        Radio("C", "Off", "[70 100 90 120]"),
        "<< /FT /Tx /T (city) /V (Oslo) /Type /Annot /Subtype /Widget /Rect [20 20 120 40] "
        "/Ff 16777216 /MaxLen 5 >>",
        "<< /FT /Ch /T (list) /Ff 131072 /Opt [(a) (b)] /Type /Annot /Subtype /Widget "
        "/Rect [0 0 10 10] >>",
        "<< /FT /Tx /T (name) /V (Second) >>",
        On,
        Off,
    });
}

// A PDF of objects with their own generation numbers; object 1 is the
// catalog.
std::string PdfWithGenerations(const std::vector<std::tuple<int, int, std::string>>& Objects) {
    std::string Out = "%PDF-1.7\n";
    int MaxNum = 0;
    for (const auto& [Num, Gen, Body] : Objects) MaxNum = std::max(MaxNum, Num);
    std::vector<std::pair<size_t, int>> Offsets(size_t(MaxNum) + 1, {0, -1});
    for (const auto& [Num, Gen, Body] : Objects) {
        Offsets[size_t(Num)] = {Out.size(), Gen};
        Out += std::to_string(Num) + " " + std::to_string(Gen) + " obj\n" + Body + "\nendobj\n";
    }
    const size_t XRef = Out.size();
    Out += "xref\n0 " + std::to_string(MaxNum + 1) + "\n0000000000 65535 f \n";
    for (int N = 1; N <= MaxNum; ++N) {
        char Line[32];
        if (Offsets[size_t(N)].second < 0)
            std::snprintf(Line, sizeof Line, "0000000000 00001 f \n");
        else
            std::snprintf(Line, sizeof Line, "%010zu %05d n \n", Offsets[size_t(N)].first,
                          Offsets[size_t(N)].second);
        Out += Line;
    }
    Out += "trailer\n<< /Size " + std::to_string(MaxNum + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(XRef) + "\n%%EOF\n";
    return Out;
}

void Load(TVelmoPDFImpl& Lib, const std::string& Pdf) {
    ASSERT_NE(Lib.LoadFromString(Pdf, u""), 0);
}

// The data of the field XObjects the selected page's resources hold.
std::vector<std::string> FieldXObjects(TVelmoPDFImpl& Lib) {
    std::vector<std::string> Out;
    TPDFPageTree* Tree = Lib.FSelDoc->PageTree();
    TPDFDictionary* Res = Tree ? Tree->Resources() : nullptr;
    auto* XO = Res ? ObjAs<TPDFDictionary>(Res->FindValueByKeyName("XObject", true)) : nullptr;
    if (!XO) return Out;
    for (const TPDFEntry& E : XO->GetEntries()) {
        if (!E.Key || E.Key->Name().rfind("VelmoPDFField", 0) != 0) continue;
        auto* Ref = ObjAs<TPDFIndRef>(E.Value);
        auto* S = Ref ? ObjAs<TPDFStream>(Ref->Obj()) : nullptr;
        Out.push_back(S ? S->GetDecodedStream() : std::string("<none>"));
    }
    return Out;
}

// The /MK dictionary of a field object as text (followed when indirect).
std::string MKText(TVelmoPDFImpl& Lib, int32_t ObjNum) {
    const std::string Field = Lib.GetObjectToString(ObjNum);
    const size_t P = Field.find("/MK ");
    if (P == std::string::npos) return {};
    const std::string Rest = Field.substr(P + 4);
    if (Rest.rfind("<<", 0) == 0) return Rest;
    return Lib.GetObjectToString(std::atoi(Rest.c_str()));
}

size_t Count(const std::string& Text, const std::string& Part) {
    size_t N = 0;
    for (size_t P = Text.find(Part); P != std::string::npos; P = Text.find(Part, P + 1)) ++N;
    return N;
}

TEST(FormApi, WithoutAFormEveryMethodIsNeutral) {
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.FormFieldCount(), 0);
    EXPECT_EQ(Lib.SetFormFieldValue(1, u"x"), 0);
    EXPECT_EQ(Lib.GetFormFieldTitle(KidBase + 256 + 1), u"");
    EXPECT_EQ(Lib.GetFormFieldCheckStyle(1), 8);
    EXPECT_EQ(Lib.SetFormFieldDefaultValue(1, u"x"), 0);
    EXPECT_EQ(Lib.FlattenFormField(1), 0);
    EXPECT_EQ(Lib.DeleteFormField(1), 0);
    EXPECT_EQ(Lib.GetFormFontCount(), 0);
    // Reading made no form.
    EXPECT_FALSE(Lib.FSelDoc->HasFormData());
}

TEST(FormApi, KidIndexesNameWidgetsOfTheirField) {
    TVelmoPDFImpl Lib;
    Load(Lib, FormFixture());
    ASSERT_EQ(Lib.FormFieldCount(), 7);
    ASSERT_EQ(Lib.GetFormFieldTitle(1), u"name");
    ASSERT_EQ(Lib.GetFormFieldTitle(4), u"pick");
    EXPECT_EQ(Lib.GetFormFieldType(1), 7);
    EXPECT_EQ(Lib.GetFormFieldKidCount(1), 2);
    EXPECT_EQ(Lib.GetFormFieldKidCount(4), 3);

    struct Case {
        int32_t Field, Kid, Index;
        const char16_t* Title;
    };
    const Case Cases[] = {
        {1, 1, KidBase + 1 * 256 + 1, u"name.1"}, {1, 2, KidBase + 1 * 256 + 2, u"name.2"},
        {1, 3, 0, u""},                           {1, 0, 0, u""},
        {4, 1, KidBase + 4 * 256 + 1, u"A"},      {4, 2, KidBase + 4 * 256 + 2, u"B"},
        {4, 3, KidBase + 4 * 256 + 3, u"C"},      {4, 4, 0, u""},
        {5, 1, 0, u""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Field) + "/" + std::to_string(C.Kid));
        const int32_t Index = Lib.GetFormFieldKidTempIndex(C.Field, C.Kid);
        EXPECT_EQ(Index, C.Index);
        if (Index) {
            EXPECT_EQ(Lib.GetFormFieldTitle(Index), C.Title);
        }
    }
    // A kid index is read by its bits; kids of kids have no index.
    const int32_t Kid = Lib.GetFormFieldKidTempIndex(1, 2);
    EXPECT_EQ(Lib.FormFieldHasParent(Kid), 1);
    EXPECT_EQ(Lib.GetFormFieldObjectNumber(Kid), 9);
    EXPECT_EQ(Lib.GetFormFieldKidTempIndex(Kid, 1), 0);
    EXPECT_EQ(Lib.GetFormFieldType(KidBase + 4 * 256 + 1), 4);
    // A parent outside the list or a kid that is not there finds nothing.
    EXPECT_EQ(Lib.GetFormFieldTitle(KidBase + 99 * 256 + 1), u"");
    EXPECT_EQ(Lib.GetFormFieldObjectNumber(KidBase + 1 * 256 + 7), 0);
    EXPECT_EQ(Lib.GetFormFieldSubCount(99), 0);
    EXPECT_EQ(Lib.GetFormFieldSubName(99, 1), u"");
    // Field indexes cannot reach the widgets' parents' kids by number.
    EXPECT_EQ(Lib.GetFormFieldKidTempIndex(70000, 1), 0);
}

TEST(FormApi, TitlesValuesAndFlags) {
    TVelmoPDFImpl Lib;
    Load(Lib, FormFixture());
    EXPECT_EQ(Lib.FindFormFieldByTitle(u"name"), 1);
    EXPECT_EQ(Lib.FindFormFieldByTitle(u"Name"), 0);
    EXPECT_EQ(Lib.GetFormFieldValueByTitle(u"name"), u"Ann");
    EXPECT_EQ(Lib.SetFormFieldValueByTitle(u"nobody", u"x"), 0);
    EXPECT_EQ(Lib.GetFormFieldValue(5), u"Oslo");
    EXPECT_EQ(Lib.SetFormFieldValue(5, u"Bergen"), 1);
    EXPECT_EQ(Lib.GetFormFieldValue(5), u"Bergen");
    EXPECT_EQ(Lib.SetFormFieldValue(8, u"x"), 0);
    EXPECT_EQ(Lib.GetFormFieldChildTitle(5), u"city");
    EXPECT_EQ(Lib.SetFormFieldChildTitle(5, u"town"), 1);
    EXPECT_EQ(Lib.GetFormFieldTitle(5), u"town");

    // Widget 9 has /F 6 (hidden and printable), widget 8 /F 4.
    const int32_t Hidden = Lib.GetFormFieldKidTempIndex(1, 2);
    const int32_t Shown = Lib.GetFormFieldKidTempIndex(1, 1);
    EXPECT_EQ(Lib.GetFormFieldVisible(Hidden), 0);
    EXPECT_EQ(Lib.GetFormFieldPrintable(Hidden), 0);
    EXPECT_EQ(Lib.GetFormFieldVisible(Shown), 1);
    EXPECT_EQ(Lib.GetFormFieldPrintable(Shown), 1);

    // The comb bit goes with any text-flag change.
    EXPECT_EQ(Lib.GetFormFieldComb(5), 1);
    EXPECT_EQ(Lib.GetFormFieldTextFlags(5, 6), 1);
    EXPECT_EQ(Lib.SetFormFieldTextFlags(5, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(Lib.GetFormFieldComb(5), 0);
    EXPECT_EQ(Lib.GetFormFieldTextFlags(5, 1), 1);
    EXPECT_EQ(Lib.GetFormFieldTextFlags(5, 7), 0);
    EXPECT_EQ(Lib.GetFormFieldMaxLen(5), 5);
    EXPECT_EQ(Lib.SetFormFieldMaxLen(5, -3), 1);
    EXPECT_EQ(Lib.GetFormFieldMaxLen(5), 0);

    // Choice types only on choice fields and only 1..4.
    EXPECT_EQ(Lib.GetFormFieldChoiceType(6), 2);
    EXPECT_EQ(Lib.SetFormFieldChoiceType(6, 5), 0);
    EXPECT_EQ(Lib.GetFormFieldChoiceType(6), 2);
    EXPECT_EQ(Lib.SetFormFieldChoiceType(5, 1), 0);
    EXPECT_EQ(Lib.GetFormFieldChoiceType(5), 0);
    EXPECT_EQ(Lib.SetFormFieldChoiceType(6, 4), 1);
    EXPECT_EQ(Lib.GetFormFieldChoiceType(6), 4);
    EXPECT_EQ(Lib.SetFormFieldChoiceType(6, 3), 1);
    EXPECT_EQ(Lib.GetFormFieldChoiceType(6), 3);

    EXPECT_EQ(Lib.SetFormFieldReadOnly(6, 7), 1);
    EXPECT_EQ(Lib.GetFormFieldReadOnly(6), 1);
    EXPECT_EQ(Lib.SetFormFieldReadOnly(6, 0), 1);
    EXPECT_EQ(Lib.GetFormFieldReadOnly(6), 0);
}

TEST(FormApi, PagesAreFoundAndTheSelectedPageStays) {
    TVelmoPDFImpl Lib;
    Load(Lib, FormFixture());
    ASSERT_EQ(Lib.SelectPage(2), 1);
    // Listed on page 3 without /P.
    EXPECT_EQ(Lib.GetFormFieldPage(5), 3);
    EXPECT_EQ(Lib.SelectedPage(), 2);
    EXPECT_EQ(Lib.GetFormFieldPage(2), 1);
    EXPECT_EQ(Lib.GetFormFieldPage(KidBase + 4 * 256 + 3), 1);
    EXPECT_EQ(Lib.GetFormFieldPage(4), 0);  // the group itself is on no page

    // Bounds in the caller's origin: top-left origin measures from the top.
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldBound(5, 1), 40);
    ASSERT_EQ(Lib.SetOrigin(1), 1);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldBound(5, 1), 260);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldBound(5, 2), 100);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldBound(5, 4), 0);

    // Moving to a page that does not exist fails and leaves the widget on
    // no page; the selected page is put back.
    EXPECT_EQ(Lib.SetFormFieldPage(2, 9), 0);
    EXPECT_EQ(Lib.SelectedPage(), 2);
    EXPECT_EQ(Lib.GetObjectToString(3).find(" 8 0 R"), std::string::npos);
    EXPECT_EQ(Lib.SetFormFieldPage(3, 2), 1);
    EXPECT_EQ(Lib.SelectedPage(), 2);
    EXPECT_NE(Lib.GetObjectToString(4).find(" 9 0 R"), std::string::npos);
    EXPECT_EQ(Lib.GetObjectToString(3).find(" 9 0 R"), std::string::npos);
    EXPECT_EQ(Lib.GetFormFieldPage(3), 2);
}

TEST(FormApi, TabOrderCountsFieldsOrWidgets) {
    TVelmoPDFImpl Lib;
    Load(Lib, FormFixture());
    EXPECT_EQ(Lib.GetFormFieldTabOrder(2), 1);
    EXPECT_EQ(Lib.GetFormFieldTabOrder(3), 2);
    struct Case {
        int32_t Index, Options, Order;
    };
    // Page 1 lists 8, 9 (kids of "name") and 11, 12, 13 (kids of "pick").
    const Case Cases[] = {{2, 0, 1}, {3, 0, 1}, {3, 1, 2}, {4, 0, 2}, {4, 1, 3},
                          {KidBase + 4 * 256 + 3, 0, 2}, {KidBase + 4 * 256 + 3, 1, 5},
                          {4, 2, 0}};
    for (const Case& C : Cases)
        EXPECT_EQ(Lib.GetFormFieldTabOrderEx(C.Index, C.Options), C.Order)
            << C.Index << " options " << C.Options;

    EXPECT_EQ(Lib.SetFormFieldTabOrder(2, 6), 0);
    EXPECT_EQ(Lib.SetFormFieldTabOrder(2, 5), 1);
    EXPECT_EQ(Lib.GetFormFieldTabOrder(2), 5);
    EXPECT_EQ(Lib.GetFormFieldTabOrder(3), 1);
}

TEST(FormApi, TabOrderTellsReferencesApartByBothNumbers) {
    // Widget 7 0 R comes first on the page, field 6 1 R second: the sums of
    // their numbers are equal, the references are not.
    TVelmoPDFImpl Lib;
    Load(Lib, PdfWithGenerations({
                  {1, 0, "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>"},
                  {2, 0, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
                  {3, 0, "<< /Fields [7 0 R 6 1 R] >>"},
                  {4, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
                         "/Annots [7 0 R 6 1 R] >>"},
                  {6, 1, "<< /FT /Tx /T (b) /Type /Annot /Subtype /Widget /P 4 0 R "
                         "/Rect [0 0 50 20] >>"},
                  {7, 0, "<< /FT /Tx /T (a) /Type /Annot /Subtype /Widget /P 4 0 R "
                         "/Rect [0 50 50 70] >>"},
              }));
    ASSERT_EQ(Lib.FormFieldCount(), 2);
    ASSERT_EQ(Lib.GetFormFieldTitle(2), u"b");
    EXPECT_EQ(Lib.GetFormFieldTabOrderEx(1, 0), 1);
    EXPECT_EQ(Lib.GetFormFieldTabOrderEx(2, 0), 2);
    EXPECT_EQ(Lib.GetFormFieldTabOrderEx(2, 1), 2);
}

TEST(FormApi, NewFormFieldMakesTheFormEvenForAWrongType) {
    for (int32_t Wrong : {0, 8}) {
        TVelmoPDFImpl Lib;
        EXPECT_EQ(Lib.NewFormField(u"x", Wrong), 0);
        EXPECT_TRUE(Lib.FSelDoc->HasFormData());
        EXPECT_EQ(Lib.GetFormFontCount(), 1);
        EXPECT_EQ(Lib.FormFieldCount(), 0);
    }
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.NewFormField(u"first", 1), 1);
    EXPECT_EQ(Lib.NewFormField(u"second", 1), 2);
    EXPECT_EQ(Lib.GetFormFontCount(), 1);
    EXPECT_EQ(Lib.GetFormFieldPage(1), 1);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldTextSize(1), 10);
    EXPECT_EQ(Lib.GetFormFieldType(2), 1);
}

TEST(FormApi, RadioGroupGetsItsWidgetsOnTheSelectedPage) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.NewPages(1), 2);
    ASSERT_EQ(Lib.SelectPage(2), 1);
    const int32_t Group = Lib.NewFormField(u"group", 4);
    ASSERT_EQ(Group, 1);
    EXPECT_EQ(Lib.GetFormFieldPage(Group), 0);
    const int32_t First = Lib.AddFormFieldSub(Group, u"Yes");
    EXPECT_EQ(First, KidBase + Group * 256 + 1);
    EXPECT_EQ(Lib.GetFormFieldPage(First), 2);
    EXPECT_EQ(Lib.AddFormFieldSub(Group, u"No"), KidBase + Group * 256 + 2);
    EXPECT_EQ(Lib.GetFormFieldKidCount(Group), 2);
    EXPECT_EQ(Lib.GetFormFieldTitle(KidBase + Group * 256 + 2), u"No");

    // Choice options: the result is 0 even when an option was added.
    const int32_t Choice = Lib.NewFormField(u"choice", 5);
    const int32_t Before = Lib.GetFormFieldSubCount(Choice);
    EXPECT_EQ(Lib.AddFormFieldChoiceSub(Choice, u"e", u"Export"), 0);
    EXPECT_EQ(Lib.GetFormFieldSubCount(Choice), Before + 1);
    EXPECT_EQ(Lib.GetFormFieldSubDisplayName(Choice, Before + 1), u"Export");
    EXPECT_EQ(Lib.AddFormFieldSub(Choice, u"f"), 0);
    EXPECT_EQ(Lib.GetFormFieldSubCount(Choice), Before + 2);
}

TEST(FormApi, StyleSettersCheckTheirRanges) {
    TVelmoPDFImpl Lib;
    const int32_t F = Lib.NewFormField(u"t", 1);
    ASSERT_EQ(F, 1);
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Lib.SetFormFieldColor(F, 1.5, 0, 0), 0);
    EXPECT_EQ(Lib.SetFormFieldColor(F, NaN, 0, 0), 0);
    EXPECT_EQ(Lib.SetFormFieldColorCMYK(F, 0, 0, 0, -0.1), 0);
    EXPECT_EQ(Lib.SetFormFieldColor(F, 0.25, 0.5, 1), 1);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldColor(F, 2), 0.5);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldColor(F, 4), 0);
    // Widget colours are written as given.
    EXPECT_EQ(Lib.SetFormFieldBackgroundColor(F, 1.5, 0, 0), 1);
    EXPECT_EQ(Lib.GetFormFieldBackgroundColorType(F), 3);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldBackgroundColor(F, 1), 1.5);
    EXPECT_EQ(Lib.SetFormFieldBorderColorCMYK(F, 0.1, 0.2, 0.3, 0.4), 1);
    EXPECT_EQ(Lib.GetFormFieldBorderColorType(F), 4);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldBorderColor(F, 4), 0.4);
    EXPECT_EQ(Lib.RemoveFormFieldBorderColor(F), 1);
    EXPECT_EQ(Lib.GetFormFieldBorderColorType(F), 0);

    // No separation of that name: refused.
    EXPECT_EQ(Lib.SetFormFieldColorSep(F, u"Gold", 1), 0);
    EXPECT_EQ(Lib.SetFormFieldBackgroundColorSep(F, u"Gold", 1), 0);
    ASSERT_EQ(Lib.AddSeparationColor(u"Gold", 0, 0.2, 0.8, 0, 0), 1);
    EXPECT_EQ(Lib.SetFormFieldColorSep(F, u"Gold", 0.5), 1);

    EXPECT_EQ(Lib.SetFormFieldRotation(F, 45), 0);
    EXPECT_EQ(Lib.GetFormFieldRotation(F), 0);
    EXPECT_EQ(Lib.SetFormFieldRotation(F, -90), 1);
    EXPECT_EQ((Lib.GetFormFieldRotation(F) % 360 + 360) % 360, 270);

    EXPECT_EQ(Lib.SetFormFieldAlignment(F, 4), 0);
    EXPECT_EQ(Lib.SetFormFieldAlignment(F, 2), 1);
    EXPECT_EQ(Lib.GetFormFieldAlignment(F), 2);
    EXPECT_EQ(Lib.SetFormFieldStandardFont(F, 14), 0);
    EXPECT_EQ(Lib.SetFormFieldFont(F, 2), 0);
    EXPECT_EQ(Lib.SetFormFieldFont(F, 1), 1);

    // Out-of-range border styles are solid; dashes in the caller's units.
    EXPECT_EQ(Lib.SetFormFieldBorderStyle(F, 2, 9, 3, 1), 1);
    EXPECT_EQ(Lib.GetFormFieldBorderStyle(F), 0);
    EXPECT_EQ(Lib.SetFormFieldBorderStyle(F, 2, 1, 3, 1), 1);
    EXPECT_EQ(Lib.GetFormFieldBorderStyle(F), 1);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldBorderProperty(F, 2), 3);
    EXPECT_DOUBLE_EQ(Lib.GetFormFieldBorderProperty(F, 4), 0);

    EXPECT_EQ(Lib.SetFormFieldIconStyle(F, 9, 7, 5, 150, -20), 1);
    const std::string After = MKText(Lib, Lib.GetFormFieldObjectNumber(F));
    EXPECT_NE(After.find("/A [ 1 0 ]"), std::string::npos) << After;
    EXPECT_NE(After.find("/TP 0"), std::string::npos) << After;
    EXPECT_EQ(Lib.SetFormFieldIcon(F, 0, 12345), 0);
    EXPECT_EQ(Lib.SetFormFieldSignatureImage(F, 12345, 0), 0);
    EXPECT_EQ(Lib.SetFormFieldOptional(F, 12345), 0);

    EXPECT_EQ(Lib.SetFormFieldCheckStyle(F, 9, 0), 0);
    EXPECT_EQ(Lib.SetFormFieldCheckStyle(F, 1, 3), 0);
    EXPECT_EQ(Lib.GetFormFieldCheckStyle(99), 8);
    EXPECT_EQ(Lib.GetFormFieldCheckStyle(KidBase + 256 + 1), 8);
    const int32_t Box = Lib.NewFormField(u"box", 3);
    EXPECT_EQ(Lib.SetFormFieldCheckStyle(Box, 1, 1), 1);
    EXPECT_EQ(Lib.GetFormFieldCheckStyle(Box), 1);
}

TEST(FormApi, ActionsAndTheirIDs) {
    TVelmoPDFImpl Lib;
    const int32_t F = Lib.NewFormField(u"t", 1);
    EXPECT_EQ(Lib.FormFieldJavaScriptAction(F + 1, u"K", u"x();"), 0);
    EXPECT_EQ(Lib.FormFieldJavaScriptAction(F, u"K", u"x();"), 1);
    EXPECT_EQ(Lib.GetFormFieldJavaScript(F, u"K"), u"x();");
    EXPECT_EQ(Lib.FormFieldWebLinkAction(F, u"U", u"https://example.org/"), 1);
    EXPECT_EQ(Lib.GetFormFieldWebLink(F, u"U"), u"https://example.org/");
    const int32_t ID = Lib.GetFormFieldActionID(F, u"K");
    EXPECT_NE(ID, 0);
    EXPECT_EQ(Lib.GetActionType(ID), u"JavaScript");
    EXPECT_EQ(Lib.GetFormFieldActionID(F, u"Bl"), 0);
    EXPECT_EQ(Lib.SetFormFieldCalcOrder(F, 1), 1);
}

TEST(FormApi, ChildFieldsAndDeletion) {
    TVelmoPDFImpl Lib;
    Load(Lib, FormFixture());
    // A kid used as parent stays alive with the form.
    const int32_t Kid = Lib.GetFormFieldKidTempIndex(1, 1);
    const int32_t Child = Lib.NewChildFormField(Kid, u"sub", 1);
    ASSERT_EQ(Child, 8);
    EXPECT_EQ(Lib.FormFieldHasParent(Child), 1);
    EXPECT_EQ(Lib.GetFormFieldTitle(Child), u"name..sub");
    EXPECT_EQ(Lib.GetObjectToString(6).find(std::to_string(Lib.GetFormFieldObjectNumber(Child)) +
                                            " 0 R"),
              std::string::npos);
    // The parent list field goes; the kept kid forgets it.
    EXPECT_EQ(Lib.DeleteFormField(1), 1);
    EXPECT_EQ(Lib.FormFieldCount(), 7);
    EXPECT_EQ(Lib.GetFormFieldTitle(7), u".sub");

    // A kid index removes the kid from its parent and from its page.
    const int32_t RadioKid = Lib.GetFormFieldKidTempIndex(3, 1);
    ASSERT_NE(RadioKid, 0);
    EXPECT_EQ(Lib.DeleteFormField(RadioKid), 0);
    EXPECT_EQ(Lib.GetFormFieldKidCount(3), 2);
    EXPECT_EQ(Lib.GetObjectToString(3).find(" 11 0 R"), std::string::npos);
}

TEST(FormApi, FlatteningDrawsTheValueAndKeepsTheSelectedPage) {
    for (bool Update : {false, true}) {
        SCOPED_TRACE(Update);
        TVelmoPDFImpl Lib;
        ASSERT_EQ(Lib.NewPages(1), 2);
        ASSERT_EQ(Lib.SelectPage(1), 1);
        const int32_t F = Lib.NewFormField(u"t", 1);
        ASSERT_EQ(Lib.SetFormFieldBounds(F, 10, 100, 120, 20), 1);
        // A viewer is asked to draw it: the field has no appearance yet.
        ASSERT_EQ(Lib.SetNeedAppearances(1), 1);
        ASSERT_EQ(Lib.SetFormFieldValue(F, u"Hello"), 1);
        ASSERT_EQ(Lib.SelectPage(2), 1);
        EXPECT_EQ(Update ? Lib.UpdateAndFlattenFormField(F) : Lib.FlattenFormField(F), 1);
        EXPECT_EQ(Lib.SelectedPage(), 2);
        EXPECT_EQ(Lib.FormFieldCount(), 0);
        ASSERT_EQ(Lib.SelectPage(1), 1);
        EXPECT_EQ(Lib.AnnotationCount(), 0);
        const std::vector<std::string> Drawn = FieldXObjects(Lib);
        ASSERT_EQ(Drawn.size(), 1u);
        const bool HasText = Drawn[0].find("Hello") != std::string::npos ||
                             Drawn[0].find("48656C6C6F") != std::string::npos ||
                             Drawn[0].find("48656c6c6f") != std::string::npos;
        EXPECT_TRUE(HasText) << Drawn[0];
        EXPECT_EQ(Count(Lib.GetPageContentToString(), " Do"), 1u);
    }
}

TEST(FormApi, FieldsWithNothingToDrawAreRemoved) {
    TVelmoPDFImpl Lib;
    const int32_t Sig = Lib.NewFormField(u"sig", 6);
    ASSERT_EQ(Lib.SetFormFieldBounds(Sig, 10, 100, 120, 40), 1);
    const int32_t Empty = Lib.NewFormField(u"empty", 1);
    ASSERT_EQ(Lib.SetFormFieldValue(Empty, u"x"), 1);
    ASSERT_EQ(Lib.AnnotationCount(), 2);
    EXPECT_EQ(Lib.FlattenFormField(Sig), 1);
    EXPECT_EQ(Lib.FlattenFormField(1), 1);  // the empty rectangle
    EXPECT_EQ(Lib.FormFieldCount(), 0);
    EXPECT_EQ(Lib.AnnotationCount(), 0);
    EXPECT_TRUE(FieldXObjects(Lib).empty());
    EXPECT_EQ(Count(Lib.GetPageContentToString(), " Do"), 0u);
}

TEST(FormApi, RadioGroupIsFlattenedKidByKid) {
    TVelmoPDFImpl Lib;
    Load(Lib, FormFixture());
    ASSERT_EQ(Lib.SelectPage(3), 1);
    EXPECT_EQ(Lib.FlattenFormField(1), 0);  // a parent is not flattened
    EXPECT_EQ(Lib.FormFieldCount(), 7);
    EXPECT_EQ(Lib.FlattenFormField(4), 1);
    EXPECT_EQ(Lib.SelectedPage(), 3);
    EXPECT_EQ(Lib.FormFieldCount(), 6);
    ASSERT_EQ(Lib.SelectPage(1), 1);
    const std::vector<std::string> Drawn = FieldXObjects(Lib);
    ASSERT_EQ(Drawn.size(), 3u);
    EXPECT_EQ(Count(Lib.GetPageContentToString(), " Do"), 3u);
    for (const char* Widget : {" 11 0 R", " 12 0 R", " 13 0 R"})
        EXPECT_EQ(Lib.GetObjectToString(3).find(Widget), std::string::npos) << Widget;
    EXPECT_EQ(Lib.AnnotationCount(), 2);
}

TEST(FormApi, TurnedAppearanceIsFittedToItsRectangle) {
    // The appearance's matrix turns its 100 x 20 box upright into the
    // 20 x 100 rectangle: placed without scaling at the rectangle's corner.
    TVelmoPDFImpl Lib;
    Load(Lib, vpltest::PdfFromObjects({
                  "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R] >>",
                  "<< /Fields [5 0 R] /NeedAppearances false >>",
                  "<< /FT /Sig /T (s) /Type /Annot /Subtype /Widget /P 3 0 R "
                  "/Rect [10 10 30 110] /AP << /N 6 0 R >> >>",
                  Stream("/BBox [0 0 100 20] /Matrix [0 1 -1 0 20 0]", "0 0 100 20 re f"),
              }));
    EXPECT_EQ(Lib.FlattenFormField(1), 1);
    const std::string Content = Lib.GetPageContentToString();
    EXPECT_NE(Content.find("1 0 0 1 10 10 cm"), std::string::npos) << Content;
}

// Four fields on four pages whose widgets all show one appearance object,
// filled and flattened one by one: each page shows its own field's value.
// Where the form leaves appearances to viewers, the first field flattened
// as it stands keeps the old appearance on its page, and the others'
// rebuilds do not draw into it.
TEST(FormApi, FieldsSharingOneAppearanceFlattenToTheirOwnValues) {
    const char16_t* const Values[] = {u"Alpha", u"Bravo", u"Charlie", u"Delta"};
    for (const bool NeedAppearances : {false, true}) {
        SCOPED_TRACE(NeedAppearances);
        TVelmoPDFImpl Lib;
        ASSERT_EQ(
            Lib.LoadFromString(vpltest::unseen::FieldsSharingOneAppearancePdf(NeedAppearances), u""),
            1);
        ASSERT_EQ(Lib.FormFieldCount(), 4);
        for (int32_t I = 1; I <= 4; ++I) ASSERT_EQ(Lib.SetFormFieldValue(I, Values[I - 1]), 1);
        for (int32_t I = 1; I <= 4; ++I)
            ASSERT_EQ(NeedAppearances && I == 1 ? Lib.FlattenFormField(1)
                                                : Lib.UpdateAndFlattenFormField(1),
                      1);
        EXPECT_EQ(Lib.FormFieldCount(), 0);
        for (int32_t P = 1; P <= 4; ++P) {
            SCOPED_TRACE(P);
            ASSERT_EQ(Lib.SelectPage(P), 1);
            const std::u16string Text = Lib.GetPageText(kTextOptionLines);
            const bool Shown = !(NeedAppearances && P == 1);
            for (int32_t V = 0; V < 4; ++V)
                EXPECT_EQ(Text.find(Values[V]) != std::u16string::npos, Shown && V == P - 1)
                    << std::string(Text.begin(), Text.end());
        }
    }
}

}  // namespace
}  // namespace velmo
