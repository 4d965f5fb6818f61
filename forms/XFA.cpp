// XFA form data: the packets of /XFA, their DOM documents, and the field
// operations on the data and template packets.
#include "forms/XFA.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "forms/Form.h"

namespace velmo {

namespace {

using TNamespaces = std::vector<std::pair<std::string, std::string>>;

// The template versions tried, in order (2.0 is not one of them).
constexpr std::string_view kTemplateVersions[] = {"2.1", "2.2", "2.3", "2.4", "2.5", "2.6", "2.7",
                                                  "2.8", "2.9", "3.0", "3.1", "3.2", "3.3", "3.4",
                                                  "3.5", "3.6", "3.7", "3.8", "3.9", "4.0"};

// The user-interface elements a template field may hold, in the order they
// are looked for.
constexpr std::string_view kFieldUIs[] = {"checkButton", "choiceList",   "dateTimeEdit",
                                          "numericEdit", "passwordEdit", "textEdit"};

std::vector<std::string_view> Split(std::string_view S, char Sep) {
    std::vector<std::string_view> Parts;
    size_t Start = 0;
    while (true) {
        const size_t At = S.find(Sep, Start);
        if (At == std::string_view::npos) {
            Parts.push_back(S.substr(Start));
            break;
        }
        Parts.push_back(S.substr(Start, At - Start));
        Start = At + 1;
    }
    return Parts;
}

// Characters of an element name as a query step may hold them: letters,
// digits, "_", "-", UTF-8 sequences, and in the data the prefix colon,
// the "*" of any element and the "/" of a path of several steps. Anything
// else (quotes, brackets, operators, blanks) would change the query.
bool IsStepText(std::string_view S, bool PathChars) {
    if (S.empty()) return false;
    for (unsigned char C : S) {
        if (C >= 0x80 || (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') ||
            (C >= 'a' && C <= 'z') || C == '_' || C == '-')
            continue;
        if (PathChars && (C == ':' || C == '*' || C == '/')) continue;
        return false;
    }
    return true;
}

// Text that may stand in an XML document: valid UTF-8 (invalid sequences
// become U+FFFD) without the control characters XML 1.0 does not allow, so
// that a value written never makes the packet unreadable.
std::string XMLText(std::string_view S) {
    std::string Out = IsValidUTF8(S) ? std::string(S) : WideToUTF8(UTF8ToWide(S));
    std::erase_if(Out, [](char C) {
        const auto U = static_cast<unsigned char>(C);
        return U < 0x20 && U != '\t' && U != '\n' && U != '\r';
    });
    return Out;
}

std::string XMLText(std::u16string_view W) { return XMLText(WideToUTF8(W)); }

// A colour component as 0 … 255 of the nearest integer, ties to even.
std::string ColorByte(double V) {
    double Scaled = V * 255.0;
    if (!std::isfinite(Scaled)) Scaled = 0;
    Scaled = std::clamp(Scaled, -1e9, 1e9);
    const int Old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double R = std::nearbyint(Scaled);
    std::fesetround(Old);
    return std::to_string(static_cast<int64_t>(R));
}

}  // namespace

// ---------------------------------------------------------------------------
// TPDFXFA

TPDFXFA::TPDFXFA() = default;
TPDFXFA::~TPDFXFA() = default;

void TPDFXFA::SetFullXML(std::string Value) {
    FFullXML = std::move(Value);
    FFullXMLChanged = false;
}

void TPDFXFA::SetDatasetsXML(std::string Value) {
    FDatasetsXML = std::move(Value);
    FDatasetsXMLChanged = false;
}

void TPDFXFA::SetTemplateXML(std::string Value) {
    FTemplateXML = std::move(Value);
    FTemplateXMLChanged = false;
}

void TPDFXFA::UseDataNamespaces(TXMLDocument& Doc) {
    Doc.setSelectionNamespaces(
        TNamespaces{{"xdp", std::string(kXDPNamespace)}, {"xfa", std::string(kDataNamespace)}});
}

void TPDFXFA::UseTemplateNamespaces(TXMLDocument& Doc) {
    Doc.setSelectionNamespaces(
        TNamespaces{{"xdp", std::string(kXDPNamespace)},
                    {"xfa", std::string(kTemplateNamespace) + FTNSVersion + "/"}});
}

TXMLNode TPDFXFA::SelectNode(TXMLDocument* Doc, const std::string& Path, TXMLNode Context) {
    if (!Doc || Path.empty()) return {};
    return Doc->selectSingleNode(Path, Context);
}

bool TPDFXFA::GetValidXML() {
    if (!FDataDoc) FDataDoc = std::make_unique<TXMLDocument>(TXMLLayout::Compact);
    if (!FDataDoc->Valid()) return false;
    DXML = FDataDoc.get();
    const bool A = DXML->loadXML(SingleStream() ? FFullXML : FDatasetsXML);
    if (A) UseDataNamespaces(*DXML);
    const bool B = SelectNode(DXML, "/xdp:xdp/xfa:datasets") || SelectNode(DXML, "xfa:datasets");
    bool C;
    if (SingleStream()) {
        FTemplateDoc.reset();
        TXML = DXML;
        C = A && B;
    } else {
        FTemplateDoc = std::make_unique<TXMLDocument>(TXMLLayout::Compact);
        TXML = FTemplateDoc.get();
        C = TXML->Valid() && TXML->loadXML(FTemplateXML);
    }
    FTemplateVersion.clear();
    if (!C) return false;
    for (std::string_view Version : kTemplateVersions) {
        FTNSVersion = std::string(Version);
        UseTemplateNamespaces(*TXML);
        if (SelectNode(TXML, "/xdp:xdp/xfa:template") || SelectNode(TXML, "xfa:template")) {
            FTemplateVersion = FTNSVersion;
            return true;
        }
    }
    return false;
}

std::string TPDFXFA::XPathIndex(std::string_view S) {
    const size_t Close = S.find(']');
    if (S.empty() || S[0] != '[' || Close == std::string_view::npos) return {};
    std::string_view Text = S.substr(1, Close - 1);
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
    if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
    int32_t N = 0;
    const auto [End, Err] = std::from_chars(Text.data(), Text.data() + Text.size(), N);
    if (Err != std::errc() || End != Text.data() + Text.size()) N = 0;
    return std::string(1, '[').append(std::to_string(int64_t(N) + 1)).append(1, ']');
}

std::string TPDFXFA::XPathLiteral(std::string_view Text) {
    if (Text.find('\'') == std::string_view::npos)
        return std::string(1, '\'').append(Text).append(1, '\'');
    if (Text.find('"') == std::string_view::npos)
        return std::string(1, '"').append(Text).append(1, '"');
    // Both quotes: the pieces between apostrophes joined with quoted ones.
    std::string Out = "concat(";
    bool First = true;
    for (std::string_view Piece : Split(Text, '\'')) {
        if (!First) Out += ", \"'\", ";
        Out.append(1, '\'').append(Piece).append(1, '\'');
        First = false;
    }
    return Out + ")";
}

std::string TPDFXFA::DatasetsFieldPath(std::string_view XFAFieldName) {
    if (SingleStream() && DXML) UseDataNamespaces(*DXML);
    std::vector<std::string_view> Parts = Split(XFAFieldName, '.');
    if (!Parts.empty() && Parts.back().empty()) Parts.pop_back();
    std::string Path = SingleStream() ? "/xdp:xdp/xfa:datasets/xfa:data" : "/xfa:datasets/xfa:data";
    for (std::string_view Part : Parts) {
        if (!Part.empty() && Part[0] == '#') continue;
        const size_t Open = Part.find('[');
        std::string Index;
        if (Open != std::string_view::npos) {
            Index = XPathIndex(Part.substr(Open));
            if (Index.empty()) return {};
        }
        const std::string_view Name = Part.substr(0, Open);
        // An empty step ("a..b") searches below, as a query may.
        if (!Name.empty() && (!IsStepText(Name, true) || Name.find("::") != Name.npos)) return {};
        if (Name.empty() && !Index.empty()) return {};
        Path += "/";
        Path += Name;
        Path += Index;
    }
    return Path;
}

std::string TPDFXFA::TemplateFieldPath(std::string_view XFAFieldName) {
    if (SingleStream() && TXML) UseTemplateNamespaces(*TXML);
    std::vector<std::string_view> Parts = Split(XFAFieldName, '.');
    if (!Parts.empty() && Parts.back().empty()) Parts.pop_back();
    std::string Path = SingleStream() ? "/xdp:xdp/xfa:template" : "/xfa:template";
    for (size_t I = 0; I < Parts.size(); ++I) {
        const std::string_view Part = Parts[I];
        const size_t Open = Part.find('[');
        std::string Index;
        if (Open != std::string_view::npos) {
            Index = XPathIndex(Part.substr(Open));
            if (Index.empty()) return {};
        }
        const std::string_view Name = Part.substr(0, Open);
        if (I + 1 < Parts.size() && !Name.empty() && Name[0] == '#') {
            if (!IsStepText(Name.substr(1), false)) return {};
            Path += "/xfa:" + std::string(Name.substr(1)) + Index;
        } else {
            Path += (I + 1 < Parts.size() ? "/xfa:subform[@name=" : "/xfa:field[@name=") +
                    XPathLiteral(Name) + "]" + Index;
        }
    }
    return Path;
}

std::string TPDFXFA::ChildPath(std::string_view Path, std::string_view Child) {
    if (Path.empty()) return {};
    if (!Child.empty() && Child[0] == '/') Child.remove_prefix(1);
    std::string Out(Path);
    std::vector<std::string_view> Parts = Split(Child, '/');
    if (!Parts.empty() && Parts.back().empty()) Parts.pop_back();
    for (std::string_view Part : Parts) {
        if (!IsStepText(Part, false)) return {};
        Out += "/xfa:";
        Out += Part;
    }
    return Out;
}

std::u16string TPDFXFA::GetFieldValue(std::string_view XFAFieldName) {
    if (!DXML) return {};
    const TXMLNode Node = SelectNode(DXML, DatasetsFieldPath(XFAFieldName));
    const TXMLNode Child = Node.firstChild();
    if (!Child) return {};
    std::string Value;
    if (Child.nodeType() == 3) {
        Value = Child.nodeValue();
    } else if (Child.nodeType() == 1) {
        const TXMLNode Text = Child.firstChild();
        if (Text.nodeType() == 3) Value = Text.nodeValue();
    }
    for (TXMLNode Sibling = Child.nextSibling(); Sibling; Sibling = Sibling.nextSibling())
        if (const TXMLNode First = Sibling.firstChild()) {
            Value += '|';
            Value += First.nodeValue();
        }
    return UTF8ToWide(Value);
}

void TPDFXFA::SetFieldValue(std::string_view XFAFieldName, std::u16string_view NewValue) {
    if (!DXML) return;
    FDatasetsXMLChanged = true;
    const TXMLNode Node = SelectNode(DXML, DatasetsFieldPath(XFAFieldName));
    if (!Node) return;
    const std::string Value = XMLText(NewValue);
    TXMLNode Child = Node.firstChild();
    if (!Child) {
        DXML->appendChild(Node, DXML->createTextNode(Value));
    } else if (Child.nodeType() == 3) {
        Child.setNodeValue(Value);
    } else if (Child.nodeType() == 1) {
        const std::string Name = Child.nodeName();
        const std::string Namespace = Node.namespaceURI();
        while (const TXMLNode Old = Node.firstChild()) DXML->removeChild(Node, Old);
        for (std::string_view Part : Split(Value, '|')) {
            const TXMLNode Element = DXML->createNode(1, Name, Namespace);
            if (!Element) continue;
            DXML->appendChild(Node, Element);
            DXML->appendChild(Element, DXML->createTextNode(Part));
        }
    }
}

std::string TPDFXFA::GetFieldNames(std::string_view Delimiter) {
    std::string Result;
    if (!DXML) return Result;
    const TXMLNode Data = SelectNode(DXML, DatasetsFieldPath(""));
    const TXMLNode Root = Data.firstChild();
    if (!Root) return Result;
    LastAddedName.clear();
    // Post-order without recursion: each frame is a node, its path and the
    // next child to visit.
    struct TFrame {
        TXMLNode Node;
        std::string Path;
        TXMLNode Next;
        int Children = 0;
    };
    auto PathOf = [](const TXMLNode& Node, const std::string& Prefix) -> std::string {
        std::string Name = Node.nodeName();
        if (!Name.empty() && Name[0] == '#') return {};
        return Prefix.empty() ? Name : Prefix + "/" + Name;
    };
    std::vector<TFrame> Stack;
    Stack.push_back({Root, PathOf(Root, ""), Root.firstChild(), 0});
    while (!Stack.empty()) {
        if (TXMLNode Child = Stack.back().Next) {
            Stack.back().Next = Child.nextSibling();
            ++Stack.back().Children;
            std::string Path = PathOf(Child, Stack.back().Path);
            Stack.push_back({Child, std::move(Path), Child.firstChild(), 0});
            continue;
        }
        TFrame& Done = Stack.back();
        if (Done.Children <= 1) {
            std::string& Path = Done.Path;
            if (Path.size() >= 6 && Path.compare(Path.size() - 6, 6, "/value") == 0)
                Path.resize(Path.size() - 6);
            if (!Path.empty() && Path != LastAddedName) {
                if (Result.size() + Path.size() + Delimiter.size() > kMaxFieldNamesBytes) break;
                Result += Path;
                Result += Delimiter;
                LastAddedName = Path;
            }
        }
        Stack.pop_back();
    }
    return Result;
}

std::string TPDFXFA::GetFieldAttribute(std::string_view XFAFieldName, std::string_view Attribute) {
    if (!TXML) return {};
    const TXMLNode Node = SelectNode(TXML, TemplateFieldPath(XFAFieldName));
    return Node.getAttribute(Attribute).value_or(std::string());
}

void TPDFXFA::SetFieldAttribute(std::string_view XFAFieldName, std::string_view Attribute,
                                std::string_view NewValue) {
    if (!TXML) return;
    FTemplateXMLChanged = true;
    if (TXMLNode Node = SelectNode(TXML, TemplateFieldPath(XFAFieldName)))
        Node.setAttribute(Attribute, XMLText(NewValue));
}

bool TPDFXFA::FieldHasChild(std::string_view XFAFieldName, std::string_view Child) {
    if (!TXML) return false;
    return bool(SelectNode(TXML, ChildPath(TemplateFieldPath(XFAFieldName), Child)));
}

void TPDFXFA::CreateFieldChild(std::string_view XFAFieldName, std::string_view Child) {
    if (!TXML) return;
    FTemplateXMLChanged = true;
    TXMLNode Node = SelectNode(TXML, TemplateFieldPath(XFAFieldName));
    if (!Node) return;
    if (!Child.empty() && Child[0] == '/') Child.remove_prefix(1);
    for (std::string_view Part : Split(Child, '/')) {
        if (Part.empty()) continue;
        if (!IsStepText(Part, false)) return;
        TXMLNode Below = SelectNode(TXML, "xfa:" + std::string(Part), Node);
        if (!Below) {
            Below = TXML->createNode(1, Part, Node.namespaceURI());
            if (!Below) return;
            TXML->appendChild(Node, Below);
        }
        Node = Below;
    }
}

void TPDFXFA::DeleteFieldChild(std::string_view XFAFieldName, std::string_view Child) {
    if (!TXML) return;
    FTemplateXMLChanged = true;
    const std::string Field = TemplateFieldPath(XFAFieldName);
    if (!Child.empty() && Child[0] == '/') Child.remove_prefix(1);
    while (!Child.empty() && Child.back() == '/') Child.remove_suffix(1);
    const size_t Cut = Child.rfind('/');
    const TXMLNode Parent = SelectNode(
        TXML, Cut == std::string_view::npos ? Field : ChildPath(Field, Child.substr(0, Cut)));
    const TXMLNode Node = SelectNode(TXML, ChildPath(Field, Child));
    if (Parent && Node) TXML->removeChild(Parent, Node);
}

std::string TPDFXFA::GetFieldChildAttribute(std::string_view XFAFieldName, std::string_view Child,
                                            std::string_view Attribute) {
    if (!TXML) return {};
    const TXMLNode Node = SelectNode(TXML, ChildPath(TemplateFieldPath(XFAFieldName), Child));
    return Node.getAttribute(Attribute).value_or(std::string());
}

void TPDFXFA::SetFieldChildAttribute(std::string_view XFAFieldName, std::string_view Child,
                                     std::string_view Attribute, std::string_view NewValue) {
    if (!TXML) return;
    FTemplateXMLChanged = true;
    if (TXMLNode Node = SelectNode(TXML, ChildPath(TemplateFieldPath(XFAFieldName), Child)))
        Node.setAttribute(Attribute, XMLText(NewValue));
}

void TPDFXFA::ChangeXMLObject(TXMLDocument* Doc, std::string& Text, bool& Changed) {
    if (!Doc) return;
    std::string XML = Doc->xml();
    // A document that did not parse serialises to nothing: the text it came
    // from stays rather than being emptied.
    if (XML.empty()) return;
    if (!FFullXML.empty()) {
        FFullXML = std::move(XML);
        FFullXMLChanged = true;
    } else {
        Text = std::move(XML);
        Changed = true;
    }
}

void TPDFXFA::ChangeDatasetsXMLObject() {
    ChangeXMLObject(DXML, FDatasetsXML, FDatasetsXMLChanged);
}

void TPDFXFA::ChangeTemplateXMLObject() {
    ChangeXMLObject(TXML, FTemplateXML, FTemplateXMLChanged);
}

// ---------------------------------------------------------------------------
// The form's side

TPDFForm::TPDFForm() = default;
TPDFForm::~TPDFForm() = default;

bool TPDFForm::SingleXFAStream() { return ObjAs<TPDFStream>(Entry(FFormDict, "XFA")) != nullptr; }

std::string TPDFForm::GetXFA(std::string_view Key) {
    TPDFObject* X = Entry(FFormDict, "XFA");
    if (Key.empty()) {
        if (auto* S = ObjAs<TPDFStream>(X)) return S->GetDecodedStream();
        return {};
    }
    auto* A = ObjAs<TPDFArray>(X);
    if (!A) return {};
    for (int32_t I = 0; I + 1 < A->Count(); I += 2) {
        TPDFObject* Name = A->GetItem(I);
        if (auto* R = ObjAs<TPDFIndRef>(Name)) Name = FindObject(R);
        auto* N = ObjAs<TPDFString>(Name);
        if (!N || N->AsString() != Key) continue;
        TPDFObject* V = A->GetItem(I + 1);
        if (auto* R = ObjAs<TPDFIndRef>(V)) V = FindObject(R);
        if (auto* S = ObjAs<TPDFStream>(V)) return S->GetDecodedStream();
        return {};
    }
    return {};
}

void TPDFForm::WriteXFAPacket(std::string_view Key, std::string_view NewXML) {
    if (!FFormDict || !FStructure) return;
    TPDFStructure& S = *FStructure;
    TPDFObject* X = Entry(FFormDict, "XFA");
    if (Key.empty()) {
        if (auto* St = ObjAs<TPDFStream>(X)) {
            St->SetTo(std::string(NewXML), true);
            return;
        }
        TPDFIndRef* Ref = NewIndObj(S.NewStream(std::string(NewXML), true));
        if (!Ref) return;
        FFormDict->DeleteEntryByKeyName("XFA");
        FFormDict->Add("XFA", Ref);
        return;
    }
    auto* A = ObjAs<TPDFArray>(X);
    if (A) {
        for (int32_t I = 0; I + 1 < A->Count(); I += 2) {
            TPDFObject* Name = A->GetItem(I);
            if (auto* R = ObjAs<TPDFIndRef>(Name)) Name = FindObject(R);
            auto* N = ObjAs<TPDFString>(Name);
            if (!N || N->AsString() != Key) continue;
            if (auto* R = ObjAs<TPDFIndRef>(A->GetItem(I + 1)))
                if (auto* St = ObjAs<TPDFStream>(FindObject(R)))
                    St->SetTo(std::string(NewXML), true);
            return;
        }
    } else {
        A = S.NewArray();
        FFormDict->DeleteEntryByKeyName("XFA");
        FFormDict->Add("XFA", A);
    }
    TPDFIndRef* Ref = NewIndObj(S.NewStream(std::string(NewXML), true));
    if (!Ref) return;
    // A new packet goes before the closing packet ("</xdp:xdp>", by some
    // writers named "postamble") so that the packets still join into one
    // document.
    int32_t At = A->Count();
    if (At >= 2) {
        TPDFObject* Last = A->GetItem(At - 2);
        if (auto* R = ObjAs<TPDFIndRef>(Last)) Last = FindObject(R);
        if (auto* N = ObjAs<TPDFString>(Last);
            N && (N->AsString().starts_with("</") || N->AsString() == "postamble"))
            At -= 2;
    }
    A->Insert(At, S.NewString(Key, smLiteral));
    A->Insert(At + 1, Ref);
}

void TPDFForm::FlushXFA(bool OnlyChanged) {
    if (!FXFA || !Entry(FFormDict, "XFA")) return;
    TPDFXFA& X = *FXFA;
    if (FXFASingle) {
        const bool Changed = X.DatasetsXMLChanged() || X.TemplateXMLChanged();
        if (Changed) X.ChangeDatasetsXMLObject();
        if (Changed || !OnlyChanged) WriteXFAPacket("", X.FullXML());
        return;
    }
    const bool Datasets = X.DatasetsXMLChanged(), Template = X.TemplateXMLChanged();
    if (Datasets) X.ChangeDatasetsXMLObject();
    if (Template) X.ChangeTemplateXMLObject();
    if (Datasets || !OnlyChanged) WriteXFAPacket("datasets", X.DatasetsXML());
    if (Template || !OnlyChanged) WriteXFAPacket("template", X.TemplateXML());
}

void TPDFForm::SetXFA(std::string_view Key, std::string_view NewXML) {
    // What was changed through the XFA object is kept; the object itself is
    // dropped, so the next field operation reads the packet just set
    // instead of the next save writing the old one over it.
    FlushXFA(true);
    FXFA.reset();
    WriteXFAPacket(Key, NewXML);
}

std::string TPDFForm::GetCompleteXFA() {
    TPDFObject* X = Entry(FFormDict, "XFA");
    if (auto* S = ObjAs<TPDFStream>(X)) return S->GetDecodedStream();
    auto* A = ObjAs<TPDFArray>(X);
    if (!A) return {};
    std::string All;
    for (int32_t I = 1; I < A->Count(); I += 2) {
        TPDFObject* V = A->GetItem(I);
        if (auto* R = ObjAs<TPDFIndRef>(V)) V = FindObject(R);
        if (auto* S = ObjAs<TPDFStream>(V)) All += S->GetDecodedStream();
    }
    return All;
}

void TPDFForm::SetCompleteXFA(TPDFIndRef* XFAStreamRef) {
    if (!FFormDict || !XFAStreamRef) return;
    FXFA.reset();
    FFormDict->DeleteEntryByKeyName("XFA");
    FFormDict->Add("XFA", XFAStreamRef);
}

int32_t TPDFForm::RemoveXFAEntries(int32_t) {
    if (FFormDict) FFormDict->DeleteEntryByKeyName("XFA");
    FXFA.reset();
    return 1;
}

void TPDFForm::CreateXFA() {
    if (FXFA) return;
    try {
        auto X = std::make_unique<TPDFXFA>();
        const bool Single = SingleXFAStream();
        if (Single) {
            X->SetFullXML(GetXFA(""));
        } else {
            X->SetTemplateXML(GetXFA("template"));
            X->SetDatasetsXML(GetXFA("datasets"));
        }
        const bool Valid = X->GetValidXML();
        FXFA = std::move(X);
        FXFASingle = Single;
        FValidDatasetsXML = FValidTemplateXML = Valid;
    } catch (const std::exception&) {
        FXFA.reset();
    }
}

void TPDFForm::UpdateXFA() { FlushXFA(false); }

std::string TPDFForm::GetXFAFormFieldNames(std::string_view Delimiter) {
    CreateXFA();
    if (!FXFA || !FValidDatasetsXML) return {};
    return FXFA->GetFieldNames(Delimiter);
}

std::u16string TPDFForm::GetXFAFormFieldValue(std::string_view XFAFieldName) {
    CreateXFA();
    if (!FXFA || !FValidDatasetsXML) return {};
    return FXFA->GetFieldValue(XFAFieldName);
}

bool TPDFForm::SetXFAFormFieldValue(std::string_view XFAFieldName, std::u16string_view NewValue) {
    CreateXFA();
    if (!FXFA || !FValidDatasetsXML) return false;
    FXFA->SetFieldValue(XFAFieldName, NewValue);
    return true;
}

bool TPDFForm::SetXFAFormFieldAttribute(std::string_view XFAFieldName, std::string_view Attribute,
                                        std::string_view NewValue) {
    CreateXFA();
    if (!FXFA || !FValidTemplateXML) return false;
    FXFA->SetFieldAttribute(XFAFieldName, Attribute, NewValue);
    return true;
}

std::string TPDFForm::XFAFieldUI(std::string_view XFAFieldName) {
    for (std::string_view UI : kFieldUIs) {
        const std::string Child = "ui/" + std::string(UI);
        if (FXFA->FieldHasChild(XFAFieldName, Child)) return Child;
    }
    return {};
}

bool TPDFForm::SetXFAFormFieldBorderWidth(std::string_view XFAFieldName, double Width) {
    CreateXFA();
    if (!FXFA || !FValidTemplateXML) return false;
    const std::string UI = XFAFieldUI(XFAFieldName);
    if (UI.empty()) return true;
    const std::string Border = UI + "/border";
    if (!FXFA->FieldHasChild(XFAFieldName, Border)) FXFA->CreateFieldChild(XFAFieldName, Border);
    if (Width > 0) {
        FXFA->SetFieldChildAttribute(XFAFieldName, Border, "presence", "visible");
        const std::string Edge = Border + "/edge";
        if (!FXFA->FieldHasChild(XFAFieldName, Edge)) FXFA->CreateFieldChild(XFAFieldName, Edge);
        FXFA->SetFieldChildAttribute(XFAFieldName, Edge, "thickness",
                                     FormatNumber(Width, 3) + " pt");
    } else {
        FXFA->SetFieldChildAttribute(XFAFieldName, Border, "presence", "hidden");
    }
    return true;
}

bool TPDFForm::SetXFAFormFieldBorderColor(std::string_view XFAFieldName, double Red, double Green,
                                          double Blue) {
    CreateXFA();
    if (!FXFA || !FValidTemplateXML) return false;
    const std::string UI = XFAFieldUI(XFAFieldName);
    if (UI.empty()) return true;
    const std::string Border = UI + "/border";
    if (!FXFA->FieldHasChild(XFAFieldName, Border)) FXFA->CreateFieldChild(XFAFieldName, Border);
    FXFA->SetFieldChildAttribute(XFAFieldName, Border, "presence", "visible");
    const std::string Color = Border + "/edge/color";
    if (!FXFA->FieldHasChild(XFAFieldName, Color)) FXFA->CreateFieldChild(XFAFieldName, Color);
    FXFA->SetFieldChildAttribute(XFAFieldName, Color, "value",
                                 ColorByte(Red) + "," + ColorByte(Green) + "," + ColorByte(Blue));
    return true;
}

bool TPDFForm::SetXFAFormFieldBorderPresence(std::string_view XFAFieldName,
                                             std::string_view NewValue) {
    CreateXFA();
    if (!FXFA || !FValidTemplateXML) return false;
    const std::string UI = XFAFieldUI(XFAFieldName);
    if (UI.empty()) return true;
    const std::string Border = UI + "/border";
    if (!FXFA->FieldHasChild(XFAFieldName, Border)) FXFA->CreateFieldChild(XFAFieldName, Border);
    FXFA->SetFieldChildAttribute(XFAFieldName, Border, "presence", NewValue);
    return true;
}

}  // namespace velmo
