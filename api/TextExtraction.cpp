// Text of the selected page: as one text in several formats, as a list of
// text blocks kept by the document and read by ID, the page's content split
// into a graphics and a text stream, the document's extraction options, and
// the page boxes of a page range.
#include <algorithm>
#include <bit>
#include <exception>
#include <cstdint>
#include <iterator>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "core/StringHelpers.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"
#include "render/TextFunnelBase.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Funnel set-up and the document's text-block lists

std::unique_ptr<TPDFTextFunnelBase> TVelmoPDFImpl::NewPageTextFunnel(
    const TVPLExtractionOptions& Options, bool ForPageText) {
    std::unique_ptr<TPDFTextFunnelBase> Funnel = NewTextFunnel(FRenderServices.get());
    TPDFPageTree* Tree = FSelDoc->PageTree();
    Funnel->SetOrigin(FSelDoc->FOrigin);
    Funnel->SetScale(FSelDoc->FScale);
    if (Tree) Funnel->SetPageSize(Tree->PageWidth(), Tree->PageHeight());
    Funnel->SetExtractionOptions(Options, ForPageText);
    if (Options.HasArea)
        Funnel->SetArea(Options.AreaLeft, Options.AreaTop, Options.AreaWidth, Options.AreaHeight);
    return Funnel;
}

TPDFTextListBase* TVelmoPDFImpl::FindTextBlocks(int32_t ID) const {
    auto* Obj = static_cast<TObject*>(IDToObject(ID, TVPLIDKind::idTextBlocks));
    if (Obj == nullptr) return nullptr;
    // A document frees its lists when it is reloaded or emptied; only a list
    // one of the open documents still holds is read.
    for (const auto& Doc : FDocs)
        if (Doc->IsTextList(Obj)) return dynamic_cast<TPDFTextListBase*>(Obj);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Page text

std::u16string TVelmoPDFImpl::GetPageText(int32_t ExtractOptions) {
    if (ExtractOptions < 0 || ExtractOptions > 8) return {};
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return {};
    if (ExtractOptions <= 2)
        return Tree->ExtractText(ExtractOptions, nullptr, FSelDoc->GetViewOCGList());
    std::unique_ptr<TPDFTextFunnelBase> Funnel =
        NewPageTextFunnel(PageTextOptions(FSelDoc->TextExtractOptions, ExtractOptions), true);
    SetUpPageTextFunnel(*Funnel, ExtractOptions);
    return Tree->ExtractText(ExtractOptions, Funnel.get(), FSelDoc->GetViewOCGList());
}

int32_t TVelmoPDFImpl::ExtractPageTextBlocks(int32_t ExtractOptions) {
    if (ExtractOptions != 3 && ExtractOptions != 4) return 0;
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return 0;
    TObject* List = nullptr;
    std::unique_ptr<TPDFTextFunnelBase> Funnel =
        NewPageTextFunnel(FSelDoc->TextExtractOptions, false);
    Funnel->SetSplitWords(ExtractOptions == 4);
    List = Tree->GetTextList(ExtractOptions, Funnel.get(), FSelDoc->GetViewOCGList());
    if (List == nullptr) return 0;
    return ObjectToID(List, TVPLIDKind::idTextBlocks, FSelDoc);
}

// ---------------------------------------------------------------------------
// Text blocks

int32_t TVelmoPDFImpl::GetTextBlockCount(int32_t TextBlockListID) {
    const TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    return List ? List->TextCount() : 0;
}

std::u16string TVelmoPDFImpl::GetTextBlockText(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    return List ? List->TextString(Index) : std::u16string();
}

std::u16string TVelmoPDFImpl::GetTextBlockFontName(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    return List ? AnsiToWide(List->TextFontName(Index)) : std::u16string();
}

double TVelmoPDFImpl::GetTextBlockFontSize(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    return List ? List->TextFontSize(Index) : 0.0;
}

int32_t TVelmoPDFImpl::GetTextBlockColorType(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    return List ? List->TextColorType(Index) : 0;
}

double TVelmoPDFImpl::GetTextBlockColor(int32_t TextBlockListID, int32_t Index,
                                    int32_t ColorComponent) {
    const TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    return List ? List->TextColor(Index, ColorComponent) : 0.0;
}

double TVelmoPDFImpl::GetTextBlockBound(int32_t TextBlockListID, int32_t Index, int32_t BoundIndex) {
    const TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    if (List == nullptr) return 0.0;
    // The list's -1 for a block or corner that does not exist stays -1: made
    // into a coordinate it would look like a real one.
    if (Index < 1 || Index > List->TextCount() || BoundIndex < 1 || BoundIndex > 8) return -1;
    double V = List->TextBounds(Index, BoundIndex);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    const int32_t Origin = FSelDoc->FOrigin;
    if (BoundIndex % 2 == 1) {
        if ((Origin == 2 || Origin == 3) && Tree) V = Tree->PageWidth() - V;
    } else {
        if ((Origin == 1 || Origin == 2) && Tree) V = Tree->PageHeight() - V;
    }
    return V * FSelDoc->FScale;
}

double TVelmoPDFImpl::GetTextBlockCharWidth(int32_t TextBlockListID, int32_t Index, int32_t CharIndex) {
    const TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    if (List == nullptr) return 0.0;
    const double W = List->TextCharWidth(Index, CharIndex);
    // -1 marks a character without a width; it is no width to scale.
    return W == -1 ? W : W * FSelDoc->FScale;
}

std::u16string TVelmoPDFImpl::GetTextBlockAsString(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    if (List == nullptr) return {};
    TPDFPageTree* Tree = FSelDoc->PageTree();
    const double W = Tree ? Tree->PageWidth() : 0, H = Tree ? Tree->PageHeight() : 0;
    return List->TextBlockAsString(Index, FSelDoc->FOrigin, W, H, FSelDoc->FScale);
}

int32_t TVelmoPDFImpl::ReleaseTextBlocks(int32_t TextBlockListID) {
    TPDFTextListBase* List = FindTextBlocks(TextBlockListID);
    if (List == nullptr) return 0;
    for (const auto& Doc : FDocs) {
        if (!Doc->IsTextList(List)) continue;
        ForgetObject(static_cast<TObject*>(List));
        return Doc->ReleaseTextList(List) ? 1 : 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Splitting the page's content

int32_t TVelmoPDFImpl::SplitPageText(int32_t Options) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return 0;
    // The tree leaves the text stream selected for drawing; the painter
    // is set up afresh there and gets the selected font back.
    const double Size = PainterTextSize();
    bool Done = false;
    try {
        Done = Tree->SplitPageText(Options);
    } catch (const std::exception&) {
        ReselectFont(Size);
        throw;
    }
    ReselectFont(Size);
    return Done ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Extraction options

int32_t TVelmoPDFImpl::SetTextExtractionWordGap(double NewWordGap) {
    FSelDoc->TextExtractOptions.WordGap = NewWordGap;
    return 1;
}

int32_t TVelmoPDFImpl::SetTextExtractionOptions(int32_t OptionID, int32_t NewValue) {
    if (NewValue != 0 && NewValue != 1) return 0;
    TVPLExtractionOptions& O = FSelDoc->TextExtractOptions;
    bool* const Flags[] = {&O.IgnoreFont,           &O.IgnoreColor,      &O.IgnoreBlocks,
                           &O.OutputCMYK,           &O.SortBlocks,       &O.IgnoreDescenders,
                           &O.IgnoreOverlaps,       &O.IgnoreDuplicates, &O.SplitOnDoubleSpace,
                           &O.TrimCharsOutsideArea, &O.SpecialMatch,     &O.IgnoreRotated,
                           &O.TrimWhitespace,       &O.OutputNonAscii,   &O.RemoveUnderscoreLines};
    if (OptionID < 1 || OptionID > static_cast<int32_t>(std::size(Flags))) return 0;
    *Flags[OptionID - 1] = NewValue == 1;
    return 1;
}

int32_t TVelmoPDFImpl::SetTextExtractionArea(double Left, double Top, double Width, double Height) {
    TVPLExtractionOptions& O = FSelDoc->TextExtractOptions;
    O.HasArea = Width != 0 && Height != 0;
    if (!O.HasArea) return 2;
    O.AreaLeft = XToPoints(Left);
    O.AreaTop = YToPoints(Top);
    O.AreaWidth = UnitsToPoints(Width);
    O.AreaHeight = UnitsToPoints(Height);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextExtractionScaling(int32_t Options, double Horizontal, double Vertical) {
    if (Options != 0 || !(Horizontal >= 1) || !(Vertical >= 1)) return 0;
    FSelDoc->TextExtractOptions.HorzScaleFactor = Horizontal;
    FSelDoc->TextExtractOptions.VertScaleFactor = Vertical;
    return 1;
}

// ---------------------------------------------------------------------------
// Page metrics

namespace {

double NumberOf(TPDFObject* O) {
    if (auto* R = ObjAs<TPDFIndRef>(O)) O = R->Obj();
    auto* N = ObjAs<TPDFNumeric>(O);
    return N ? N->AsDouble() : 0.0;
}

// The four entries of a box array; false when it is no array of four.
bool BoxOf(TPDFObject* O, double Box[4]) {
    auto* A = ObjAs<TPDFArray>(O);
    if (A == nullptr || A->Count() != 4) return false;
    for (int32_t I = 0; I < 4; ++I) Box[I] = NumberOf(A->GetItem(I));
    return true;
}

void AppendLittleEndian(std::string& Out, double V) {
    uint64_t Bits = std::bit_cast<uint64_t>(V);
    for (int I = 0; I < 8; ++I) {
        Out += static_cast<char>(Bits & 0xFF);
        Bits >>= 8;
    }
}

}  // namespace

std::string TVelmoPDFImpl::GetPageMetricsToString(int32_t StartPage, int32_t EndPage, int32_t Options) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr || (Options != 1 && Options != 2)) return {};
    const int32_t Count = Tree->PageCount();
    auto Clamp = [Count](int32_t P) { return std::max(1, std::min(P, Count)); };
    StartPage = Clamp(StartPage);
    EndPage = Clamp(EndPage);
    std::string Out;
    for (int32_t P = StartPage; P <= EndPage && P <= Count; ++P) {
        TPDFDictionary* Page = Tree->GetPage(P);
        // The page's own entry or the nearest one up its /Parent chain; the
        // climb stops where the chain comes back to a node it has seen.
        double V[9] = {};
        if (!BoxOf(FSelDoc->GetPageInheritedValue(Page, "MediaBox"), V)) std::fill(V, V + 4, 0.0);
        if (!BoxOf(FSelDoc->GetPageInheritedValue(Page, "CropBox"), V + 4))
            std::copy(V, V + 4, V + 4);
        V[8] = NumberOf(FSelDoc->GetPageInheritedValue(Page, "Rotate"));
        if (Options == 1) {
            for (double X : V) AppendLittleEndian(Out, X);
        } else {
            for (int I = 0; I < 9; ++I) {
                if (I > 0) Out += '\t';
                Out += FormatNumber(V[I], 4);
            }
            Out += "\r\n";
        }
    }
    return Out;
}

}  // namespace velmo
