// The track-bar, up-down and progress-bar skinners: their painters over
// explicit state checked in tables and against pictures computed here from
// the skin's cells, and each skinner's message path once, on small
// stand-in windows that answer what the skinner asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/components/Controls.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Graphics.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinData.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinTrackSpin.h"
#include "tests/skin/SkinPictures.h"

namespace velmo {
namespace trackspintest {

using skindrawtest::Rgb;
using skindrawtest::TPicture;

constexpr uint32_t Face = Rgb(200, 200, 190);
constexpr uint32_t Shadow = Rgb(90, 90, 100);
constexpr uint32_t DkShadow = Rgb(20, 30, 40);
constexpr uint32_t Magenta = Rgb(255, 0, 255);

// A strip of N cells W x H, cell I (1-based) in Colours[I - 1].
TBitmap Cells(int W, int H, const std::vector<uint32_t>& Colours) {
    TPicture P(W * int(Colours.size()), H);
    for (size_t I = 0; I < Colours.size(); ++I)
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) P.At(int(I) * W + X, Y) = Colours[I];
    return skindrawtest::ToBitmap(P);
}

std::unique_ptr<TSkinData> BareSkin() {
    auto D = std::make_unique<TSkinData>(nullptr);
    D->Colors[3] = Face;
    D->Colors[7] = Shadow;
    D->Colors[8] = DkShadow;
    return D;
}

template <class T = TDataSkinObject>
std::unique_ptr<T> Object(const char16_t* Name, TBitmap Map, RECT r = {}) {
    auto O = std::make_unique<T>(Name);
    O->Map = std::move(Map);
    O->r = r;
    return O;
}

TPicture Canvas(int W, int H, uint32_t Fill) { return TPicture(W, H, Fill); }

// Pixels of a bitmap drawn by Paint (on a background of Fill).
template <class F>
TPicture Drawn(int W, int H, uint32_t Fill, F&& Paint) {
    TBitmap B = skindrawtest::ToBitmap(TPicture(W, H, Fill));
    {
        TCanvasLock L(B.Canvas());
        Paint(B.Canvas().Handle(), B);
    }
    return TPicture(B);
}

void FillBox(TPicture& P, RECT R, uint32_t C) {
    for (int Y = R.top; Y < R.bottom; ++Y)
        for (int X = R.left; X < R.right; ++X)
            if (P.In(X, Y)) P.At(X, Y) = C;
}

// --- Stand-in windows ------------------------------------------------------------------

// What a stand-in control answers and what reached its own procedure.
struct TStandIn {
    RECT Channel{}, Thumb{};
    int Pos = 0, Low = 0, High = 100;
    std::vector<UINT> Seen;
};
TStandIn Stand;

LRESULT StandInProc(HWND W, UINT M, WPARAM P, LPARAM L) {
    Stand.Seen.push_back(M);
    switch (M) {
        case TBM_GETCHANNELRECT:
            *reinterpret_cast<RECT*>(L) = Stand.Channel;
            return 0;
        case TBM_GETTHUMBRECT:
            *reinterpret_cast<RECT*>(L) = Stand.Thumb;
            return 0;
        case PBM_GETPOS:
            return Stand.Pos;
        case PBM_GETRANGE:
            return P ? Stand.Low : Stand.High;
        default:
            return DefWindowProcW(W, M, P, L);
    }
}

HWND StandInWindow(const char16_t* Class, DWORD Style, RECT R, HWND Parent) {
    WNDCLASSEXW C;
    C.lpfnWndProc = &StandInProc;
    C.lpszClassName = Class;
    RegisterClassExW(&C);
    return CreateWindowExW(0, Class, u"", Style | WS_VISIBLE | (Parent ? WS_CHILD : 0), R.left,
                           R.top, R.right - R.left, R.bottom - R.top, Parent, nullptr, nullptr,
                           nullptr);
}

bool Saw(UINT M) {
    for (UINT S : Stand.Seen)
        if (S == M) return true;
    return false;
}

// A runtime track bar: the component answers the skinner's questions in
// its own handling and records what reaches it.
class TTestTrackBar : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    const char* ClassName() const override { return "TTestTrackBar"; }
    void WndProc(vcl::TMessage& M) override {
        Seen.push_back(M.Msg);
        if (M.Msg == TBM_GETTHUMBRECT) {
            *reinterpret_cast<RECT*>(M.LParam) = Stand.Thumb;
            return;
        }
        vcl::TCustomControl::WndProc(M);
    }
    std::vector<UINT> Seen;
};

}  // namespace trackspintest

using namespace trackspintest;

class TrackSpinProgress : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        SetWindowHost(Host);
        Stand = TStandIn{};
        Parent =
            StandInWindow(u"TrackSpinParent", WS_OVERLAPPED, RECT{100, 100, 400, 300}, nullptr);
    }
    void TearDown() override {
        Skinners.clear();
        if (IsWindow(Parent)) DestroyWindow(Parent);
        // Loading a skin component makes the process-wide manager; later
        // tests start skinning from nothing.
        FreeSkinManager();
        SetWindowHost(std::make_shared<TNullHost>());
    }
    // A skinner of class T bound to the window Wnd.
    template <class T>
    T* Attach(HWND Wnd, TSkinData& D) {
        auto S = std::make_unique<T>(nullptr);
        S->Inithwnd(Wnd, &D, nullptr, nullptr);
        T* Raw = S.get();
        Skinners.push_back(std::move(S));
        return Raw;
    }

    std::shared_ptr<TNullHost> Host;
    HWND Parent = nullptr;
    std::vector<std::unique_ptr<TSkinControl>> Skinners;
};

TEST_F(TrackSpinProgress, Tables) {
    {
        SCOPED_TRACE("custom-draw answers per stage and item");
        struct TRow {
            DWORD Stage;
            DWORD_PTR Item;
            LRESULT Answer;
            TTrackPart Paint;
        };
        const TRow Rows[] = {
            {CDDS_PREPAINT, 0, CDRF_NOTIFYITEMDRAW, TTrackPart::None},
            {CDDS_ITEMPREPAINT, TBCD_TICS, CDRF_DODEFAULT, TTrackPart::None},
            {CDDS_ITEMPREPAINT, TBCD_THUMB, CDRF_SKIPDEFAULT, TTrackPart::Thumb},
            {CDDS_ITEMPREPAINT, TBCD_CHANNEL, CDRF_SKIPDEFAULT, TTrackPart::Channel},
            {CDDS_ITEMPREPAINT, 9, CDRF_DODEFAULT, TTrackPart::None},
            {CDDS_ITEMPOSTPAINT, TBCD_THUMB, CDRF_DODEFAULT, TTrackPart::None},
            {CDDS_POSTPAINT, 0, CDRF_DODEFAULT, TTrackPart::None},
            {CDDS_PREERASE, 0, CDRF_DODEFAULT, TTrackPart::None},
        };
        for (const TRow& R : Rows) {
            const TTrackDrawStep S = TrackBarDrawStep(R.Stage, R.Item);
            EXPECT_EQ(S.Answer, R.Answer) << R.Stage << "/" << R.Item;
            EXPECT_EQ(int(S.Paint), int(R.Paint)) << R.Stage << "/" << R.Item;
        }
    }

    const uint32_t L = Rgb(200, 0, 0), M = Rgb(0, 160, 0), Rt = Rgb(0, 0, 220);
    {
        SCOPED_TRACE("channel from the skin: ends copied, middle stretched, centred across");
        auto D = BareSkin();
        // 2 columns left, 6 middle, 2 right; 4 rows.
        D->TrackBar = Object(u"TrackBar", Cells(2, 4, {L}), RECT{2, 0, 2, 0});
        {
            TPicture P(10, 4);
            for (int Y = 0; Y < 4; ++Y)
                for (int X = 0; X < 10; ++X) P.At(X, Y) = X < 2 ? L : X < 8 ? M : Rt;
            D->TrackBar->Map = skindrawtest::ToBitmap(P);
        }
        for (RECT C : {RECT{10, 8, 60, 12}, RECT{5, 2, 45, 12}, RECT{10, 8, 13, 12}}) {
            const TPicture Got =
                Drawn(80, 20, Face, [&](HDC Dc, TBitmap&) { DrawTrackChannel(Dc, C, false, *D); });
            TPicture Want = Canvas(80, 20, Face);
            const int Y = C.top + (4 < C.bottom - C.top ? (C.bottom - C.top - 4) / 2 : 0);
            if (C.right - C.left > 4) FillBox(Want, RECT{C.left + 2, Y, C.right - 2, Y + 4}, M);
            FillBox(Want, RECT{C.left, Y, C.left + 2, Y + 4}, L);
            FillBox(Want, RECT{C.right - 2, Y, C.right, Y + 4}, Rt);
            EXPECT_EQ(skindrawtest::Diff(Got, Want), "")
                << C.left << "," << C.top << "," << C.right << "," << C.bottom;
        }

        // A vertical bar's channel comes lying; the upright image goes
        // along its length.
        TPicture V(4, 10);
        for (int Y = 0; Y < 10; ++Y)
            for (int X = 0; X < 4; ++X) V.At(X, Y) = Y < 3 ? L : Y < 8 ? M : Rt;
        D->TrackBarVert = Object(u"TrackBarVert", skindrawtest::ToBitmap(V), RECT{0, 3, 0, 2});
        const TPicture Got = Drawn(20, 80, Face, [&](HDC Dc, TBitmap&) {
            DrawTrackChannel(Dc, RECT{10, 4, 70, 14}, true, *D);
        });
        TPicture Want = Canvas(20, 80, Face);
        FillBox(Want, RECT{7, 10, 11, 13}, L);
        FillBox(Want, RECT{7, 13, 11, 68}, M);
        FillBox(Want, RECT{7, 68, 11, 70}, Rt);
        EXPECT_EQ(skindrawtest::Diff(Got, Want), "");
    }
    {
        SCOPED_TRACE("thumb: cell 2 of 5 with its key colour left out, or a shadow-outlined box");
        auto D = BareSkin();
        const uint32_t Cell[] = {Rgb(1, 2, 3), Rgb(10, 200, 30), Rgb(4, 5, 6), Rgb(7, 8, 9),
                                 Rgb(11, 12, 13)};
        TPicture P = skindrawtest::TPicture(30, 10);
        for (int I = 0; I < 5; ++I) FillBox(P, RECT{I * 6, 0, I * 6 + 6, 10}, Cell[I]);
        P.At(6, 0) = Magenta;  // the top-left corner of cell 2
        D->TrackHorz = Object(u"TrackHorz", skindrawtest::ToBitmap(P));
        const TPicture Got = Drawn(40, 20, Face, [&](HDC Dc, TBitmap&) {
            DrawTrackThumb(Dc, RECT{20, 2, 26, 12}, false, *D);
        });
        TPicture Want = Canvas(40, 20, Face);
        FillBox(Want, RECT{20, 2, 26, 12}, Cell[1]);
        Want.At(20, 2) = Face;
        EXPECT_EQ(skindrawtest::Diff(Got, Want), "");

        // No thumb images: a white box outlined in the shadow colour, for
        // either direction.
        D->TrackHorz.reset();
        for (bool Vertical : {false, true}) {
            const TPicture Plain = Drawn(40, 20, Face, [&](HDC Dc, TBitmap&) {
                DrawTrackThumb(Dc, RECT{20, 2, 26, 12}, Vertical, *D);
            });
            TPicture Box = Canvas(40, 20, Face);
            FillBox(Box, RECT{20, 2, 26, 12}, Shadow);
            FillBox(Box, RECT{21, 3, 25, 11}, Rgb(255, 255, 255));
            EXPECT_EQ(skindrawtest::Diff(Plain, Box), "") << Vertical;
        }
    }
    {
        SCOPED_TRACE("spin cells");
        struct TRow {
            bool Vertical;
            POINT Cursor;
            uint8_t State;
            bool Enabled;
            int First, Second;
        };
        const TRow Rows[] = {
            // Upper half pressed: up pressed, down normal.
            {true, {5, 3}, scsPressed, true, 2, 5},
            {true, {5, 15}, scsPressed, true, 1, 6},
            {true, {5, 3}, scsHot, true, 4, 5},
            {true, {5, 3}, scsHot | scsPressed, true, 2, 5},
            {true, {5, 3}, 0, true, 1, 5},
            // The halves split at the middle: y 10 of 20 is the lower one.
            {true, {5, 10}, scsPressed, true, 1, 6},
            {false, {3, 5}, scsHot, true, 4, 5},
            {false, {30, 5}, scsHot, true, 1, 8},
            {false, {3, 5}, scsPressed, false, 3, 7},
            {true, {5, 3}, scsPressed, false, 3, 7},
        };
        for (const TRow& R : Rows) {
            const TSpinStates S =
                SpinButtonStates(R.Vertical, R.Vertical ? 16 : 40, R.Vertical ? 20 : 16, R.Cursor,
                                 R.State, R.Enabled);
            EXPECT_EQ(SpinImageCell(false, S.First), R.First)
                << R.Vertical << " " << R.Cursor.x << "," << R.Cursor.y << " " << int(R.State);
            EXPECT_EQ(SpinImageCell(true, S.Second), R.Second)
                << R.Vertical << " " << R.Cursor.x << "," << R.Cursor.y << " " << int(R.State);
        }
    }
    {
        SCOPED_TRACE("plain spin buttons and their arrow glyphs");
        auto D = BareSkin();
        struct TRow {
            int Kind, State;
            uint32_t Fill;
            // Glyph rows from the reference point: first column and width.
            std::vector<std::pair<int, int>> Rows;
            int Dy;  // the reference point's row from the button's top
        };
        // A 17 x 13 button: reference x 8, y 6 (left/right) or 4 (up/down).
        const TRow Rows[] = {
            {0, 1, Face, {{0, 1}, {-1, 3}, {-2, 5}, {-3, 7}}, 4},
            {1, 2, Shadow, {{-3, 7}, {-2, 5}, {-1, 3}, {0, 1}}, 4},
            {0, 3, Face, {{0, 1}, {-1, 3}, {-2, 5}, {-3, 7}}, 4},
            {1, 4, Shadow, {{-3, 7}, {-2, 5}, {-1, 3}, {0, 1}}, 4},
        };
        for (const TRow& R : Rows) {
            const TPicture Got = Drawn(17, 13, Rgb(1, 1, 1), [&](HDC Dc, TBitmap&) {
                vcl::TCanvas C;
                C.SetHandle(Dc);
                DrawSpinPlain(C, RECT{0, 0, 17, 13}, R.Kind, R.State, *D);
                C.SetHandle(nullptr);
            });
            TPicture Want(17, 13, DkShadow);
            FillBox(Want, RECT{1, 1, 16, 12}, R.Fill);
            for (size_t I = 0; I < R.Rows.size(); ++I) {
                const int Y = R.Dy + int(I);
                for (int X = 0; X < R.Rows[I].second; ++X)
                    Want.At(8 + R.Rows[I].first + X, Y) = DkShadow;
            }
            EXPECT_EQ(skindrawtest::Diff(Got, Want), "")
                << "kind " << R.Kind << " state " << R.State;
        }
    }
    {
        SCOPED_TRACE("3-pixel margins inside an edit box");
        struct TRow {
            RECT Spin, Edit, Want;
        };
        const TRow Rows[] = {
            // Flush with the box's top, bottom and right edges.
            {{100, 50, 116, 70}, {20, 50, 116, 70}, {0, 3, 13, 17}},
            // One pixel in already.
            {{100, 51, 115, 69}, {20, 50, 116, 70}, {0, 2, 13, 16}},
            // Far enough in: unchanged.
            {{100, 55, 110, 65}, {20, 50, 116, 70}, {0, 0, 10, 10}},
        };
        for (const TRow& R : Rows) {
            const RECT rc{0, 0, R.Spin.right - R.Spin.left, R.Spin.bottom - R.Spin.top};
            const RECT Got = SpinRectInEdit(rc, R.Spin, R.Edit);
            EXPECT_EQ(Got.left, R.Want.left);
            EXPECT_EQ(Got.top, R.Want.top);
            EXPECT_EQ(Got.right, R.Want.right);
            EXPECT_EQ(Got.bottom, R.Want.bottom);
        }
    }
    {
        SCOPED_TRACE("progress lengths, without division faults");
        struct TRow {
            int Length, Pos, Min, Max, Fill, Chunk;
        };
        const TRow Rows[] = {
            {100, 60, 10, 110, 50, 55},  // half filled; the chunks 60 / 110
            {100, 0, 0, 100, 0, 0},      // position 0: background only
            {100, 50, 50, 50, 0, 100},   // equal limits: nothing to fill
            {100, 150, 0, 100, 100, 100}, {100, 5, 10, 110, 0, 5},  // below the low limit
            {100, 60, 0, 0, 0, 0},        {100, 60, -100, -10, 0, 0}, {0, 60, 0, 100, 0, 0},
        };
        for (const TRow& R : Rows) {
            EXPECT_EQ(ProgressFillLength(R.Length, R.Pos, R.Min, R.Max), R.Fill)
                << R.Pos << " of " << R.Min << ".." << R.Max;
            EXPECT_EQ(ProgressChunkLength(R.Length, R.Pos, R.Max), R.Chunk)
                << R.Pos << " of " << R.Max;
        }
    }
    const uint32_t Back = Rgb(30, 60, 90), Fill = Rgb(240, 180, 20), Chunk = Rgb(10, 220, 120);
    {
        SCOPED_TRACE("progress pictures: stretched fill, chunks, vertical bars, position 0");
        auto D = BareSkin();
        D->progress = Object<TDataSkinBorder>(u"progress", Cells(8, 10, {Back, Fill}));
        D->progresschunk = Object(u"progresschunk", Cells(10, 6, {Chunk}));
        D->progresschunk->Tile = 1;
        struct TRow {
            int Style;
            bool Vertical;
            int Pos;
            RECT FillBox;  // in the upright picture
        };
        const TRow Rows[] = {
            {0, false, 60, {0, 0, 50, 10}},
            {0, true, 60, {0, 50, 10, 100}},
            {0, false, 0, {}},
            {0, false, 10, {}},
            {1, false, 60, {2, 2, 62, 8}},  // 60 / 110 of 110, tiled from x 2
            {1, true, 60, {2, 48, 8, 108}},
            {1, false, 0, {}},
        };
        TBitmap Out;
        for (const TRow& R : Rows) {
            // Style 0 takes background and fill from two cells, style 1 its
            // background from one.
            D->progress->style = R.Style;
            D->progress->Map = R.Style == 1 ? Cells(8, 10, {Back}) : Cells(8, 10, {Back, Fill});
            const int Len = R.Style == 1 ? 110 : 100;
            const int W = R.Vertical ? 10 : Len, H = R.Vertical ? Len : 10;
            ASSERT_TRUE(PaintProgress(Out, W, H, R.Vertical, R.Pos, 10, 110, *D));
            TPicture Want(W, H, Back);
            FillBox(Want, R.FillBox, R.Style == 1 ? Chunk : Fill);
            EXPECT_EQ(skindrawtest::Diff(TPicture(Out), Want), "")
                << "style " << R.Style << " vertical " << R.Vertical << " pos " << R.Pos;
        }
        // The chunk image stretched in three parts (no tiling): a strip
        // inset by 2 from the top-left.
        D->progress->style = 1;
        D->progresschunk->Tile = 0;
        ASSERT_TRUE(PaintProgress(Out, 110, 10, false, 60, 10, 110, *D));
        TPicture Want(110, 10, Back);
        FillBox(Want, RECT{2, 2, 62, 8}, Chunk);
        EXPECT_EQ(skindrawtest::Diff(TPicture(Out), Want), "");
        // Bars too thin for the strip, and a skin without chunk image, draw
        // the background.
        ASSERT_TRUE(PaintProgress(Out, 110, 3, false, 60, 10, 110, *D));
        EXPECT_EQ(skindrawtest::Diff(TPicture(Out), TPicture(110, 3, Back)), "");
        D->progresschunk.reset();
        ASSERT_TRUE(PaintProgress(Out, 110, 10, false, 60, 10, 110, *D));
        EXPECT_EQ(skindrawtest::Diff(TPicture(Out), TPicture(110, 10, Back)), "");
        // No progress image: nothing painted.
        D->progress.reset();
        EXPECT_FALSE(PaintProgress(Out, 110, 10, false, 60, 10, 110, *D));
    }
}

TEST_F(TrackSpinProgress, MessagePaths) {
    auto D = BareSkin();
    const uint32_t Thumb = Rgb(10, 200, 30);
    D->TrackHorz = Object(u"TrackHorz", Cells(6, 10, {1, Thumb, 3, 4, 5}));
    {
        SCOPED_TRACE(
            "track bar: custom draw answered and painted; the skin's own message passed on");
        HWND Tb = StandInWindow(u"TrackSpinTrackBar", 0, RECT{10, 10, 110, 40}, Parent);
        auto* S = Attach<TSkinTrackBar>(Tb, *D);
        Stand.Thumb = RECT{20, 2, 26, 12};
        TBitmap Target = skindrawtest::ToBitmap(TPicture(60, 20, Face));
        NMCUSTOMDRAW Cd;
        Cd.hdr.hwndFrom = Tb;
        Cd.hdr.code = NM_CUSTOMDRAW;
        Cd.dwDrawStage = CDDS_ITEMPREPAINT;
        Cd.dwItemSpec = TBCD_THUMB;
        {
            TCanvasLock L(Target.Canvas());
            Cd.hdc = Target.Canvas().Handle();
            Stand.Seen.clear();
            EXPECT_EQ(SendMessageW(Tb, vcl::CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&Cd)),
                      CDRF_SKIPDEFAULT);
            EXPECT_FALSE(Saw(vcl::CN_NOTIFY));
            Cd.dwDrawStage = CDDS_PREPAINT;
            EXPECT_EQ(SendMessageW(Tb, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&Cd)),
                      CDRF_NOTIFYITEMDRAW);
        }
        EXPECT_EQ(uint32_t(Target.GetPixel(22, 5)), Thumb);
        EXPECT_EQ(uint32_t(Target.GetPixel(30, 5)), Face);

        // "Skinning finished" shares CN_NOTIFY's number; its mark is no
        // notification header and reaches the control untouched.
        Stand.Seen.clear();
        SendMessageW(Tb, vcl::CN_NOTIFY, 0, vcl::SkinMessageMark);
        EXPECT_TRUE(Saw(vcl::CN_NOTIFY));
        // Another notification passes on too.
        NMHDR Other;
        Other.code = UINT(-2);
        Stand.Seen.clear();
        SendMessageW(Tb, vcl::CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&Other));
        EXPECT_TRUE(Saw(vcl::CN_NOTIFY));
        EXPECT_EQ(SendMessageW(Tb, SM_SKINQUERY, 0, 0), 1);

        // A new skin: the bar takes the focus for a moment (drawing itself
        // again) and the window that had it gets it back.
        HWND Focused = StandInWindow(u"TrackSpinOther", 0, RECT{10, 50, 60, 70}, Parent);
        SetFocus(Focused);
        ASSERT_EQ(GetFocus(), Focused);
        Stand.Seen.clear();
        S->SkinChange();
        EXPECT_TRUE(Saw(WM_SETFOCUS));
        EXPECT_TRUE(Saw(WM_KILLFOCUS));
        EXPECT_EQ(GetFocus(), Focused);
    }
    {
        SCOPED_TRACE("track bar component: the notification reflected to it is answered");
        vcl::TForm F(nullptr);
        F.SetBounds(50, 50, 300, 200);
        auto* Tb = new TTestTrackBar(&F);
        Tb->SetParent(&F);
        Tb->SetBounds(10, 10, 100, 30);
        F.Show();
        auto* S = new TSkinTrackBar(Tb);  // owned by the control
        S->Init(nullptr, D.get(), nullptr, false);
        ASSERT_TRUE(S->Inited);
        Stand.Thumb = RECT{30, 2, 36, 12};
        TBitmap Target = skindrawtest::ToBitmap(TPicture(60, 20, Face));
        {
            TCanvasLock L(Target.Canvas());
            NMCUSTOMDRAW Cd;
            Cd.hdr.code = NM_CUSTOMDRAW;
            Cd.dwDrawStage = CDDS_ITEMPREPAINT;
            Cd.dwItemSpec = TBCD_THUMB;
            Cd.hdc = Target.Canvas().Handle();
            Tb->Seen.clear();
            EXPECT_EQ(Tb->Perform(vcl::CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&Cd)),
                      CDRF_SKIPDEFAULT);
            EXPECT_EQ(std::count(Tb->Seen.begin(), Tb->Seen.end(), vcl::CN_NOTIFY), 0);
            EXPECT_EQ(std::count(Tb->Seen.begin(), Tb->Seen.end(), TBM_GETTHUMBRECT), 1);
        }
        EXPECT_EQ(uint32_t(Target.GetPixel(32, 5)), Thumb);
        Tb->Seen.clear();
        Tb->Perform(vcl::CN_NOTIFY, 0, vcl::SkinMessageMark);
        EXPECT_EQ(std::count(Tb->Seen.begin(), Tb->Seen.end(), vcl::CN_NOTIFY), 1);
    }
    {
        SCOPED_TRACE("the registry makes each skinner by its class name");
        RegisterTrackSpinHeaderSkinners();
        for (const char* Name : {"TSkinTrackBar", "TSkinUpDown", "TSkinProgress", "TSkinHeader"}) {
            std::unique_ptr<TSkinControl> S(CreateSkinControl(Name, nullptr));
            ASSERT_NE(S, nullptr) << Name;
            EXPECT_STREQ(S->ClassName(), Name);
        }
        // The tab-set and edit skinners set the up-down's direction and
        // place by name.
        std::unique_ptr<TSkinControl> S(CreateSkinControl("TSkinUpDown", nullptr));
        vcl::SetPropByName(S.get(), "dir", u"1");
        vcl::SetPropByName(S.get(), "inedit", u"True");
        EXPECT_EQ(static_cast<TSkinUpDown*>(S.get())->dir, 1);
        EXPECT_TRUE(static_cast<TSkinUpDown*>(S.get())->inedit);
    }
    const uint32_t Spin[8] = {Rgb(1, 0, 0), Rgb(2, 0, 0), Rgb(3, 0, 0), Rgb(4, 0, 0),
                              Rgb(5, 0, 0), Rgb(6, 0, 0), Rgb(7, 0, 0), Rgb(8, 0, 0)};
    D->VSpin = Object<TDataSkinBorder>(
        u"VSpin", Cells(4, 4, std::vector<uint32_t>(std::begin(Spin), std::end(Spin))));
    {
        SCOPED_TRACE("up-down: painted whole; a press on the upper half shows cells 2 and 5");
        HWND Ud = StandInWindow(u"TrackSpinUpDown", 0, RECT{150, 20, 166, 40}, Parent);
        auto* S = Attach<TSkinUpDown>(Ud, *D);
        RECT W{};
        GetWindowRect(Ud, &W);
        Host->MouseMove(W.left + 5, W.top + 3);
        MSG M;
        while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&M);
        Stand.Seen.clear();
        SendMessageW(Ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
        EXPECT_TRUE(Saw(WM_LBUTTONDOWN));  // the control still gets the press
        EXPECT_TRUE(S->state & scsPressed);
        TBitmap Target = skindrawtest::ToBitmap(TPicture(16, 20, 0));
        {
            TCanvasLock L(Target.Canvas());
            Stand.Seen.clear();
            SendMessageW(Ud, WM_PAINT, WPARAM(Target.Canvas().Handle()), 0);
            EXPECT_FALSE(Saw(WM_PAINT));
        }
        {
            TPicture Want(16, 20, Spin[1]);
            FillBox(Want, RECT{0, 10, 16, 20}, Spin[4]);
            EXPECT_EQ(skindrawtest::Diff(TPicture(Target), Want), "");
        }
        // With glyphs: the glyph cell of the same number, unscaled, centred
        // in each button, its key colour left out.
        {
            const uint32_t G[8] = {Rgb(0, 1, 0), Rgb(0, 2, 0), Rgb(0, 3, 0), Rgb(0, 4, 0),
                                   Rgb(0, 5, 0), Rgb(0, 6, 0), Rgb(0, 7, 0), Rgb(0, 8, 0)};
            TPicture Glyphs(32, 2);
            for (int I = 0; I < 8; ++I) {
                FillBox(Glyphs, RECT{I * 4, 0, I * 4 + 4, 2}, G[I]);
                FillBox(Glyphs, RECT{I * 4, 0, I * 4 + 1, 2}, Magenta);
            }
            D->VSpin->MaskMap = skindrawtest::ToBitmap(Glyphs);
            {
                TCanvasLock L(Target.Canvas());
                SendMessageW(Ud, WM_PAINT, WPARAM(Target.Canvas().Handle()), 0);
            }
            TPicture Want(16, 20, Spin[1]);
            FillBox(Want, RECT{0, 10, 16, 20}, Spin[4]);
            FillBox(Want, RECT{7, 4, 10, 6}, G[1]);
            FillBox(Want, RECT{7, 14, 10, 16}, G[4]);
            EXPECT_EQ(skindrawtest::Diff(TPicture(Target), Want), "");
            D->VSpin->MaskMap = TBitmap();
        }
        SendMessageW(Ud, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
        EXPECT_FALSE(S->state & scsPressed);
        {
            TCanvasLock L(Target.Canvas());
            SendMessageW(Ud, WM_PAINT, WPARAM(Target.Canvas().Handle()), 0);
        }
        EXPECT_EQ(uint32_t(Target.GetPixel(8, 5)), Spin[0]);

        // Inside an edit box: kept 3 pixels from the box's top, bottom and
        // right, the rest of the button white.
        HWND Edit = StandInWindow(u"TrackSpinEdit", 0, RECT{10, 100, 110, 120}, Parent);
        HWND Inner = StandInWindow(u"TrackSpinUpDown", 0, RECT{84, 0, 100, 20}, Edit);
        auto* In = Attach<TSkinUpDown>(Inner, *D);
        In->inedit = true;
        TBitmap Pic = skindrawtest::ToBitmap(TPicture(16, 20, 0));
        {
            TCanvasLock L(Pic.Canvas());
            SendMessageW(Inner, WM_PAINT, WPARAM(Pic.Canvas().Handle()), 0);
        }
        TPicture Want(16, 20, Rgb(255, 255, 255));
        FillBox(Want, RECT{0, 3, 13, 10}, Spin[0]);
        FillBox(Want, RECT{0, 10, 13, 17}, Spin[4]);
        EXPECT_EQ(skindrawtest::Diff(TPicture(Pic), Want), "");
    }
    {
        SCOPED_TRACE("progress: painted whole from the bar's position and range");
        D->progress = Object<TDataSkinBorder>(u"progress",
                                              Cells(8, 10, {Rgb(30, 60, 90), Rgb(240, 180, 20)}));
        HWND Pb = StandInWindow(u"TrackSpinProgress", 0, RECT{10, 60, 110, 70}, Parent);
        Attach<TSkinProgress>(Pb, *D);
        Stand.Pos = 60;
        Stand.Low = 10;
        Stand.High = 110;
        TBitmap Target = skindrawtest::ToBitmap(TPicture(100, 10, 0));
        {
            TCanvasLock L(Target.Canvas());
            Stand.Seen.clear();
            SendMessageW(Pb, WM_PAINT, WPARAM(Target.Canvas().Handle()), 0);
            EXPECT_FALSE(Saw(WM_PAINT));
            EXPECT_EQ(SendMessageW(Pb, WM_ERASEBKGND, WPARAM(Target.Canvas().Handle()), 0), 1);
            EXPECT_FALSE(Saw(WM_ERASEBKGND));
        }
        TPicture Want(100, 10, Rgb(30, 60, 90));
        FillBox(Want, RECT{0, 0, 50, 10}, Rgb(240, 180, 20));
        EXPECT_EQ(skindrawtest::Diff(TPicture(Target), Want), "");
        // Equal limits: the background only, no division fault.
        Stand.Low = Stand.High = 60;
        {
            TCanvasLock L(Target.Canvas());
            SendMessageW(Pb, WM_PAINT, WPARAM(Target.Canvas().Handle()), 0);
        }
        EXPECT_EQ(skindrawtest::Diff(TPicture(Target), TPicture(100, 10, Rgb(30, 60, 90))), "");
    }
}

TEST_F(TrackSpinProgress, DiscoveredOnOwnSkin) {
    // A dialog's progress bar window (no runtime control) is found by the
    // form skinner, gets the real skinner by name and is painted from our
    // own skin; unskinning frees it once.
    RegisterTrackSpinHeaderSkinners();
    auto D = std::make_unique<TSkinData>(nullptr);
    const std::span<const uint8_t> Packed = OwnSkinArchive();
    TMemoryStream In;
    In.WriteBuffer(Packed.data(), int64_t(Packed.size()));
    D->LoadFromStream(In);
    ASSERT_FALSE(D->Empty);
    ASSERT_TRUE(D->progress && !D->progress->Map.Empty());
    vcl::TForm F(nullptr);
    F.SetBounds(50, 50, 300, 200);
    F.Show();
    HWND Pb = StandInWindow(u"TProgressBar", 0, RECT{10, 10, 110, 26}, F.Handle());
    auto* SF = new TWndSkinForm(&F);
    SF->Hwnd = F.Handle();
    SF->InitTform(D.get(), &F);
    SF->AddControlh(Pb);
    EXPECT_EQ(SendMessageW(Pb, SM_SKINQUERY, 0, 0), 1);
    TSkinControl* Found = nullptr;
    for (TSkinControl* S : SF->Controllist)
        if (S->hwnd == Pb) Found = S;
    ASSERT_NE(Found, nullptr);
    EXPECT_STREQ(Found->ClassName(), "TSkinProgress");
    Stand.Pos = 50;
    Stand.Low = 0;
    Stand.High = 100;
    TBitmap Shown = skindrawtest::ToBitmap(TPicture(100, 16, 0));
    {
        TCanvasLock L(Shown.Canvas());
        Stand.Seen.clear();
        SendMessageW(Pb, WM_PAINT, WPARAM(Shown.Canvas().Handle()), 0);
        EXPECT_FALSE(Saw(WM_PAINT));
    }
    TBitmap Want;
    ASSERT_TRUE(PaintProgress(Want, 100, 16, false, 50, 0, 100, *D));
    EXPECT_EQ(skindrawtest::Diff(TPicture(Shown), TPicture(Want)), "");
    // The two halves differ: the fill is drawn.
    EXPECT_NE(Shown.GetPixel(25, 8), Shown.GetPixel(75, 8));
    delete SF;
    EXPECT_NE(SendMessageW(Pb, SM_SKINQUERY, 0, 0), 1);
}

}  // namespace velmo
