// Every corpus file in which qpdf finds an interactive form: each field
// object qpdf lists is in our field list with the same full name, kind and
// value. Then every text field is filled with "Test 42" (appearances built
// by us, /NeedAppearances false) and the file saved: qpdf reads the new
// values back, and its check finds no problem it does not find in the
// source.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Structure.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "document/FormBase.h"
#include "platform/files/WideFile.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/MiniJson.h"
#include "tests/support/QpdfJson.h"
#include "tests/support/SavedFileKey.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace fs = std::filesystem;

namespace formfields_corpus {

using velmo::TPDFFieldType;

// Files where our reading differs from qpdf's, with the line as the test
// words it and why ours is right.
const vpltest::KnownCorpusDifferences kKnown = {
    {"qpdf/form-bad-fields-array.pdf",
     {"", "/Fields is no array: the form is left without fields, as it leaves an entry of "
          "another kind alone; qpdf gathers the widgets from the pages instead"}},
    {"qpdf/rotated-shared-annotations-2.pdf",
     {"", "widgets that /Fields does not reach: our list is the field tree below /Fields, "
          "qpdf adds widgets it finds on the pages"}},
};

// One field object as qpdf lists it. Values are text: a string's text, a
// name without its slash, the items of an array joined by CR; "null" and
// "other" say what else qpdf gave.
struct QField {
    int obj = 0, gen = 0;
    int parentObj = 0, parentGen = 0;
    std::string fullName, partialName;
    std::string type;  // "/Tx", "/Btn", "/Ch", "/Sig" or empty
    bool checkBox = false, radio = false;
    enum class Value { Text, Null, Other } valueKind = Value::Null;
    std::string value;
};

struct FormView {
    int exitCode = -1;  // qpdf's: 0 clean, 3 warnings
    std::vector<QField> fields;
    fs::path out;  // where the filled file goes
};

// "N G R": the numbers; false for anything else.
bool ParseRef(const std::string& S, int& Num, int& Gen) {
    std::istringstream In(S);
    std::string R;
    return bool(In >> Num >> Gen >> R) && R == "R" && In.peek() == EOF;
}

// A value of qpdf's JSON (version 2) as text; false when it is no string,
// name or array of them.
bool ValueText(const vpltest::JsonValue& V, std::string& Out) {
    if (V.IsArray()) {
        Out.clear();
        bool First = true;
        for (const vpltest::JsonValue& Item : V.items) {
            std::string T;
            if (!ValueText(Item, T) || Item.IsArray()) return false;
            if (!First) Out += '\r';
            Out += T;
            First = false;
        }
        return true;
    }
    // Bytes qpdf does not read as text compare only when they are plain
    // ASCII.
    bool Binary = false;
    if (!vpltest::QpdfScalarText(V, Out, &Binary)) return false;
    return !Binary ||
           std::none_of(Out.begin(), Out.end(), [](char C) { return uint8_t(C) >= 0x80; });
}

// qpdf's field list in R, its answer to QpdfAcroformJsonCommand; none when
// qpdf finds no form.
std::optional<FormView> FieldList(const vpltest::CommandResult& R) {
    if (R.exitCode != 0 && R.exitCode != 3) return std::nullopt;
    vpltest::JsonValue J;
    const vpltest::JsonValue* A = nullptr;
    if (!vpltest::ParseJson(R.out, J) || !(A = J.Get("acroform"))) return std::nullopt;
    const vpltest::JsonValue* Has = A->Get("hasacroform");
    if (!Has || Has->number == 0) return std::nullopt;
    FormView View;
    View.exitCode = R.exitCode;
    if (const vpltest::JsonValue* Fields = A->Get("fields"); Fields && Fields->IsArray())
        for (const vpltest::JsonValue& F : Fields->items) {
            QField Q;
            if (!ParseRef(F.Text("object"), Q.obj, Q.gen)) continue;
            ParseRef(F.Text("parent"), Q.parentObj, Q.parentGen);
            Q.fullName = F.Text("fullname");
            Q.partialName = F.Text("partialname");
            Q.type = F.Text("fieldtype");
            if (const vpltest::JsonValue* B = F.Get("ischeckbox")) Q.checkBox = B->number != 0;
            if (const vpltest::JsonValue* B = F.Get("isradiobutton")) Q.radio = B->number != 0;
            const vpltest::JsonValue* V = F.Get("value");
            if (!V || V->kind == vpltest::JsonValue::Null)
                Q.valueKind = QField::Value::Null;
            else if (ValueText(*V, Q.value))
                Q.valueKind = QField::Value::Text;
            else
                Q.valueKind = QField::Value::Other;
            View.fields.push_back(std::move(Q));
        }
    return View;
}

// qpdf's field list of a corpus file.
std::optional<FormView> AskQpdf(const fs::path& File) {
    return FieldList(vpltest::RunCorpusPeer(vpltest::QpdfAcroformJsonCommand(File), File));
}

std::string Hex(const std::string& S) {
    static const char* D = "0123456789abcdef";
    std::string Out = S.empty() ? "-" : "";
    for (unsigned char C : S) {
        Out += D[C >> 4];
        Out += D[C & 15];
    }
    return Out;
}

std::string Unhex(const std::string& S) {
    return S == "-" ? std::string() : vpltest::QpdfHexBytes(S);
}

const char* TypeName(TPDFFieldType T) {
    switch (T) {
        case TPDFFieldType::ftText: return "text";
        case TPDFFieldType::ftPushButton: return "push";
        case TPDFFieldType::ftCheckbox: return "check";
        case TPDFFieldType::ftRadioButton: return "radio";
        case TPDFFieldType::ftChoice: return "choice";
        case TPDFFieldType::ftSignature: return "sig";
        case TPDFFieldType::ftParent: return "parent";
        default: return "unknown";
    }
}

// The kind qpdf's field type stands for, as TypeName words it.
std::string QpdfKind(const QField& Q) {
    if (Q.type == "/Tx") return "text";
    if (Q.type == "/Ch") return "choice";
    if (Q.type == "/Sig") return "sig";
    if (Q.type == "/Btn") return Q.radio ? "radio" : Q.checkBox ? "check" : "push";
    return "unknown";
}

// Our side, in a child. Lines: "load" when the file does not load, "count
// N" of our field list, then for each qpdf field i "f i how title value
// kind" (how: 0 not in our list, 1 found, 2 its parent found: the widget of
// a button, which is no field of ours; title and value as hex of their
// UTF-8), "set N" text fields filled, "saved 0|1", and for the saved file
// "back i value" for each filled field qpdf does not read as filled,
// "needapp" when qpdf says appearances are needed and "qpdf problem" for
// each problem of qpdf's check that the source does not have.
int OurSide(const fs::path& File, const FormView& View, std::string& Report) {
    velmo::TPDFDocument Doc{*vpltest::EngineServices()};
    if (Doc.LoadFromFile(velmo::FileSystemNameToWide(File.string()), u"") != velmo::lrOkay) {
        Report = "load\n";
        return 0;
    }
    if (!Doc.HasFormData() || !Doc.AcroForm()) {
        Report = "count 0\n";
        for (size_t I = 0; I < View.fields.size(); ++I)
            Report += "f " + std::to_string(I) + " 0 - - unknown\n";
        return 0;
    }
    velmo::TPDFFormBase* Form = Doc.AcroForm();
    Report += "count " + std::to_string(Form->GetCount()) + "\n";
    std::set<int> Filled;  // object numbers of the qpdf fields we fill
    std::set<velmo::TPDFFieldBase*> ToFill;
    for (size_t I = 0; I < View.fields.size(); ++I) {
        const QField& Q = View.fields[I];
        int How = 1;
        velmo::TPDFFieldBase* F = Form->FindFormField(Doc.Structure()->NewIndirectRef(Q.obj, Q.gen));
        if (!F && Q.parentObj > 0 && Q.type == "/Btn") {
            F = Form->FindFormField(Doc.Structure()->NewIndirectRef(Q.parentObj, Q.parentGen));
            How = 2;
        }
        if (!F) {
            Report += "f " + std::to_string(I) + " 0 - - unknown\n";
            continue;
        }
        const TPDFFieldType T = F->GetFieldType();
        Report += "f " + std::to_string(I) + " " + std::to_string(How) + " " +
                  Hex(velmo::WideToUTF8(F->GetTitle())) + " " +
                  Hex(velmo::WideToUTF8(F->GetValue())) + " " + TypeName(T) + "\n";
        if (Q.type == "/Tx" && How == 1) {
            Filled.insert(Q.obj);
            ToFill.insert(F);
        }
    }
    // Every text field of our list, the ones qpdf does not list too, and
    // the text fields qpdf lists whose widgets are their kids.
    for (int32_t I = 0; I < Form->GetCount(); ++I) {
        velmo::TPDFFieldBase* F = Form->GetField(I);
        if (F && F->GetFieldType() == TPDFFieldType::ftText) ToFill.insert(F);
    }
    Form->NeedAppearances(false);
    int Set = 0;
    for (int32_t I = 0; I < Form->GetCount(); ++I) {
        velmo::TPDFFieldBase* F = Form->GetField(I);
        if (ToFill.count(F)) {
            F->SetValue(u"Test 42");
            ++Set;
        }
    }
    Form->NeedAppearances(false);
    Report += "set " + std::to_string(Set) + "\n";
    if (Set == 0) return 0;
    const bool Saved = Doc.SaveToFile(velmo::FileSystemNameToWide(View.out.string()));
    Report += std::string("saved ") + (Saved ? "1" : "0") + "\n";
    if (!Saved) return 0;

    // qpdf's answers on the saved file are kept by its bytes but for its
    // file identifier, which no answer asked for here shows: a save that
    // comes out as before is not read again.
    const std::string Key =
        vpltest::SavedFileKey(View.out, {}, vpltest::FileIdStrings(vpltest::ReadFile(View.out)));
    const vpltest::TPeerCommand FormJson = vpltest::QpdfAcroformJsonCommand(View.out);
    const vpltest::CommandResult FormAnswer =
        vpltest::CachedToolRun(FormJson.argv, FormJson.timeoutSeconds, {View.out}, 0, {Key});
    const std::optional<FormView> Back = FieldList(FormAnswer);
    if (!Back) {
        Report += "qpdf finds no form in the saved file\n";
    } else {
        std::map<int, const QField*> ByObj;
        for (const QField& Q : Back->fields) ByObj[Q.obj] = &Q;
        for (int Obj : Filled) {
            const auto It = ByObj.find(Obj);
            if (It == ByObj.end())
                Report += "back " + std::to_string(Obj) + " " + Hex("(not listed)") + "\n";
            else if (It->second->valueKind != QField::Value::Text ||
                     It->second->value != "Test 42")
                Report += "back " + std::to_string(Obj) + " " +
                          Hex(It->second->valueKind == QField::Value::Text ? It->second->value
                                                                           : "(no text)") +
                          "\n";
        }
        if (FormAnswer.out.find("\"needappearances\": true") != std::string::npos)
            Report += "needapp\n";
    }
    const vpltest::CommandResult Src =
        vpltest::RunCorpusPeer(vpltest::QpdfCheckCommand(File), File);
    const std::set<std::string> SourceProblems = vpltest::CheckProblems(Src, File);
    const vpltest::CommandResult Checked =
        vpltest::CachedToolRun({"qpdf", "--check", View.out.string()}, 30, {View.out}, 0, {Key});
    for (const std::string& Problem : vpltest::CheckProblems(Checked, View.out))
        if (!SourceProblems.count(Problem)) Report += "qpdf " + vpltest::OneLine(Problem, 300) + "\n";
    std::error_code Ec;
    fs::remove(View.out, Ec);
    return 0;
}

}  // namespace formfields_corpus

TEST(corpus, form_fields) {
    using namespace formfields_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir Dir;
    const std::vector<fs::path> Sources = vpltest::CorpusPdfs();
    ASSERT_FALSE(Sources.empty());

    // qpdf's field lists, asked for on several threads (each is cached).
    std::vector<std::optional<FormView>> Asked(Sources.size());
    vpltest::ParallelFor(Sources.size(), [&](size_t I) { Asked[I] = AskQpdf(Sources[I]); });
    vpltest::CorpusSteps<FormView> Steps;
    Steps.files = Sources;
    size_t Asks = 0;
    Steps.peer = [&](const fs::path&, std::string&) -> std::optional<FormView> {
        const size_t I = Asks++;
        if (Asked[I]) Asked[I]->out = Dir / (std::to_string(I) + ".pdf");
        return Asked[I];
    };
    Steps.ours = [](const fs::path& File, const FormView& View, std::string& Report) {
        return OurSide(File, View, Report);
    };
    Steps.known = kKnown;
    Steps.timeoutSeconds = 60;
    Steps.workers = vpltest::CorpusWorkers();

    int Files = 0, OurFields = 0, QpdfFields = 0, Agreed = 0, Disagreed = 0, FilesFilled = 0, FieldsFilled = 0;
    Steps.compare = [&](const fs::path&, const FormView& View, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        const std::string& Rel = Check.Rel();
        Check.peerWarned = View.exitCode != 0;
        Check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / Check.Rel(),
                                                 {vpltest::CorpusPeer::Mutool, vpltest::CorpusPeer::Pdfinfo});
        ++Files;
        std::istringstream In(Report);
        std::string Line;
        int Count = -1, Set = 0;
        bool Saved = false, BackWrong = false;
        while (std::getline(In, Line)) {
            std::istringstream L(Line);
            std::string Key;
            L >> Key;
            if (Key == "load") {
                Check.List(Rel + ": not loaded", "the load corpus test covers loading");
                return;
            }
            if (Key == "count") L >> Count;
            if (Key == "set") L >> Set;
            if (Key == "saved") {
                int S = 0;
                L >> S;
                Saved = S == 1;
                if (!Saved) Check.Differ(Rel + ": the filled file was not saved");
            }
            if (Key == "f") {
                size_t I = 0;
                int How = 0;
                std::string Title, Value, Kind;
                L >> I >> How >> Title >> Value >> Kind;
                if (I >= View.fields.size()) continue;
                const QField& Q = View.fields[I];
                ++QpdfFields;
                const std::string Where = Rel + ": field " + std::to_string(Q.obj) + " " +
                                          std::to_string(Q.gen) + " R \"" + Q.fullName + "\"";
                if (How == 0) {
                    Check.Differ(Where + " is not in our list");
                    ++Disagreed;
                    continue;
                }
                Title = Unhex(Title);
                Value = Unhex(Value);
                bool Same = true;
                // A field without a name of its own: its full name ends
                // with the period that joins it to its parent's.
                // The widget of a button is no field of ours: its button's
                // name stands for it, without the widget's own name.
                const bool TitleSame =
                    Title == Q.fullName ||
                    (How == 1 && Q.partialName.empty() && Q.parentObj > 0 &&
                     Title == Q.fullName + ".") ||
                    (How == 2 && !Q.partialName.empty() &&
                     Title + "." + Q.partialName == Q.fullName);
                if (!TitleSame) {
                    Check.Differ(Where + ": our full name is \"" + Title + "\"");
                    Same = false;
                }
                const std::string QKind = QpdfKind(Q);
                // qpdf sorts a button by its own flags; the kind of a field
                // without a type of its own is not compared.
                const bool Buttons = Q.type == "/Btn" &&
                                     (Kind == "push" || Kind == "check" || Kind == "radio");
                // A text field whose widgets are its kids groups them.
                const bool TextParent = QKind == "text" && Kind == "parent";
                if (QKind != "unknown" && Kind != QKind && !Buttons && !TextParent) {
                    Check.Differ(Where + ": our kind is " + Kind + ", qpdf's " + QKind);
                    Same = false;
                }
                bool ValueSame = true;
                switch (Q.valueKind) {
                    case QField::Value::Text:
                        ValueSame = Value == Q.value;
                        break;
                    case QField::Value::Null:
                        // A button without a value is off.
                        ValueSame = Value.empty() || (Q.type == "/Btn" && Value == "Off");
                        break;
                    case QField::Value::Other:
                        // A signature's value dictionary, a stream: present
                        // on both sides.
                        ValueSame = Kind == "sig" ? !Value.empty() : true;
                        break;
                }
                if (!ValueSame) {
                    Check.Differ(Where + ": our value is \"" + vpltest::OneLine(Value, 80) +
                                 "\", qpdf's \"" +
                                 vpltest::OneLine(Q.valueKind == QField::Value::Text ? Q.value
                                                  : Q.valueKind == QField::Value::Null
                                                      ? "(none)"
                                                      : "(other)",
                                                  80) +
                                 "\"");
                    Same = false;
                }
                ++(Same ? Agreed : Disagreed);
            }
            if (Key == "back") {
                int Obj = 0;
                std::string Value;
                L >> Obj >> Value;
                Check.Differ(Rel + ": after the save qpdf reads field " + std::to_string(Obj) +
                             " as \"" + Unhex(Value) + "\", not \"Test 42\"");
                BackWrong = true;
            }
            if (Key == "needapp") Check.Differ(Rel + ": after the save qpdf says appearances are needed");
            if (Key == "qpdf") Check.Differ(Rel + ": after the save qpdf reports" + Line.substr(4));
            if (Line.rfind("qpdf finds", 0) == 0) Check.Differ(Rel + ": " + Line);
        }
        if (Set > 0 && Saved && !BackWrong) {
            ++FilesFilled;
            FieldsFilled += Set;
        }
        if (Count > 0) OurFields += Count;
    };
    const vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);
    std::printf(
        "form fields: %zu files, %d with a form, %d fields in our lists, %d fields listed by "
        "qpdf, %d agree, %d disagree; %d text fields filled in %d files and read back by qpdf\n%s",
        Sources.size(), Files, OurFields, QpdfFields, Agreed, Disagreed, FieldsFilled, FilesFilled,
        Results.Listing().c_str());
    vpltest::CorpusChecked(size_t(Files));
    EXPECT_GT(Agreed, 0);
    Results.ExpectNoFailures();
}
