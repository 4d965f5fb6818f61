// Content streams of the selected page: selecting, adding, moving,
// deleting, combining, reading and replacing them, wrapping them (graphics
// state, optional content, balancing), a page matrix before all content,
// tag replacement, and page normalization, which bakes the rotation and the
// crop box offset into the content.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "api/Normalization.h"
#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "core/Rectangle.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

// ---------------------------------------------------------------------------
// The normalization's figures

int32_t NormalizedPageRotation(int32_t Rotation) {
    int32_t R = ((Rotation / 90) % 4) * 90;
    if (R < 0) R += 360;
    return R;
}

TVPLAffine ComposeAffine(const TVPLAffine& M, const TVPLAffine& N) {
    TVPLAffine R;
    R.A = M.A * N.A + M.B * N.C;
    R.B = M.A * N.B + M.B * N.D;
    R.C = M.C * N.A + M.D * N.C;
    R.D = M.C * N.B + M.D * N.D;
    R.E = M.E * N.A + M.F * N.C + N.E;
    R.F = M.E * N.B + M.F * N.D + N.F;
    return R;
}

TVPLNormalization ComputeNormalization(double L, double B, double W, double H, int32_t Rotation) {
    TVPLNormalization N;
    N.Rotation = NormalizedPageRotation(Rotation);
    const bool Turned = N.Rotation == 90 || N.Rotation == 270;
    N.NewWidth = Turned ? H : W;
    N.NewHeight = Turned ? W : H;
    auto Num = [](double V) { return FormatNumber(V, 4); };
    TVPLAffine Turn;
    switch (N.Rotation) {
    case 90:
        Turn = {0, -1, 1, 0, 0, W};
        N.Matrix = "0 -1 1 0 0 " + Num(W) + " cm ";
        break;
    case 180:
        Turn = {-1, 0, 0, -1, W, H};
        N.Matrix = "-1 0 0 -1 " + Num(W) + " " + Num(H) + " cm ";
        break;
    case 270:
        Turn = {0, 1, -1, 0, H, 0};
        N.Matrix = "0 1 -1 0 " + Num(H) + " 0 cm ";
        break;
    default:
        break;
    }
    N.Matrix += "1 0 0 1 " + Num(-L) + " " + Num(-B) + " cm";
    // Content runs through the offset first, then the turn.
    N.Transform = ComposeAffine(TVPLAffine{1, 0, 0, 1, -L, -B}, Turn);
    N.Rotation2x2 = {Turn.A, Turn.B, Turn.C, Turn.D, 0, 0};
    return N;
}

namespace {

// Plain decimal with up to 15 significant digits and a point, whatever the
// process locale: never an exponent, never "-0". Values too small to tell
// from 0 in a content stream, and values that are no numbers, are 0.
std::string ContentMatrixNumber(double V) {
    if (!std::isfinite(V) || std::fabs(V) < 1e-20) return "0";
    char Buf[64];
    // d.dddddddddddddde±x: the 15 significant digits and the exponent.
    const auto Res = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(V),
                                   std::chars_format::scientific, 14);
    const std::string_view Text(Buf, static_cast<size_t>(Res.ptr - Buf));
    const size_t EPos = Text.find('e');
    std::string Digits;
    for (char C : Text.substr(0, EPos))
        if (C != '.') Digits += C;
    int32_t Exp = 0;
    std::from_chars(Text.data() + EPos + 1 + (Text[EPos + 1] == '+' ? 1 : 0),
                    Text.data() + Text.size(), Exp);
    std::string Int, Frac;
    if (Exp >= 0) {
        const size_t IntLen = static_cast<size_t>(Exp) + 1;
        if (IntLen >= Digits.size()) {
            Int = Digits + std::string(IntLen - Digits.size(), '0');
        } else {
            Int = Digits.substr(0, IntLen);
            Frac = Digits.substr(IntLen);
        }
    } else {
        Int = "0";
        Frac = std::string(static_cast<size_t>(-Exp - 1), '0') + Digits;
    }
    while (!Frac.empty() && Frac.back() == '0') Frac.pop_back();
    std::string R = V < 0 ? "-" : "";
    R += Int;
    if (!Frac.empty()) R += "." + Frac;
    return R == "-0" ? "0" : R;
}

TPDFObject* FollowContentRef(TPDFObject* O) {
    if (auto* R = ObjAs<TPDFIndRef>(O)) return R->Obj();
    return O;
}

// Turns the appearances of a page's annotations with the page. An
// appearance stream may be shared with annotations of other pages, and an
// appearance dictionary with other annotations: the annotation gets its own
// appearance dictionary, and the page its own turned copy of each stream
// (one copy however many of its annotations use the stream).
class TAppearanceTurner {
public:
    TAppearanceTurner(TPDFDocument* Doc, const TVPLAffine& Turn)
        : FDoc(Doc), FStore(Doc->Structure()), FTurn(Turn) {}

    // Every appearance (normal, rollover, down; each state of a dictionary
    // of states) of the annotation.
    void TurnAnnot(TPDFDictionary* Annot) {
        auto* AP = ObjAs<TPDFDictionary>(Annot->FindValueByKeyName("AP", true));
        if (AP == nullptr) return;
        TPDFDictionary* NewAP = FStore->NewDictionary();
        NewAP->Assign(AP);
        bool Changed = false;
        for (const char* Kind : {"N", "R", "D"}) {
            TPDFObject* Item = AP->FindValueByKeyName(Kind, false);
            TPDFObject* V = FollowContentRef(Item);
            if (ObjAs<TPDFStream>(V)) {
                if (TPDFObject* Ref = TurnedRef(Item)) {
                    NewAP->Add(Kind, Ref);
                    Changed = true;
                }
            } else if (auto* States = ObjAs<TPDFDictionary>(V)) {
                TPDFDictionary* NewStates = FStore->NewDictionary();
                NewStates->Assign(States);
                for (const TPDFEntry& E : States->GetEntries())
                    if (E.Key != nullptr)
                        if (TPDFObject* Ref = TurnedRef(E.Value)) NewStates->Add(E.Key->Name(), Ref);
                NewAP->Add(Kind, NewStates);
                Changed = true;
            }
        }
        if (Changed) Annot->Add("AP", NewAP);
        else FStore->RemoveObject(NewAP);
    }

private:
    // A reference to this page's turned copy of the stream Item names; nil
    // when it is no stream, its /Matrix is no six numbers or its data cannot
    // be read (the appearance is then left as it is).
    TPDFObject* TurnedRef(TPDFObject* Item) {
        auto* S = ObjAs<TPDFStream>(FollowContentRef(Item));
        if (S == nullptr || S->FDictionary == nullptr) return nullptr;
        if (const auto It = FCopies.find(S); It != FCopies.end())
            return FStore->NewIndirectRef(It->second, 0);
        TVPLAffine Old;
        if (TPDFObject* MObj = S->FDictionary->FindValueByKeyName("Matrix", true)) {
            auto* M = ObjAs<TPDFArray>(MObj);
            if (M == nullptr || M->Count() != 6) return nullptr;
            double V[6];
            for (int32_t I = 0; I < 6; ++I) {
                auto* N = ObjAs<TPDFNumeric>(FollowContentRef(M->GetItem(I)));
                if (N == nullptr) return nullptr;
                V[I] = N->AsDouble();
            }
            Old = {V[0], V[1], V[2], V[3], V[4], V[5]};
        }
        std::string Data = S->GetDecodedStream();
        if (Data.empty() && !S->FStream.empty()) return nullptr;
        TPDFStream* Copy = FStore->NewStream(std::move(Data), true);
        for (const TPDFEntry& E : S->FDictionary->GetEntries()) {
            if (E.Key == nullptr) continue;
            const std::string& Key = E.Key->Name();
            if (Key == "Length" || Key == "Filter" || Key == "DecodeParms" || Key == "DL" ||
                Key == "Matrix")
                continue;
            Copy->FDictionary->Add(Key, E.Value);
        }
        const TVPLAffine New = ComposeAffine(Old, FTurn);
        Copy->FDictionary->Add("Matrix",
                               FStore->NewDoubleArray({New.A, New.B, New.C, New.D, New.E, New.F}));
        TPDFIndRef* Ref = FDoc->NewObjRef(Copy);
        FCopies.emplace(S, Ref->ObjNum);
        return Ref;
    }

    TPDFDocument* FDoc;
    TPDFStructure* FStore;
    TVPLAffine FTurn;
    std::unordered_map<const TPDFObject*, int32_t> FCopies;
};

// The annotations of the selected page move and turn with its content.
void NormalizePageAnnots(TPDFAnnotsBase* Annots, const TVPLNormalization& N, TPDFDocument* Doc) {
    if (Annots == nullptr) return;
    std::unordered_set<const TPDFObject*> Done;
    TAppearanceTurner Turner(Doc, N.Rotation2x2);
    const int32_t Count = Annots->Count();
    const TVPLAffine& T = N.Transform;
    for (int32_t I = 0; I < Count; ++I) {
        TPDFDictionary* D = Annots->GetAnnotDict(I);
        if (D == nullptr || !Done.insert(D).second) continue;
        TPDFRectangle R(Annots->GetAnnotRect(I));
        if (R.IsRectangle()) {
            const double X1 = R.Left(), Y1 = R.Bottom(), X2 = R.Right(), Y2 = R.Top();
            const double PX1 = T.A * X1 + T.C * Y1 + T.E, PY1 = T.B * X1 + T.D * Y1 + T.F;
            const double PX2 = T.A * X2 + T.C * Y2 + T.E, PY2 = T.B * X2 + T.D * Y2 + T.F;
            R.SetLeft(std::min(PX1, PX2));
            R.SetBottom(std::min(PY1, PY2));
            R.SetRight(std::max(PX1, PX2));
            R.SetTop(std::max(PY1, PY2));
        }
        if (N.Rotation != 0) {
            Annots->SetRotation(I, NormalizedPageRotation(Annots->GetRotation(I) - N.Rotation));
            Turner.TurnAnnot(D);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Streams of the selected page

int32_t TVelmoPDFImpl::ContentStreamCount() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree ? Tree->LayerCount() : 0;
}

int32_t TVelmoPDFImpl::SelectContentStream(int32_t NewIndex) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return 0;
    const double Size = PainterTextSize();
    Tree->SetLayer(NewIndex);
    ReselectFont(Size);
    return Tree->Layer() == NewIndex ? 1 : 0;
}

int32_t TVelmoPDFImpl::NewContentStream() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return 0;
    const double Size = PainterTextSize();
    const int32_t R = Tree->NewLayer();
    ReselectFont(Size);
    return R;
}

int32_t TVelmoPDFImpl::MoveContentStream(int32_t FromPosition, int32_t ToPosition) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->MoveLayer(FromPosition, ToPosition) ? 1 : 0;
}

int32_t TVelmoPDFImpl::DeleteContentStream() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr || Tree->LayerCount() < 2) return 0;
    return Tree->DeleteLayer() ? 1 : 0;
}

int32_t TVelmoPDFImpl::CombineContentStreams() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return 0;
    const bool Done = Tree->CombineLayers();
    SelectPage(SelectedPage());
    return Done ? 1 : 0;
}

std::string TVelmoPDFImpl::GetContentStreamToString() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree ? Tree->ExtractContent() : std::string();
}

int32_t TVelmoPDFImpl::SetContentStreamFromString(const std::string& Source) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return 1;
    Tree->SetContent(Source);
    if (TPDFPainter* P = Painter()) P->SetSource(Source);
    return 1;
}

std::string TVelmoPDFImpl::GetPageContentToString() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return {};
    // The streams are read where they are, so the current one and the
    // painter's state stay as they were.
    Tree->FlushPainter();
    std::string All;
    const int32_t Count = Tree->LayerCount();
    for (int32_t I = 0; I < Count; ++I) {
        if (I > 0) All += ' ';
        if (TPDFStream* S = Tree->FPageContent[static_cast<size_t>(I)]) All += S->GetDecodedStream();
    }
    return All;
}

int32_t TVelmoPDFImpl::SetPageContentFromString(const std::string& Source) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return 1;
    CombineContentStreams();
    // A page without streams gets one, so the content is not lost.
    if (Tree->LayerCount() == 0) NewContentStream();
    return SetContentStreamFromString(Source);
}

int32_t TVelmoPDFImpl::EditableContentStream() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->CanDraw() ? 1 : 0;
}

int32_t TVelmoPDFImpl::ContentStreamSafe() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->VelmoPDFLayer() ? 1 : 0;
}

int32_t TVelmoPDFImpl::UseUnsafeContentStreams(int32_t SafetyLevel) {
    if (SafetyLevel < 0 || SafetyLevel > 1) return 0;
    FSelDoc->SetUseUnsafeLayers(SafetyLevel == 1);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree && Tree->LayerCount() > 1 && Tree->Layer() == Tree->LayerCount() &&
        Tree->ExtractContent().empty())
        DeleteContentStream();
    return 1;
}

int32_t TVelmoPDFImpl::RemoveSharedContentStreams() {
    if (FSelDoc->GetEncrypted() != peDecrypted) return 0;
    return FSelDoc->RemoveSharedLayers() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Wrapping the current stream

int32_t TVelmoPDFImpl::EncapsulateContentStream() {
    const std::string Content = GetContentStreamToString();
    SetContentStreamFromString("q " + Content + " Q ");
    if (TPDFPainter* P = Painter()) P->ChangeAll();
    return 1;
}

int32_t TVelmoPDFImpl::BalanceContentStream() {
    const std::string Content = GetContentStreamToString();
    std::unique_ptr<TPDFContentStreamStackBalancerBase> Balancer = NewPageStackBalancer(FServices.get());
    Balancer->Process(Content);
    // Restores without a save pop the extra saves before the content, not
    // the wrapping one.
    SetContentStreamFromString("q " + Balancer->GetBalancingPrefix() + Content + " Q " +
                               Balancer->GetBalancingSuffix());
    if (TPDFPainter* P = Painter()) P->ChangeAll();
    return 1;
}

int32_t TVelmoPDFImpl::SetContentStreamOptional(int32_t OptionalContentGroupID) {
    TPDFIndRef* Group = FindOCGRef(OptionalContentGroupID);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Group == nullptr || Tree == nullptr) return 0;
    const std::string Name = Tree->UseOCG(Group);
    if (Name.empty()) return 0;
    const std::string Content = GetContentStreamToString();
    SetContentStreamFromString("q /OC /" + Name + " BDC " + Content + " EMC Q ");
    if (TPDFPainter* P = Painter()) P->ChangeAll();
    return 1;
}

int32_t TVelmoPDFImpl::AddPageMatrix(double XScale, double YScale, double XOffset, double YOffset) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr || Tree->Page() < 1 || Tree->ThisPage() == nullptr) return 0;
    const int32_t K = NewContentStream();
    if (K == 0) return 0;
    SetContentStreamFromString(ContentMatrixNumber(XScale) + " 0 0 " + ContentMatrixNumber(YScale) +
                               " " + ContentMatrixNumber(XOffset) + " " +
                               ContentMatrixNumber(YOffset) + " cm ");
    MoveContentStream(K, 1);
    return 1;
}

int32_t TVelmoPDFImpl::ReplaceTag(const std::u16string& Tag, const std::u16string& NewValue) {
    const std::string Content = GetPageContentToString();
    const std::string From = WideToAnsi(Tag);
    const std::string To = WideToAnsi(NewValue);
    // One pass from left to right: what was inserted is never searched
    // again, so a new value that holds the tag cannot loop.
    std::string Result;
    int32_t Count = 0;
    if (From.empty()) {
        Result = Content;
    } else {
        Result.reserve(Content.size());
        size_t Pos = 0;
        for (;;) {
            const size_t Hit = Content.find(From, Pos);
            if (Hit == std::string::npos) break;
            Result.append(Content, Pos, Hit - Pos);
            Result += To;
            Pos = Hit + From.size();
            ++Count;
        }
        Result.append(Content, Pos, std::string::npos);
    }
    SetPageContentFromString(Result);
    return Count;
}

int32_t TVelmoPDFImpl::CompressContent() {
    // The document moves through its pages; the selected one is selected
    // again however compressing ends.
    const int32_t Page = SelectedPage();
    try {
        FSelDoc->Compress();
    } catch (const std::exception&) {
        SelectPage(Page);
        throw;
    }
    SelectPage(Page);
    return 1;
}

int32_t TVelmoPDFImpl::CompressPage() {
    const int32_t Page = SelectedPage();
    FSelDoc->CompressPage(Page);
    SelectPage(Page);
    return 1;
}

int32_t TVelmoPDFImpl::BeginPageUpdate() {
    if (TPDFPainter* P = Painter()) P->BeginUpdate();
    return 1;
}

int32_t TVelmoPDFImpl::EndPageUpdate() {
    if (TPDFPainter* P = Painter()) P->EndUpdate();
    return 1;
}

// ---------------------------------------------------------------------------
// Page normalization

int32_t TVelmoPDFImpl::NormalizePage(int32_t NormalizeOptions) {
    if (NormalizeOptions < 0 || NormalizeOptions > 3) return 0;
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr || Tree->Page() < 1 || Tree->ThisPage() == nullptr) return 0;
    // Everything is read and written in points; the document's units and
    // origin are not touched.
    const double L = Tree->PageBoxProperties("CropBox", pdLeft);
    const double B = Tree->PageBoxProperties("CropBox", pdBottom);
    const double W = Tree->PageBoxProperties("CropBox", pdWidth);
    const double H = Tree->PageBoxProperties("CropBox", pdHeight);
    // A page without a usable box would end up with empty boxes.
    if (!(W > 0) || !(H > 0)) return 0;
    const TVPLNormalization N = ComputeNormalization(L, B, W, H, FSelDoc->PageRotation());

    // The streams first, so that a page that cannot take them is left as
    // it was.
    std::string Open = "q " + N.Matrix + " ";
    std::string Close = " Q ";
    if (NormalizeOptions == 1 || NormalizeOptions == 3) {
        std::unique_ptr<TPDFContentStreamStackBalancerBase> Balancer = NewPageStackBalancer(FServices.get());
        Balancer->Process(GetPageContentToString());
        // Restores without a save pop these extra saves, not the one that
        // holds the matrix, so the rest of the content stays turned.
        Open += Balancer->GetBalancingPrefix();
        Close += Balancer->GetBalancingSuffix();
    }
    const int32_t First = NewContentStream();
    if (First == 0) return 0;
    SetContentStreamFromString(Open);
    MoveContentStream(First, 1);
    if (NewContentStream() != 0) SetContentStreamFromString(Close);

    FSelDoc->RotatePage(0);
    // New arrays: a box array may be shared with other pages.
    TPDFStructure* Store = FSelDoc->Structure();
    for (const char* Box : {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"})
        Tree->ThisPage()->Add(Box, Store->NewDoubleArray({0, 0, N.NewWidth, N.NewHeight}));
    if (N.Rotation != 0 || L != 0 || B != 0) NormalizePageAnnots(Tree->Annots(), N, FSelDoc);
    FSelDoc->ReloadFormData();
    return 1;
}

}  // namespace velmo
