// The document's font list: making fonts of every kind, finding the fonts of
// a loaded file, replacing embedded fonts by the standard ones, and the fonts
// of HTML-formatted text.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/FontConst.h"
#include "core/StringHelpers.h"
#include "document/Document.h"
#include "document/FontBase.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"
#include <string>

namespace velmo {

namespace {

// The four-letter resource names of the standard fonts.
constexpr std::array<const char*, 14> kStandardFontCodes = {"Cour", "CoBo", "CoBO", "CoOb", "Helv",
                                                            "HeBo", "HeBO", "HeOb", "Time", "TiBo",
                                                            "TiIt", "TiBI", "Symb", "ZaDb"};

TPDFObject* FollowOnce(TPDFObject* O) {
    if (auto* R = ObjAs<TPDFIndRef>(O)) return R->Obj();
    return O;
}

TPDFObject* Follow(TPDFObject* O) {
    for (int I = 0; I < 32; ++I) {
        auto* R = ObjAs<TPDFIndRef>(O);
        if (R == nullptr) return O;
        O = R->Obj();
    }
    return nullptr;
}

std::string NameOf(TPDFObject* O) {
    auto* N = ObjAs<TPDFName>(O);
    return N ? N->Name() : std::string();
}

// An empty name would match every row; it stands for no standard font.
bool MatchesRow(std::string_view Name, int32_t Row) {
    return !Name.empty() &&
           std::string_view(StandardFontAliases[size_t(Row)].Names).find(std::string(Name) + "*") !=
               std::string_view::npos;
}

uint64_t RefKey(int32_t ObjNum, int32_t GenNum) {
    return uint64_t(uint32_t(ObjNum)) << 32 | uint32_t(GenNum);
}

}  // namespace

namespace {

struct TFontRegistry {
    std::mutex Lock;
    uint64_t Next = 1;
    std::unordered_map<uint64_t, TPDFFontBase*> Live;
};

TFontRegistry& Registry() {
    // Never destroyed: fonts may outlive static destruction order.
    static TFontRegistry* R = new TFontRegistry;
    return *R;
}

uint64_t RegisterFont(TPDFFontBase* Font) {
    TFontRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    const uint64_t Serial = R.Next++;
    R.Live.emplace(Serial, Font);
    return Serial;
}

}  // namespace

TPDFFontBase::TPDFFontBase() : FSerial(RegisterFont(this)) {}

TPDFFontBase::TPDFFontBase(TPDFStructure* AStructure, std::string_view AName)
    : FStructure(AStructure), FName(AName), FSerial(RegisterFont(this)) {}

TPDFFontBase::~TPDFFontBase() {
    TFontRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    R.Live.erase(FSerial);
}

TPDFFontBase* FindLiveFont(uint64_t Serial) {
    if (Serial == 0) return nullptr;
    TFontRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    const auto It = R.Live.find(Serial);
    return It == R.Live.end() ? nullptr : It->second;
}

bool TPDFDocument::IsFont(const TObject* Font) const {
    return Font && std::any_of(FFonts.begin(), FFonts.end(),
                               [Font](const auto& F) { return F.get() == Font; });
}

TPDFFontBase* TPDFDocument::Font(int32_t Index) const {
    if (Index < 0 || Index >= FontCount()) return nullptr;
    return dynamic_cast<TPDFFontBase*>(FFonts[size_t(Index)].get());
}

bool TPDFDocument::FontExists(int32_t ObjNum, int32_t GenNum) const {
    for (const auto& f : FFonts) {
        const auto* font = dynamic_cast<const TPDFFontBase*>(f.get());
        if (font && font->FIndRef && font->FIndRef->ObjNum == ObjNum &&
            font->FIndRef->GenNum == GenNum)
            return true;
    }
    return false;
}

void TPDFDocument::UpdateFontSubsets() {
    for (const auto& f : FFonts)
        if (auto* font = dynamic_cast<TPDFFontBase*>(f.get())) font->UpdateSubsettedFont(true);
}

void TPDFDocument::SetNoEmbedFontList(const std::vector<std::string>& FontList) {
    FNoEmbedFontList = FontList;
}

// ---------------------------------------------------------------------------
// Making fonts

namespace {

// Names a new font, sets its compression before the loader runs, and keeps
// it when the loader succeeds.
template <class TLoader>
TPDFFontBase* MakeFont(TPDFDocument& Doc, TPDFOwnedList& Fonts, bool Compress, TLoader Load) {
    auto F = NewFontObject(Doc.Services(), Doc.Structure(), "VelmoPDFF" + NewUniqueID());
    F->FCompress = Compress;
    if (!Load(*F)) return nullptr;
    TPDFFontBase* Raw = F.get();
    Fonts.push_back(std::move(F));
    return Raw;
}

}  // namespace

TPDFFontBase* TPDFDocument::NewStdFont(TPDFStdFont StdFont) {
    const int32_t Row = std::min<int32_t>(StdFont, 13);
    return MakeFont(*this, FFonts, false, [Row](TPDFFontBase& F) {
        F.NewStandardFont(StandardFontAliases[size_t(Row)].BaseFont, Row + 1);
        return true;
    });
}

TPDFFontBase* TPDFDocument::NewTrueTypeFont(std::string_view FontName, bool Embed, bool Force,
                                            bool LoadKernPairs) {
    return MakeFont(*this, FFonts, FCompressFonts == 1, [&](TPDFFontBase& F) {
        return F.NewTrueTypeFont(FontName, Embed, Force, LoadKernPairs);
    });
}

TPDFFontBase* TPDFDocument::NewTrueTypeFontFromStream(TStream& Source) {
    return MakeFont(*this, FFonts, FCompressFonts == 1,
                    [&](TPDFFontBase& F) { return F.NewTrueTypeFontFromStream(Source); });
}

TPDFFontBase* TPDFDocument::NewType1Font(std::u16string_view FileName) {
    return MakeFont(*this, FFonts, FCompressFonts == 1,
                    [&](TPDFFontBase& F) { return F.NewType1Font(FileName); });
}

TPDFFontBase* TPDFDocument::NewSubsettedFont(std::string_view FontName, int32_t CharSet,
                                             std::u16string_view SubsetChars) {
    return MakeFont(*this, FFonts, FCompressFonts == 1, [&](TPDFFontBase& F) {
        return F.NewSubsettedFont(FontName, CharSet, SubsetChars, true);
    });
}

TPDFFontBase* TPDFDocument::NewSubsettedTrueTypeFont(std::u16string_view FontName,
                                                     std::u16string_view SubsetChars,
                                                     int32_t Options) {
    const std::string Name = WideToAnsi(FontName);
    return MakeFont(*this, FFonts, FCompressFonts == 1, [&](TPDFFontBase& F) {
        return F.NewSubsettedTrueTypeFont(Name, SubsetChars, Options, false, 0, true);
    });
}

TPDFFontBase* TPDFDocument::NewOpenTypeFont(TStream& Source) {
    return MakeFont(*this, FFonts, FCompressFonts == 1,
                    [&](TPDFFontBase& F) { return F.NewOpenTypeFont(Source); });
}

TPDFFontBase* TPDFDocument::NewCJKFont(int32_t CJKFontID) {
    return MakeFont(*this, FFonts, false, [&](TPDFFontBase& F) { return F.NewCJKFont(CJKFontID); });
}

TPDFIndRef* TPDFDocument::StandardFont(int32_t StandardFontID) {
    if (StandardFontID < 0 || StandardFontID > 13) StandardFontID = 4;
    auto F = NewFontObject(FServices, FStructure.get(), kStandardFontCodes[size_t(StandardFontID)]);
    F->NewStandardFont(StandardFontAliases[size_t(StandardFontID)].BaseFont, StandardFontID + 1);
    TPDFFontBase* Raw = F.get();
    FFonts.push_back(std::move(F));
    if (FAcroForm) FAcroForm->AddFont(Raw);
    return Raw->FIndRef;
}

// ---------------------------------------------------------------------------
// Fonts of a loaded file

int32_t TPDFDocument::FindFonts() {
    // The references already in the list, looked up once per object.
    std::unordered_set<uint64_t> Known;
    for (const auto& f : FFonts)
        if (auto* font = dynamic_cast<TPDFFontBase*>(f.get()); font && font->FIndRef)
            Known.insert(RefKey(font->FIndRef->ObjNum, font->FIndRef->GenNum));
    int32_t Count = 0;
    const size_t N = FIndObjList.size();
    for (size_t I = 0; I < N && I < FIndObjList.size(); ++I) {
        TPDFIndObj* Entry = FIndObjList[I].get();
        auto* D = ObjAs<TPDFDictionary>(Entry->GetObj());
        if (D == nullptr || NameOf(D->FindValueByKeyName("Type", true)) != "Font") continue;
        const uint64_t Key = RefKey(Entry->FObjNum, Entry->FGenNum);
        if (Known.count(Key)) continue;
        auto F = NewFontObject(FServices, FStructure.get(), "VelmoPDFF" + NewUniqueID());
        F->PopulateFromIndRef(FStructure->NewIndirectRef(Entry->FObjNum, Entry->FGenNum));
        ++Count;
        if (F->FHasDescendantFont) continue;  // composite fonts are counted, not kept
        Known.insert(Key);
        FFonts.push_back(std::move(F));
    }
    return Count;
}

namespace {

void ReplaceInFontDict(TPDFDocument& Doc, TPDFDictionary* Fonts, int32_t Options) {
    TPDFStructure* S = Doc.Structure();
    const int32_t Count = Fonts->Count();
    for (int32_t E = 0; E < Count && E < Fonts->Count(); ++E) {
        auto* F = ObjAs<TPDFDictionary>(FollowOnce(Fonts->GetEntry(E).Value));
        if (F == nullptr || NameOf(F->FindValueByKeyName("Type", true)) != "Font") continue;
        const std::string Sub = NameOf(F->FindValueByKeyName("Subtype", true));
        if (Sub != "TrueType" && Sub != "Type1") continue;
        auto Put = [&](std::string_view Key, TPDFObject* V) {
            F->DeleteEntryByKeyName(Key);
            F->Add(Key, V);
        };
        if (Options < 10) {
            const std::string B = NameOf(F->FindValueByKeyName("BaseFont", true));
            for (int32_t R = 0; R < 14; ++R) {
                if (!MatchesRow(B, R)) continue;
                if (auto* FD = ObjAs<TPDFDictionary>(
                        Follow(F->FindValueByKeyName("FontDescriptor", false))))
                    if (auto* FF =
                            ObjAs<TPDFStream>(Follow(FD->FindValueByKeyName("FontFile2", false)))) {
                        // Emptied data has no filter left to undo.
                        FF->SetStream(std::string());
                        if (FF->Dictionary()) {
                            FF->Dictionary()->DeleteEntryByKeyName("Filter");
                            FF->Dictionary()->DeleteEntryByKeyName("DecodeParms");
                            FF->Dictionary()->DeleteEntryByKeyName("Length1");
                        }
                    }
                for (const char* K :
                     {"FirstChar", "LastChar", "Widths", "FontDescriptor", "Subtype"})
                    F->DeleteEntryByKeyName(K);
                F->Add("Subtype", S->NewCommonName("Type1"));
                Put("BaseFont", S->NewName(StandardFontAliases[size_t(R)].BaseFont));
                if (Options == 1) {
                    F->DeleteEntryByKeyName("ToUnicode");
                    Put("Encoding", S->NewCommonName("WinAnsiEncoding"));
                }
            }
            const std::string NB = NameOf(F->FindValueByKeyName("BaseFont", true));
            if (Options == 1 && NB.size() > 7 && NB[6] == '+') {
                for (const char* K : {"FirstChar", "LastChar", "ToUnicode"})
                    F->DeleteEntryByKeyName(K);
                Put("Encoding", S->NewCommonName("WinAnsiEncoding"));
            }
        } else if (Options == 10) {
            for (int32_t R = 0; R < 14; ++R) {
                if (!MatchesRow(NameOf(F->FindValueByKeyName("BaseFont", true)), R)) continue;
                auto* FD =
                    ObjAs<TPDFDictionary>(Follow(F->FindValueByKeyName("FontDescriptor", false)));
                if (FD == nullptr) continue;
                TPDFObject* Entry = FD->FindValueByKeyName("FontFile2", false);
                if (auto* Ref = ObjAs<TPDFIndRef>(Entry); Ref && ObjAs<TPDFStream>(Follow(Ref))) {
                    const int32_t ObjNum = Ref->ObjNum, GenNum = Ref->GenNum;
                    FD->DeleteEntryByKeyName("FontFile2");
                    Doc.DeleteObj(ObjNum, GenNum);
                } else {
                    FD->DeleteEntryByKeyName("FontFile2");
                }
            }
        }
    }
}

TPDFDictionary* PageFontDict(TPDFDictionary* Page) {
    auto* Res = ObjAs<TPDFDictionary>(FollowOnce(Page->FindValueByKeyName("Resources", false)));
    if (Res == nullptr) return nullptr;
    return ObjAs<TPDFDictionary>(FollowOnce(Res->FindValueByKeyName("Font", false)));
}

}  // namespace

void TPDFDocument::ReplaceFonts(int32_t Options) {
    if (!FPageTree) return;
    const int32_t Pages = FPageTree->PageCount();
    for (int32_t P = 1; P <= Pages; ++P) {
        try {
            if (TPDFDictionary* Page = FPageTree->GetPage(P))
                if (TPDFDictionary* Fonts = PageFontDict(Page))
                    ReplaceInFontDict(*this, Fonts, Options);
        } catch (const EVelmoError& E) {
            // a page that cannot be read keeps its fonts
            FDiagnostics.Add(E, "fonts of page " + std::to_string(P) + " not replaced");
        }
    }
    if (FAcroForm)
        if (TPDFDictionary* Fonts = FAcroForm->GetFormFontDict())
            ReplaceInFontDict(*this, Fonts, Options);
}

bool TPDFDocument::HasFontResources(int32_t PageNumber) {
    if (FPageTree) {
        const int32_t Pages = FPageTree->PageCount();
        const int32_t First = PageNumber == 0 ? 1 : PageNumber;
        const int32_t Last = PageNumber == 0 ? Pages : std::min(PageNumber, Pages);
        for (int32_t P = std::max(First, 1); P <= Last; ++P) {
            try {
                if (TPDFDictionary* Page = FPageTree->GetPage(P))
                    if (PageFontDict(Page)) return true;
            } catch (const EVelmoError& E) {
                FDiagnostics.Add(E, "page " + std::to_string(P) + " not read");
            }
        }
    }
    if (TPDFDictionary* Root = GetPagesDict()) {
        auto* Res = ObjAs<TPDFDictionary>(Follow(Root->FindValueByKeyName("Resources", false)));
        auto* Fonts =
            Res ? ObjAs<TPDFDictionary>(Follow(Res->FindValueByKeyName("Font", false))) : nullptr;
        if (Fonts && Fonts->Count() > 0) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Fonts of HTML-formatted text

void TPDFDocument::AddDefaultHTMLFonts() {
    if (FHasDefaultHTMLFonts) return;
    constexpr TPDFStdFont kFonts[4] = {sfHelvetica, sfHelveticaBold, sfHelveticaOblique,
                                       sfHelveticaBoldOblique};
    for (size_t I = 0; I < 4; ++I) {
        HTMLFont[I] = NewStdFont(kFonts[I]);
        if (FPageTree) FPageTree->UseFont(HTMLFont[I]);
    }
    FHasDefaultHTMLFonts = true;
}

void TPDFDocument::SetHTMLFont(std::string_view FontSet, int32_t Index, TPDFFontBase* AFont) {
    if (Index >= 1 && Index <= 4) HTMLFont[size_t(Index - 1)] = AFont;
    if (!FHasDefaultHTMLFonts) {
        HTMLFont.fill(AFont);
        FHasDefaultHTMLFonts = true;
    }
}

TPDFFontBase* TPDFDocument::GetHTMLFont(int32_t Index) const {
    return Index >= 1 && Index <= 4 ? HTMLFont[size_t(Index - 1)] : nullptr;
}

void TPDFDocument::SetHTMLFonts() {
    if (std::any_of(HTMLFont.begin(), HTMLFont.end(), [](auto* F) { return F == nullptr; }))
        AddDefaultHTMLFonts();
    TPDFPainterBase* P = FPageTree ? FPageTree->Painter() : nullptr;
    if (P) {
        P->SetHTMLNormalFont(HTMLFont[0]);
        P->SetHTMLBoldFont(HTMLFont[1]);
        P->SetHTMLItalicFont(HTMLFont[2]);
        P->SetHTMLBoldItalicFont(HTMLFont[3]);
    }
    if (FPageTree)
        for (TPDFFontBase* F : HTMLFont) FPageTree->UseFont(F);
    if (P)
        for (const std::string& T : HTMLEquivalentTags)
            if (const size_t Eq = T.find('='); Eq != std::string::npos)
                P->SetHTMLTagEquivalent(TrimA(std::string_view(T).substr(0, Eq)),
                                        TrimA(std::string_view(T).substr(Eq + 1)));
}

bool TPDFDocument::SetHTMLOption(std::string_view OptionName, std::string_view OptionValue) {
    if (OptionName == "EquivalentTag" && OptionValue.find('=') != std::string_view::npos) {
        std::string V(OptionValue);
        for (char& C : V)
            if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
        HTMLEquivalentTags.push_back(std::move(V));
    }
    return false;
}

}  // namespace velmo
