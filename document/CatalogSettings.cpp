// The catalog entries that govern how a viewer opens the file (page mode and
// layout, viewer preferences), custom catalog and information entries, the
// tagged flag, the file identifier, version and extension level, the base
// URL, header comments and the current page's tab order.
#include <array>
#include <charconv>

#include "core/Structure.h"
#include "core/TextStrings.h"
#include "document/Document.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

constexpr std::array<std::string_view, 6> kPageModeNames = {
    "UseNone", "UseOutlines", "UseThumbs", "FullScreen", "UseOC", "UseAttachments"};
constexpr std::array<std::string_view, 6> kPageLayoutNames = {
    "SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight", "TwoPageLeft", "TwoPageRight"};

constexpr std::u16string_view kDateTail = u"0101000000-00'00'";
constexpr size_t kFullDateLength = 23;

// The dictionary under Key (one reference followed); a new direct one is
// stored when the entry is absent or holds anything else.
TPDFDictionary* NeedDict(TPDFDictionary* D, std::string_view Key) {
    if (auto* V = ObjAs<TPDFDictionary>(D->FindValueByKeyName(Key, true))) return V;
    TPDFDictionary* V = D->Owner()->NewDictionary();
    D->Add(Key, V);
    return V;
}

// The keys of D not in List, each as "Key",.
std::string CustomKeys(TPDFDictionary* D, std::string_view List) {
    std::string Out;
    for (const TPDFEntry& E : D->GetEntries()) {
        if (E.Key == nullptr || IsListedKey(List, E.Key->Name())) continue;
        Out += '"';
        Out += E.Key->Name();
        Out += "\",";
    }
    return Out;
}

// The first and third characters of "d.d" as a two-digit number; 0 when
// either is no digit or the text is too short.
int VersionNumber(std::string_view V) {
    if (V.size() < 3) return 0;
    auto Digit = [](char C) { return C >= '0' && C <= '9'; };
    if (!Digit(V[0]) || !Digit(V[2])) return 0;
    return (V[0] - '0') * 10 + (V[2] - '0');
}

}  // namespace

bool IsListedKey(std::string_view List, std::string_view Key) {
    std::string Probe;
    Probe.reserve(Key.size() + 1);
    Probe += '/';
    Probe += Key;
    return List.find(Probe) != std::string_view::npos;
}

std::optional<std::u16string> CompleteInfoDate(std::u16string_view Value) {
    std::u16string R;
    if (!Value.starts_with(u"D:")) R = u"D:";
    R += Value;
    if (R.size() >= 6 && R.size() < kFullDateLength) R += kDateTail.substr(R.size() - 6);
    if (R.size() != kFullDateLength) return std::nullopt;
    return R;
}

// ---- Page mode and layout ----

bool TPDFDocument::SetPageMode(TPDFPageMode NewMode) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr || NewMode >= kPageModeNames.size()) return false;
    Root->DeleteEntryByKeyName("PageMode");
    Root->Add("PageMode", FStructure->NewName(kPageModeNames[NewMode]));
    return true;
}

TPDFPageMode TPDFDocument::GetPageMode() {
    TPDFDictionary* Root = GetRootDict();
    auto* N = Root ? ObjAs<TPDFName>(Root->FindValueByKeyName("PageMode", false)) : nullptr;
    if (N == nullptr) return pmUseNone;
    for (size_t I = 0; I < kPageModeNames.size(); ++I)
        if (N->Name() == kPageModeNames[I]) return static_cast<TPDFPageMode>(I);
    return pmUseNone;
}

bool TPDFDocument::SetPageLayout(TPDFPageLayout NewLayout) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    Root->DeleteEntryByKeyName("PageLayout");
    if (NewLayout < kPageLayoutNames.size())
        Root->Add("PageLayout", FStructure->NewName(kPageLayoutNames[NewLayout]));
    return true;
}

TPDFPageLayout TPDFDocument::GetPageLayout() {
    TPDFDictionary* Root = GetRootDict();
    auto* N = Root ? ObjAs<TPDFName>(Root->FindValueByKeyName("PageLayout", false)) : nullptr;
    if (N == nullptr) return plNone;
    for (size_t I = 0; I < kPageLayoutNames.size(); ++I)
        if (N->Name() == kPageLayoutNames[I]) return static_cast<TPDFPageLayout>(I);
    return plNone;
}

// ---- Viewer preferences ----

namespace {

// The catalog's viewer preferences ready for Key: a dictionary reached
// through a reference is written where it is, so the other preferences it
// holds stay; only when there is no dictionary is a direct one made.
TPDFDictionary* PreferencesFor(TPDFDictionary* Root, std::string_view Key) {
    TPDFDictionary* Prefs = NeedDict(Root, "ViewerPreferences");
    Prefs->DeleteEntryByKeyName(Key);
    return Prefs;
}

}  // namespace

bool TPDFDocument::SetBoolViewerPreferences(std::string_view Key, bool Value) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    PreferencesFor(Root, Key)->Add(Key, FStructure->NewBoolean(Value));
    return true;
}

bool TPDFDocument::SetNameViewerPreferences(std::string_view Key, std::string_view Value) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    PreferencesFor(Root, Key)->Add(Key, FStructure->NewName(Value));
    return true;
}

bool TPDFDocument::SetNumberViewerPreferences(std::string_view Key, int32_t Value) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    PreferencesFor(Root, Key)->Add(Key, FStructure->NewNumeric(Value));
    return true;
}

TPDFObject* TPDFDocument::GetViewerPreferences(std::string_view Key) {
    TPDFDictionary* Root = GetRootDict();
    auto* Prefs =
        Root ? ObjAs<TPDFDictionary>(Root->FindValueByKeyName("ViewerPreferences", true)) : nullptr;
    return Prefs ? Prefs->FindValueByKeyName(Key, true) : nullptr;
}

// ---- Catalog and information entries ----

std::string TPDFDocument::GetRawCatalogInfo(std::string_view Key) {
    TPDFDictionary* Root = GetRootDict();
    TPDFObject* V = Root ? Root->FindValueByKeyName(Key, true) : nullptr;
    if (auto* S = ObjAs<TPDFString>(V)) return S->AsString();
    if (auto* St = ObjAs<TPDFStream>(V)) return St->GetDecodedStream();
    return {};
}

std::u16string TPDFDocument::GetCatalogInfo(std::string_view Key) {
    return PDFTextStringToWideString(GetRawCatalogInfo(Key));
}

void TPDFDocument::SetRawCatalogInfo(std::string_view Key, std::string_view Value,
                                     TPDFStorageMode Mode) {
    if (GetEncrypted() != peDecrypted) return;
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return;
    if (Value.empty()) {
        Root->DeleteEntryByKeyName(Key);
        return;
    }
    TPDFObject* V = Root->FindValueByKeyName(Key, true);
    auto* St = ObjAs<TPDFStream>(V);
    if (Mode == smString) {
        if (auto* S = ObjAs<TPDFString>(V)) {
            // An indirect string changes wherever it is used.
            S->SetTo(Value);
            return;
        }
        if (St) St->SetTo(std::string(), false);
        Root->Add(Key, FStructure->NewString(Value, smLiteral));
        return;
    }
    const bool Compress = Mode == smCompressedStream;
    if (St) {
        St->SetTo(std::string(Value), Compress);
        return;
    }
    Root->Add(Key, NewObjRef(FStructure->NewStream(std::string(Value), Compress)));
}

void TPDFDocument::SetCatalogInfo(std::string_view Key, std::u16string_view ValueW,
                                  TPDFStorageMode Mode) {
    SetRawCatalogInfo(Key, WideStringToPDFTextString(ValueW), Mode);
}

std::string TPDFDocument::GetCatalogKeys() {
    TPDFDictionary* Root = GetRootDict();
    return Root ? CustomKeys(Root, kStandardCatalogKeys) : std::string();
}

std::string TPDFDocument::GetInfoKeys() {
    std::string Keys = CustomKeys(GetInfoDict(), kStandardInfoKeys);
    if (!Keys.empty()) Keys.pop_back();
    return Keys;
}

void TPDFDocument::RemoveInfo(std::string_view Key) {
    if (GetEncrypted() != peDecrypted) return;
    TPDFDictionary* Info = GetInfoDict();
    Info->DeleteEntryByKeyName(Key);
    if (Info->FindIndexByKeyName(Key) < 0) return;
    // A second entry of the same key (a damaged dictionary) goes too, its
    // stream emptied so the value is not read again through another path.
    if (auto* St = ObjAs<TPDFStream>(Info->FindValueByKeyName(Key, true)))
        St->SetTo(std::string(), false);
    Info->DeleteEntryByKeyName(Key);
}

// ---- Tagging and identity ----

void TPDFDocument::SetMarkInfo(bool NewMarkInfo) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return;
    NeedDict(Root, "MarkInfo")->Add("Marked", FStructure->NewBoolean(NewMarkInfo));
}

bool TPDFDocument::IsTaggedPDF() {
    TPDFDictionary* Root = GetRootDict();
    auto* Mark = Root ? ObjAs<TPDFDictionary>(Root->FindValueByKeyName("MarkInfo", true)) : nullptr;
    auto* B = Mark ? ObjAs<TPDFBoolean>(Mark->FindValueByKeyName("Marked", true)) : nullptr;
    return B != nullptr && B->AsBoolean();
}

std::string TPDFDocument::GetDocID(int32_t Part, int32_t Options) {
    if (Part != 0 && Part != 1) return {};
    TPDFArray* ID = GetID();
    auto* S = ID ? ObjAs<TPDFString>(ID->GetItem(Part)) : nullptr;
    if (S == nullptr) return {};
    if (Options != 1) return S->AsString();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string Hex;
    Hex.reserve(S->AsString().size() * 2);
    for (unsigned char C : S->AsString()) {
        Hex += kHex[C >> 4];
        Hex += kHex[C & 15];
    }
    return Hex;
}

// ---- Version and extensions ----

bool TPDFDocument::SetExtensionLevel(std::string_view ExtensionLevel) {
    // Caller text never reaches the parser: only a plain unsigned decimal
    // number is written.
    uint32_t Level = 0;
    const char* End = ExtensionLevel.data() + ExtensionLevel.size();
    if (ExtensionLevel.empty() || ExtensionLevel[0] < '0' || ExtensionLevel[0] > '9') return false;
    auto [Ptr, Ec] = std::from_chars(ExtensionLevel.data(), End, Level);
    if (Ec != std::errc() || Ptr != End) return false;
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    TPDFDictionary* ADBE = FStructure->NewDictionary();
    ADBE->Add("BaseVersion", FStructure->NewName("1.7"));
    ADBE->Add("ExtensionLevel", FStructure->NewNumeric(Level));
    TPDFDictionary* Extensions = FStructure->NewDictionary();
    Extensions->Add("ADBE", ADBE);
    Root->Add("Extensions", Extensions);
    return true;
}

void TPDFDocument::SetMinimumVersion(std::string_view MinVer) {
    if (MinVer.size() != 3 || MinVer[1] != '.') return;
    const int Wanted = VersionNumber(MinVer);
    if (Wanted > 0 && VersionNumber(FVersion) < Wanted) SetVersion(std::string(MinVer));
}

// ---- Other settings ----

void TPDFDocument::SetBaseURL(std::string_view NewBaseURL) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return;
    NeedDict(Root, "URI")->Add("Base", FStructure->NewString(NewBaseURL, smLiteral));
}

std::string TPDFDocument::GetBaseURL() {
    TPDFDictionary* Root = GetRootDict();
    auto* URI = Root ? ObjAs<TPDFDictionary>(Root->FindValueByKeyName("URI", true)) : nullptr;
    auto* Base = URI ? ObjAs<TPDFString>(URI->FindValueByKeyName("Base", true)) : nullptr;
    return Base ? Base->AsString() : std::string();
}

std::string TPDFDocument::GetTabOrderMode() {
    TPDFDictionary* Page = FPageTree ? FPageTree->ThisPage() : nullptr;
    auto* Tabs = Page ? ObjAs<TPDFName>(Page->FindValueByKeyName("Tabs", true)) : nullptr;
    return Tabs ? Tabs->Name() : std::string();
}

int32_t TPDFDocument::SetTabOrderMode(std::string_view Value) {
    TPDFDictionary* Page = FPageTree ? FPageTree->ThisPage() : nullptr;
    if (Page == nullptr) return 0;
    // A name there is replaced rather than renamed: name objects may be
    // shared by other entries.
    if (Page->FindIndexByKeyName("Tabs") >= 0 &&
        ObjAs<TPDFName>(Page->FindValueByKeyName("Tabs", true)) == nullptr)
        return 0;
    Page->Add("Tabs", FStructure->NewName(Value));
    return 1;
}

void TPDFDocument::SetUseUnsafeLayers(bool Value) {
    FUseUnsafeLayers = Value;
    if (FPageTree) FPageTree->SetUseUnsafeLayers(Value);
}

}  // namespace velmo
