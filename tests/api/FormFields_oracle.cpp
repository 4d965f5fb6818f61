// A form of every field kind made through the public class, read back by
// qpdf (names, types, flags, choices and values, before and after filling),
// rendered by pdftoppm once filled (text in the text boxes, a check box
// darker on than off) and flattened: the values stay on the page, the
// fields are gone and the page looks as it did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/support/MiniJson.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/QpdfJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace formfields_oracle {

using velmo::TVelmoPDF;

// A widget's place on the page, in points from the top left corner; at
// 72 DPI the same numbers are pixels.
struct Box {
    double left, top, width, height;
};

constexpr Box kFirst{40, 40, 200, 24};
constexpr Box kLast{40, 80, 200, 24};
constexpr Box kCode{40, 120, 150, 24};
constexpr Box kNotes{40, 160, 260, 60};
constexpr Box kRadio[3] = {{40, 240, 20, 20}, {80, 240, 20, 20}, {120, 240, 20, 20}};
constexpr Box kAgree{40, 280, 20, 20};
constexpr Box kFruit{40, 320, 150, 60};
constexpr Box kCity{40, 400, 150, 24};
constexpr Box kGo{40, 440, 100, 30};
constexpr Box kSign{40, 490, 200, 50};

int32_t Field(TVelmoPDF& Lib, const std::u16string& Name) {
    const int32_t I = Lib.FindFormFieldByTitle(Name);
    EXPECT_GT(I, 0) << velmo::WideToUTF8(Name);
    return I;
}

void Place(TVelmoPDF& Lib, int32_t Index, const Box& B) {
    EXPECT_EQ(Lib.SetFormFieldBounds(Index, B.left, B.top, B.width, B.height), 1);
}

// Every field kind: a parent "name" with the text fields "first" and
// "last", a comb field, a multi-line field, a radio group of three, a check
// box, a multi-select list and a combo box with export and display names, a
// push button and a signature field.
std::string BuildForm() {
    TVelmoPDF Lib;
    EXPECT_EQ(Lib.SetPageDimensions(612, 792), 1);
    Lib.SetOrigin(1);
    const int32_t Name = Lib.NewFormField(u"name", 7);
    EXPECT_GT(Name, 0);
    Place(Lib, Lib.NewChildFormField(Name, u"first", 1), kFirst);
    Place(Lib, Lib.NewChildFormField(Field(Lib, u"name"), u"last", 1), kLast);

    const int32_t Code = Lib.NewFormField(u"code", 1);
    EXPECT_EQ(Lib.SetFormFieldMaxLen(Code, 5), 1);
    EXPECT_EQ(Lib.SetFormFieldComb(Code, 1), 1);
    Place(Lib, Code, kCode);

    const int32_t Notes = Lib.NewFormField(u"notes", 1);
    EXPECT_EQ(Lib.SetFormFieldTextFlags(Notes, 1, 0, 0, 0, 0), 1);
    Place(Lib, Notes, kNotes);

    const int32_t Color = Lib.NewFormField(u"color", 4);
    const char16_t* States[3] = {u"Red", u"Green", u"Blue"};
    for (int K = 0; K < 3; ++K) {
        const int32_t Kid = Lib.AddFormFieldSub(Color, States[K]);
        EXPECT_NE(Kid, 0);
        Place(Lib, Kid, kRadio[K]);
        // A new kid's states are empty streams until a style is drawn.
        EXPECT_EQ(Lib.SetFormFieldCheckStyle(Kid, 2, 1), 1);
    }

    const int32_t Agree = Lib.NewFormField(u"agree", 3);
    Place(Lib, Agree, kAgree);

    const int32_t Fruit = Lib.NewFormField(u"fruit", 5);
    EXPECT_EQ(Lib.SetFormFieldChoiceType(Fruit, 3), 1);
    Lib.AddFormFieldChoiceSub(Fruit, u"a", u"Apple");
    Lib.AddFormFieldChoiceSub(Fruit, u"b", u"Banana");
    Lib.AddFormFieldChoiceSub(Fruit, u"c", u"Cherry");
    // A new option drops the field's own text style: sized again.
    EXPECT_EQ(Lib.SetFormFieldTextSize(Fruit, 10), 1);
    Place(Lib, Fruit, kFruit);

    const int32_t City = Lib.NewFormField(u"city", 5);
    EXPECT_EQ(Lib.SetFormFieldChoiceType(City, 2), 1);
    Lib.AddFormFieldChoiceSub(City, u"osl", u"Oslo");
    Lib.AddFormFieldChoiceSub(City, u"rom", u"Rome");
    EXPECT_EQ(Lib.SetFormFieldTextSize(City, 10), 1);
    Place(Lib, City, kCity);

    const int32_t Go = Lib.NewFormField(u"go", 2);
    EXPECT_EQ(Lib.SetFormFieldCaption(Go, u"Send"), 1);
    Place(Lib, Go, kGo);

    const int32_t Sign = Lib.NewFormField(u"sign", 6);
    Place(Lib, Sign, kSign);
    return Lib.SaveToString();
}

// One field as qpdf lists it.
struct QField {
    std::string object;  // "N G R"
    std::string type;
    int flags = 0;
    std::vector<std::string> choices;
    bool hasValue = false;
    std::vector<std::string> value;  // one item, or an array's items
};

struct QForm {
    bool ok = false;
    std::string error;
    std::multimap<std::string, QField> fields;  // by full name
};

// A string or name of qpdf's JSON as text; any other string as it is.
bool ScalarText(const vpltest::JsonValue& V, std::string& Out) {
    if (vpltest::QpdfScalarText(V, Out)) return true;
    if (!V.IsString()) return false;
    Out = V.text;
    return true;
}

QForm AskQpdf(const fs::path& File) {
    QForm Q;
    const vpltest::CommandResult R =
        vpltest::RunCommand({"qpdf", "--json", "--json-key=acroform", File.string()}, 60);
    vpltest::JsonValue J;
    const vpltest::JsonValue* A = nullptr;
    if (R.exitCode != 0 || !vpltest::ParseJson(R.out, J) || !(A = J.Get("acroform"))) {
        Q.error = "qpdf: exit " + std::to_string(R.exitCode) + " " + R.err.substr(0, 300);
        return Q;
    }
    Q.ok = true;
    const vpltest::JsonValue* Fields = A->Get("fields");
    if (!Fields || !Fields->IsArray()) return Q;
    for (const vpltest::JsonValue& F : Fields->items) {
        QField Out;
        Out.object = F.Text("object");
        Out.type = F.Text("fieldtype");
        if (const vpltest::JsonValue* N = F.Get("fieldflags")) Out.flags = int(N->number);
        if (const vpltest::JsonValue* C = F.Get("choices"); C && C->IsArray())
            for (const vpltest::JsonValue& Item : C->items) {
                std::string T;
                if (ScalarText(Item, T)) Out.choices.push_back(T);
            }
        if (const vpltest::JsonValue* V = F.Get("value"); V && V->kind != vpltest::JsonValue::Null) {
            Out.hasValue = true;
            if (V->IsArray()) {
                for (const vpltest::JsonValue& Item : V->items) {
                    std::string T;
                    if (ScalarText(Item, T)) Out.value.push_back(T);
                }
            } else {
                std::string T;
                if (ScalarText(*V, T)) Out.value.push_back(T);
            }
        }
        Q.fields.emplace(F.Text("fullname"), std::move(Out));
    }
    return Q;
}

// The options of a field's own /Opt as qpdf reads the object: "export
// display" for a pair, the text for a plain string. qpdf's form listing
// gives only the plain strings, so the pairs are read here.
std::vector<std::string> QpdfOptions(const fs::path& File, const std::string& Object) {
    std::vector<std::string> Out;
    const std::string Num = Object.substr(0, Object.find(' '));
    const vpltest::CommandResult R = vpltest::RunCommand(
        {"qpdf", "--json", "--json-key=qpdf", "--json-object=" + Num, File.string()}, 60);
    vpltest::JsonValue J;
    const vpltest::JsonValue* List = nullptr;
    if (R.exitCode != 0 || !vpltest::ParseJson(R.out, J) || !(List = J.Get("qpdf")) ||
        !List->IsArray() || List->items.size() < 2)
        return {"(qpdf could not show " + Object + ")"};
    const vpltest::JsonValue* Obj = List->items[1].Get("obj:" + Object);
    const vpltest::JsonValue* Value = Obj ? Obj->Get("value") : nullptr;
    const vpltest::JsonValue* Opt = Value ? Value->Get("/Opt") : nullptr;
    if (!Opt || !Opt->IsArray()) return Out;
    for (const vpltest::JsonValue& Item : Opt->items) {
        std::string A, B;
        if (Item.IsArray() && Item.items.size() == 2 && ScalarText(Item.items[0], A) &&
            ScalarText(Item.items[1], B))
            Out.push_back(A + " " + B);
        else if (ScalarText(Item, A))
            Out.push_back(A);
        else
            Out.push_back("(no text)");
    }
    return Out;
}

// The field type name qpdf shows for our type number.
std::string TypeName(int32_t Type) {
    switch (Type) {
        case 1: return "/Tx";
        case 2: case 3: case 4: return "/Btn";
        case 5: return "/Ch";
        case 6: return "/Sig";
        default: return "?" + std::to_string(Type);
    }
}

std::vector<std::string> Lines(const std::string& S) {
    std::vector<std::string> Out;
    size_t Start = 0;
    while (Start <= S.size()) {
        size_t End = S.find_first_of("\r\n", Start);
        if (End == std::string::npos) End = S.size();
        if (End > Start) Out.push_back(S.substr(Start, End - Start));
        Start = End + 1;
    }
    return Out;
}

std::string Join(const std::vector<std::string>& V) {
    std::string Out;
    for (const std::string& S : V) Out += (Out.empty() ? "" : "|") + S;
    return Out;
}

// Every field qpdf lists agrees with what the class reads of the same
// file: the full name exists, and type, flags, choices and value match.
// The lines of the disagreements.
std::string CompareWithQpdf(const fs::path& File, const std::vector<std::string>& Expected,
                            const std::vector<std::string>& ExpectedSingle = {}) {
    std::string Out;
    const QForm Q = AskQpdf(File);
    if (!Q.ok) return Q.error + "\n";
    TVelmoPDF Lib;
    if (Lib.LoadFromFile(vpltest::Wide(File), u"") != 1) return "our load failed\n";
    for (const std::string& Name : Expected)
        if (!Q.fields.count(Name)) Out += Name + ": qpdf lists no such field\n";
    for (const std::string& Name : ExpectedSingle)
        if (Q.fields.count(Name) != 1) Out += Name + ": qpdf lists it not once\n";
    for (const auto& [Name, F] : Q.fields) {
        const int32_t I = Lib.FindFormFieldByTitle(velmo::UTF8ToWide(Name));
        if (I <= 0) {
            Out += Name + ": not in our list\n";
            continue;
        }
        if (TypeName(Lib.GetFormFieldType(I)) != F.type)
            Out += Name + ": type " + TypeName(Lib.GetFormFieldType(I)) + " vs " + F.type + "\n";
        if (Lib.GetFormFieldFlags(I) != F.flags)
            Out += Name + ": flags " + std::to_string(Lib.GetFormFieldFlags(I)) + " vs " +
                   std::to_string(F.flags) + "\n";
        if (F.type == "/Ch") {
            // qpdf's listing has the plain-text options; the export and
            // display pairs come from the object.
            std::vector<std::string> Ours, Plain;
            for (int32_t S = 1; S <= Lib.GetFormFieldSubCount(I); ++S) {
                const std::string Sub = velmo::WideToUTF8(Lib.GetFormFieldSubName(I, S));
                const std::string Shown = velmo::WideToUTF8(Lib.GetFormFieldSubDisplayName(I, S));
                Ours.push_back(Sub == Shown ? Sub : Sub + " " + Shown);
                if (Sub == Shown) Plain.push_back(Sub);
            }
            const std::vector<std::string> Theirs = QpdfOptions(File, F.object);
            if (Ours != Theirs)
                Out += Name + ": options " + Join(Ours) + " vs " + Join(Theirs) + "\n";
            if (Plain != F.choices)
                Out += Name + ": choices " + Join(Plain) + " vs " + Join(F.choices) + "\n";
            if (Theirs.empty()) Out += Name + ": qpdf reads no options\n";
        }
        const std::vector<std::string> Ours = Lines(velmo::WideToUTF8(Lib.GetFormFieldValue(I)));
        // A multi-line text value is one item whose lines qpdf keeps.
        const std::vector<std::string> Theirs =
            F.value.size() == 1 ? Lines(F.value[0]) : F.value;
        if (Ours != Theirs)
            Out += Name + ": value " + Join(Ours) + " vs " + Join(Theirs) + "\n";
    }
    return Out;
}

bool QpdfCheckClean(const fs::path& File, std::string& Report) {
    const vpltest::CommandResult R = vpltest::RunCommand({"qpdf", "--check", File.string()}, 60);
    Report = R.out + R.err;
    return R.exitCode == 0 && Report.find("WARNING") == std::string::npos &&
           Report.find("No syntax or stream encoding errors found") != std::string::npos;
}

bool Pdftoppm(const fs::path& File, vpltest::TRgbRaster& Out, std::string& Error) {
    const fs::path Prefix = File.parent_path() / (File.stem().string() + "-render");
    const vpltest::CommandResult R = vpltest::RunCommand(
        {"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", File.string(),
         Prefix.string()},
        120);
    if (R.exitCode != 0) {
        Error = "pdftoppm failed: " + R.err.substr(0, 300);
        return false;
    }
    return vpltest::ReadPngRaster(Prefix.string() + ".png", Out, &Error);
}

// Pixels darker than mid grey inside the box, a few pixels in from its
// edges so that a border does not count.
int DarkPixels(const vpltest::TRgbRaster& R, const Box& B, int Inset = 3) {
    int Count = 0;
    for (int Y = int(B.top) + Inset; Y < int(B.top + B.height) - Inset && Y < R.height; ++Y)
        for (int X = int(B.left) + Inset; X < int(B.left + B.width) - Inset && X < R.width; ++X) {
            const uint8_t* P = R.Pixel(X, Y);
            if (P[0] * 299 + P[1] * 587 + P[2] * 114 < 128 * 1000) ++Count;
        }
    return Count;
}

std::string WithoutSpaces(const std::string& S) {
    std::string Out;
    for (char C : S)
        if (!std::isspace(static_cast<unsigned char>(C))) Out += C;
    return Out;
}

}  // namespace formfields_oracle

TEST(oracle, form_fields) {
    using namespace formfields_oracle;
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("pdftotext");
    const vpltest::TempDir Temp;
    const fs::path Made = Temp / "made.pdf", Filled = Temp / "filled.pdf",
                   Off = Temp / "off.pdf", Flat = Temp / "flat.pdf";
    const std::vector<std::string> Names = {"name.first", "name.last", "code",  "notes",
                                            "color",      "agree",     "fruit", "city",
                                            "go",         "sign"};
    // The radio group is one field of three widgets; the others one each.
    const std::vector<std::string> Single = {"name.first", "name.last", "code", "notes",
                                             "agree",      "fruit",     "city", "go",
                                             "sign"};
    std::string Report;

    // As made: the same fields, empty, and a clean file.
    {
        const std::string Data = BuildForm();
        ASSERT_FALSE(Data.empty());
        vpltest::WriteFile(Made, Data);
    }
    EXPECT_EQ(CompareWithQpdf(Made, Names, Single), "");
    EXPECT_TRUE(QpdfCheckClean(Made, Report)) << Report;
    EXPECT_EQ(AskQpdf(Made).fields.count("color"), 3u);

    // Filled through the class; appearances are built, not left to viewers.
    const std::map<std::u16string, std::u16string> Values = {
        {u"name.first", u"Ada"},   {u"name.last", u"Lovelace"},
        {u"code", u"12345"},       {u"notes", u"Alpha beta\rGamma delta"},
        {u"color", u"Green"},      {u"fruit", u"a\rc"},
        {u"city", u"rom"},
    };
    std::u16string AgreeOn;
    {
        TVelmoPDF Lib;
        ASSERT_EQ(Lib.LoadFromFile(vpltest::Wide(Made), u""), 1);
        ASSERT_EQ(Lib.SetNeedAppearances(0), 1);
        for (const auto& [Name, Value] : Values)
            EXPECT_EQ(Lib.SetFormFieldValue(Field(Lib, Name), Value), 1) << velmo::WideToUTF8(Name);
        const int32_t Agree = Field(Lib, u"agree");
        ASSERT_GE(Lib.GetFormFieldSubCount(Agree), 1);
        // The check box's on state is the name of its appearance that is not Off.
        for (int32_t S = 1; S <= Lib.GetFormFieldSubCount(Agree); ++S)
            if (Lib.GetFormFieldSubName(Agree, S) != u"Off") AgreeOn = Lib.GetFormFieldSubName(Agree, S);
        ASSERT_FALSE(AgreeOn.empty());
        EXPECT_EQ(Lib.SetFormFieldValue(Agree, AgreeOn), 1);
        ASSERT_EQ(Lib.SaveToFile(vpltest::Wide(Filled)), 1);
        EXPECT_EQ(Lib.SetFormFieldValue(Agree, u"Off"), 1);
        ASSERT_EQ(Lib.SaveToFile(vpltest::Wide(Off)), 1);
    }
    EXPECT_EQ(CompareWithQpdf(Filled, Names, Single), "");
    EXPECT_TRUE(QpdfCheckClean(Filled, Report)) << Report;
    {
        // What qpdf reads is what was set: strings as text, the radio
        // group's and check box's names without the slash, the list's
        // array item by item.
        const QForm Q = AskQpdf(Filled);
        auto ValueOf = [&](const std::string& N) {
            auto It = Q.fields.find(N);
            return It == Q.fields.end() ? std::string("(none)") : Join(It->second.value);
        };
        EXPECT_EQ(ValueOf("name.first"), "Ada");
        EXPECT_EQ(ValueOf("name.last"), "Lovelace");
        EXPECT_EQ(ValueOf("code"), "12345");
        EXPECT_EQ(Join(Lines(ValueOf("notes"))), "Alpha beta|Gamma delta");
        EXPECT_EQ(ValueOf("color"), "Green");
        EXPECT_EQ(ValueOf("agree"), velmo::WideToUTF8(AgreeOn));
        EXPECT_EQ(ValueOf("fruit"), "a|c");
        EXPECT_EQ(ValueOf("city"), "rom");
        const std::string Json =
            vpltest::RunCommand({"qpdf", "--json", "--json-key=acroform", Filled.string()}, 60).out;
        EXPECT_NE(Json.find("\"needappearances\": false"), std::string::npos);
    }

    // pdftoppm draws our appearances: text in every filled text box, the
    // check box darker on than off.
    vpltest::TRgbRaster FilledPage, OffPage, FlatPage;
    std::string Error;
    ASSERT_TRUE(Pdftoppm(Filled, FilledPage, Error)) << Error;
    ASSERT_TRUE(Pdftoppm(Off, OffPage, Error)) << Error;
    const std::vector<std::pair<const char*, Box>> TextBoxes = {
        {"name.first", kFirst}, {"name.last", kLast}, {"code", kCode}, {"notes", kNotes}};
    for (const auto& [Name, B] : TextBoxes)
        EXPECT_GE(DarkPixels(FilledPage, B), 10) << Name;
    const int On = DarkPixels(FilledPage, kAgree), Plain = DarkPixels(OffPage, kAgree);
    EXPECT_GE(On, Plain + 20) << "on " << On << " off " << Plain;
    // The radio group shows its chosen state only.
    const int Green = DarkPixels(FilledPage, kRadio[1], 1);
    EXPECT_GE(Green, DarkPixels(FilledPage, kRadio[0], 1) + 20) << Green;
    EXPECT_GE(Green, DarkPixels(FilledPage, kRadio[2], 1) + 20) << Green;

    // Flattened field by field: the values are page text, qpdf lists no
    // field, and the page looks as before.
    {
        TVelmoPDF Lib;
        ASSERT_EQ(Lib.LoadFromFile(vpltest::Wide(Filled), u""), 1);
        // Last first, so that the indexes still to do stay put. The parent
        // "name" is no field to flatten: it stays, without its kids.
        for (int32_t I = Lib.FormFieldCount(); I >= 1; --I)
            EXPECT_EQ(Lib.UpdateAndFlattenFormField(I), Lib.GetFormFieldType(I) == 7 ? 0 : 1)
                << velmo::WideToUTF8(Lib.GetFormFieldTitle(I));
        ASSERT_EQ(Lib.FormFieldCount(), 1);
        EXPECT_EQ(Lib.GetFormFieldTitle(1), u"name");
        EXPECT_EQ(Lib.GetFormFieldKidCount(1), 0);
        ASSERT_EQ(Lib.SaveToFile(vpltest::Wide(Flat)), 1);
    }
    EXPECT_TRUE(QpdfCheckClean(Flat, Report)) << Report;
    EXPECT_TRUE(AskQpdf(Flat).fields.empty());
    const vpltest::CommandResult Text =
        vpltest::RunCommand({"pdftotext", "-layout", Flat.string(), "-"}, 60);
    ASSERT_EQ(Text.exitCode, 0) << Text.err;
    const std::string PageText = WithoutSpaces(Text.out);
    for (const char* Value : {"Ada", "Lovelace", "12345", "Alphabeta", "Gammadelta"})
        EXPECT_NE(PageText.find(Value), std::string::npos) << Value << " in\n" << Text.out;
    ASSERT_TRUE(Pdftoppm(Flat, FlatPage, Error)) << Error;
    const vpltest::TRenderComparison C = vpltest::CompareRenders(FilledPage, FlatPage);
    EXPECT_TRUE(C.similar) << vpltest::DescribeComparison(C);
}
