// What the control skinners' tests share: our built-in skin in a component
// of its own, a shown form skinned the way the manager does it, and the
// skin cells as pictures to build expected pixels from.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/components/Forms.h"
#include "skin/SkinData.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinPictures.h"

namespace velmo::controlskintest {

// Our built-in skin with the main window's choice of what is skinned.
inline std::unique_ptr<TSkinData> OwnSkinData() { return skintest::MainWindowSkinData(); }

// Skins a shown form as the manager does and delivers the start message,
// which discovers its controls.
inline TWndSkinForm* SkinForm(vcl::TForm& F, TSkinData& D) {
    auto* SF = new TWndSkinForm(&F);
    SF->Hwnd = F.Handle();
    SF->formclass = vcl::Widen(F.ClassName());
    SF->InitTform(&D, &F);
    SendMessageW(F.Handle(), SM_SKINSTART, 0, 1000);
    return SF;
}

// The skinner of a class listed for Target (a control or a window).
template <class T>
T* SkinnerOf(TWndSkinForm& SF, const void* Target) {
    for (TSkinControl* S : SF.Controllist)
        if (S && (S->control == Target || S->hwnd == Target))
            if (auto* R = dynamic_cast<T*>(S)) return R;
    return nullptr;
}

// Cell I of N of a side-by-side strip.
inline skindrawtest::TPicture Cell(const TBitmap& Strip, int I, int N) {
    const int W = Strip.Width() / (N > 0 ? N : 1);
    skindrawtest::TPicture Whole(Strip);
    skindrawtest::TPicture Out(W, Strip.Height());
    skindrawtest::Stretch(Out, 0, 0, W, Strip.Height(), Whole, int64_t(I - 1) * W, 0, W,
                          Strip.Height());
    return Out;
}

// Pic stretched to W x H.
inline skindrawtest::TPicture Sized(const skindrawtest::TPicture& Pic, int W, int H) {
    skindrawtest::TPicture Out(W, H);
    skindrawtest::Stretch(Out, 0, 0, W, H, Pic, 0, 0, Pic.W, Pic.H);
    return Out;
}

// The part R of a picture.
inline skindrawtest::TPicture Part(const skindrawtest::TPicture& Pic, const RECT& R) {
    skindrawtest::TPicture Out(R.right - R.left, R.bottom - R.top);
    for (int Y = 0; Y < Out.H; ++Y)
        for (int X = 0; X < Out.W; ++X)
            if (Pic.In(R.left + X, R.top + Y)) Out.At(X, Y) = Pic.At(R.left + X, R.top + Y);
    return Out;
}

// The screen pixels of a top-level window's area R (screen coordinates).
inline skindrawtest::TPicture Screen(HWND Top, const RECT& R) {
    skindrawtest::TPicture Out(R.right - R.left, R.bottom - R.top);
    const TBitmap* Fb = GetWindowFramebuffer(Top);
    RECT W{};
    GetWindowRect(Top, &W);
    if (!Fb) return Out;
    for (int Y = 0; Y < Out.H; ++Y)
        for (int X = 0; X < Out.W; ++X) {
            const int Px = R.left - W.left + X, Py = R.top - W.top + Y;
            if (Px >= 0 && Py >= 0 && Px < Fb->Width() && Py < Fb->Height())
                Out.At(X, Y) = uint32_t(Fb->GetPixel(Px, Py)) & 0xFFFFFF;
        }
    return Out;
}

// A solid strip of N cells, cell I coloured Colours[I - 1].
inline TBitmap SolidStrip(int CellW, int H, const std::vector<uint32_t>& Colours) {
    TBitmap B(CellW * int(Colours.size()), H);
    for (size_t I = 0; I < Colours.size(); ++I)
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < CellW; ++X) B.SetPixel(int(I) * CellW + X, Y, TColor(Colours[I]));
    return B;
}

}  // namespace velmo::controlskintest
