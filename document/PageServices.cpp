#include "document/PageServices.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <utility>

#include "core/Diagnostics.h"
#include "core/Structure.h"

#include "document/PageTree.h"

namespace velmo {

std::string TPDFPainterBase::GetSource() const {
    if (!FContent.empty() && FContent.back() == '\n') return FContent;
    return FContent + '\n';
}

void TPDFPainterBase::SetSource(std::string_view Value) {
    CutBack(0);
    FContent.assign(Value);
    if (!FContent.empty() && FContent.back() != ' ') FContent += ' ';
}

void TPDFPainterBase::Clear() {
    CutBack(0);
    FContent.clear();
    Changed();
}

void TPDFRendererBase::Render() { FErrorDesc = "No renderer installed"; }

TPDFDiagnostics* TPDFRendererBase::Diagnostics() const {
    TPDFStructure* Owner = FPageDict ? FPageDict->Owner() : nullptr;
    return Owner ? Owner->Diagnostics : nullptr;
}

void TPDFRendererBase::NoteRenderProblem(std::string Text, TVPLErrorKind Code, int32_t ObjNum) {
    if (FErrorDesc.empty()) FErrorDesc = Text;
    NoteDiagnostic(Diagnostics(), Code, std::move(Text), ObjNum);
}

void TPDFRendererBase::NoteRenderProblem(const std::exception& E, std::string Text) {
    if (FErrorDesc.empty()) FErrorDesc = Text;
    if (TPDFDiagnostics* List = Diagnostics()) {
        const auto* Own = dynamic_cast<const EVelmoError*>(&E);
        List->Add(Own ? Own->Kind() : ekInternal, std::move(Text), Own ? Own->ObjectNumber() : 0,
                  Own ? Own->Offset() : -1);
    }
}

void TPDFRendererBase::SetCairoTarget(std::u16string_view CairoFileName, HDC Target, bool ErasePage,
                                      int32_t OffsetX, int32_t OffsetY) {
    FCairoFileName.assign(CairoFileName);
    FCairoTarget = Target;
    FCairoErasePage = ErasePage;
    FCairoOffsetX = OffsetX;
    FCairoOffsetY = OffsetY;
}

void TPDFRendererBase::SetKPLRTarget(std::u16string_view KPLRFileName, HDC Target, bool ErasePage,
                                     int32_t OffsetX, int32_t OffsetY) {
    FKPLRFileName.assign(KPLRFileName);
    FKPLRTarget = Target;
    FKPLRErasePage = ErasePage;
    FKPLROffsetX = OffsetX;
    FKPLROffsetY = OffsetY;
}

void TPDFRendererBase::SetKPLRMemoryTarget(std::u16string_view KPLRFileName, void* Target,
                                           int32_t Width, int32_t Height, int32_t BitsPerPixel,
                                           bool ErasePage, int32_t OffsetX, int32_t OffsetY) {
    FKPLRFileName.assign(KPLRFileName);
    FKPLRMemoryTarget = Target;
    FKPLRMemoryWidth = Width;
    FKPLRMemoryHeight = Height;
    FKPLRMemoryBitsPerPixel = BitsPerPixel;
    FKPLRErasePage = ErasePage;
    FKPLROffsetX = OffsetX;
    FKPLROffsetY = OffsetY;
}

void TPDFRendererBase::SetDeviceContextTarget(HDC Target, bool ErasePage, int32_t OffsetX,
                                              int32_t OffsetY) {
    FDeviceContextTarget = Target;
    FDeviceContextErasePage = ErasePage;
    FDeviceContextOffsetX = OffsetX;
    FDeviceContextOffsetY = OffsetY;
}

namespace {
int32_t ClampToInt32(int64_t V) {
    return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}
}  // namespace

void TPDFRendererBase::AddToInitialClip(int32_t ClipLeft, int32_t ClipTop, int32_t ClipWidth,
                                        int32_t ClipHeight) {
    TKPLRPrinterBBox Box;
    Box.Left = ClipLeft;
    Box.Top = ClipTop;
    Box.Right = ClampToInt32(int64_t{ClipLeft} + ClipWidth);
    Box.Bottom = ClampToInt32(int64_t{ClipTop} + ClipHeight);
    FClipBBoxArray.push_back(Box);
}

}  // namespace velmo
