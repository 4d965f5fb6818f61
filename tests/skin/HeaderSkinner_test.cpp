// The header skinner: hot headings followed by the mouse (one repaint per
// change, dead zones at the headings' edges, all cold once the mouse has
// left), the cells, images and texts of the headings, on a stand-in header
// window that answers the skinner's questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/ImageLists.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinData.h"
#include "skin/SkinHeader.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinScrollBars.h"
#include "skin/SkinTrackSpin.h"
#include "tests/skin/SkinPictures.h"

namespace velmo {
namespace headerskintest {

using skindrawtest::Rgb;
using skindrawtest::TPicture;

constexpr uint32_t HeaderCell[5] = {Rgb(40, 50, 60), Rgb(200, 210, 90), Rgb(3, 3, 3),
                                    Rgb(4, 4, 4), Rgb(5, 5, 5)};
constexpr uint32_t Lime = Rgb(0, 255, 0);

struct THeading {
    int Width;
    std::u16string Text;
    int Format;
    int Image;
};

// What the stand-in header shows and how often it was painted (each paint
// asks for the number of headings once).
struct THeaderState {
    std::vector<THeading> Items;
    HIMAGELIST Images = nullptr;
    int Paints = 0;
    int OwnPaints = 0;
    int Count = -1;  // the number of headings claimed, when not -1
};
THeaderState Hdr;

LRESULT HeaderProc(HWND W, UINT M, WPARAM P, LPARAM L) {
    switch (M) {
        case HDM_GETITEMCOUNT:
            ++Hdr.Paints;
            return Hdr.Count >= 0 ? Hdr.Count : LRESULT(Hdr.Items.size());
        case HDM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(Hdr.Images);
        case HDM_GETITEMRECT: {
            if (P >= Hdr.Items.size()) return 0;
            int X = 0;
            for (size_t I = 0; I < P; ++I) X += Hdr.Items[I].Width;
            *reinterpret_cast<RECT*>(L) = RECT{X, 0, X + Hdr.Items[P].Width, 20};
            return 1;
        }
        case HDM_GETITEMW: {
            if (P >= Hdr.Items.size()) return 0;
            auto* It = reinterpret_cast<HDITEMW*>(L);
            const THeading& H = Hdr.Items[P];
            if (It->mask & HDI_FORMAT) It->fmt = H.Format;
            if (It->mask & HDI_IMAGE) It->iImage = H.Image;
            if ((It->mask & HDI_TEXT) && It->pszText && It->cchTextMax > 0) {
                const size_t N = std::min(H.Text.size(), size_t(It->cchTextMax - 1));
                std::copy_n(H.Text.begin(), N, It->pszText);
                It->pszText[N] = 0;
            }
            return 1;
        }
        case WM_PAINT:
            ++Hdr.OwnPaints;
            break;
        default:
            break;
    }
    return DefWindowProcW(W, M, P, L);
}

LRESULT ParentProc(HWND W, UINT M, WPARAM P, LPARAM L) { return DefWindowProcW(W, M, P, L); }

HWND Make(const char16_t* Class, WNDPROC Proc, DWORD Style, RECT R, HWND Parent) {
    WNDCLASSEXW C;
    C.lpfnWndProc = Proc;
    C.lpszClassName = Class;
    RegisterClassExW(&C);
    return CreateWindowExW(0, Class, u"", Style | WS_VISIBLE, R.left, R.top, R.right - R.left,
                           R.bottom - R.top, Parent, nullptr, nullptr, nullptr);
}

void HeaderPump() {
    MSG M;
    for (int N = 0; N < 1000 && PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE); ++N)
        DispatchMessageW(&M);
}

// A list view component whose header is a stand-in header window.
class THeaderListView : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    const char* ClassName() const override { return "TTestListView"; }
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == LVM_GETHEADER) {
            M.Result = reinterpret_cast<LRESULT>(HeaderWnd);
            return;
        }
        vcl::TCustomControl::WndProc(M);
    }
    HWND HeaderWnd = nullptr;
};

}  // namespace headerskintest

using namespace headerskintest;

class HeaderSkinner : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        SetWindowHost(Host);
        Hdr = THeaderState{};
        Data = std::make_unique<TSkinData>(nullptr);
        Data->Header = std::make_unique<TDataSkinObject>(u"Header");
        TPicture P(50, 20);
        for (int I = 0; I < 5; ++I)
            for (int Y = 0; Y < 20; ++Y)
                for (int X = 0; X < 10; ++X) P.At(I * 10 + X, Y) = HeaderCell[I];
        Data->Header->Map = skindrawtest::ToBitmap(P);
        Data->Header->frame = 5;
        Parent = Make(u"HeaderTestParent", &ParentProc, WS_OVERLAPPED, RECT{100, 100, 500, 300},
                      nullptr);
        Header = Make(u"HeaderTestHeader", &HeaderProc, WS_CHILD, RECT{10, 10, 310, 30}, Parent);
        Host->Activate(Parent);
        HeaderPump();
    }
    void TearDown() override {
        Skinner.reset();
        if (IsWindow(Parent)) DestroyWindow(Parent);
        if (Hdr.Images) ImageList_Destroy(Hdr.Images);
        Data.reset();
        SetWindowHost(std::make_shared<TNullHost>());
    }

    // The header as the skinner paints it.
    TPicture Painted() {
        TBitmap B = skindrawtest::ToBitmap(TPicture(300, 20, 0));
        {
            TCanvasLock L(B.Canvas());
            SendMessageW(Header, WM_PAINT, WPARAM(B.Canvas().Handle()), 0);
        }
        return TPicture(B);
    }
    void MoveTo(int X, int Y) {
        RECT W{};
        GetWindowRect(Header, &W);
        Host->MouseMove(W.left + X, W.top + Y);
        HeaderPump();
    }

    std::shared_ptr<TNullHost> Host;
    std::unique_ptr<TSkinData> Data;
    HWND Parent = nullptr, Header = nullptr;
    std::unique_ptr<TSkinHeader> Skinner;
};

TEST_F(HeaderSkinner, HotItems) {
    {
        SCOPED_TRACE("the hot heading under a point; edges are dead zones");
        const std::vector<RECT> Items = {{3, 0, 97, 20}, {103, 0, 197, 20}, {203, 0, 257, 20}};
        struct TRow {
            POINT P;
            int Current, Want;
        };
        const TRow Rows[] = {
            {{10, 5}, -1, 0},  {{96, 5}, -1, 0}, {{97, 5}, -1, -1}, {{98, 5}, 0, 0},
            {{101, 5}, 0, 0},  {{103, 5}, 0, 1}, {{150, 5}, 0, 1},  {{280, 5}, 1, 1},
            {{150, 25}, 2, 2}, {{210, 0}, 1, 2},
        };
        for (const TRow& R : Rows)
            EXPECT_EQ(HeaderHotItem(Items, R.P, R.Current), R.Want) << R.P.x << "," << R.P.y;
    }
    {
        SCOPED_TRACE("alignment, image and layout of a heading");
        EXPECT_EQ(HeaderTextAlign(HDF_LEFT), 0);
        EXPECT_EQ(HeaderTextAlign(HDF_CENTER | HDF_IMAGE), 1);
        EXPECT_EQ(HeaderTextAlign(HDF_RIGHT | HDF_STRING), 2);
        EXPECT_EQ(HeaderImageIndex(HDF_IMAGE, 4), 4);
        EXPECT_EQ(HeaderImageIndex(HDF_OWNERDRAW, 4), 4);
        EXPECT_EQ(HeaderImageIndex(HDF_STRING | HDF_BITMAP, 4), -1);
        struct TRow {
            int W, Cx, TextW, Align;
            int ImageX, TextLeft, TextRight;
        };
        const TRow Rows[] = {
            {100, 16, 40, 0, 3, 19, 59},
            {100, 16, 40, 1, 22, 38, 78},
            // Right-aligned: image and text end 2 pixels before the edge.
            {100, 16, 40, 2, 42, 58, 98},
            {100, 0, 40, 2, 58, 58, 98},
            {100, 0, 40, 1, 30, 30, 70},
            // No room: the offset becomes 1, the text cut at the edge.
            {50, 16, 40, 2, 1, 17, 50},
        };
        for (const TRow& R : Rows) {
            const THeaderItemLayout L = HeaderItemLayout(R.W, 20, R.Cx, R.TextW, 13, R.Align);
            EXPECT_EQ(L.Image.x, R.ImageX) << R.W << " " << R.Align;
            EXPECT_EQ(L.Image.y, (20 - R.Cx) / 2);
            EXPECT_EQ(L.Text.left, R.TextLeft) << R.W << " " << R.Align;
            EXPECT_EQ(L.Text.right, R.TextRight) << R.W << " " << R.Align;
            EXPECT_EQ(L.Text.top, 3);
        }
    }

    Hdr.Images = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
    {
        TBitmap Icon = skindrawtest::ToBitmap(TPicture(16, 16, Lime));
        HBITMAP B = CreateBitmapObject(Icon);
        ImageList_Add(Hdr.Images, B, nullptr);
        DeleteObject(B);
    }
    Hdr.Items = {
        {100, u"", HDF_IMAGE, 0},
        {100, u"", HDF_LEFT, -1},
        {80, u"Name", HDF_RIGHT | HDF_IMAGE, 0},
    };
    Skinner = std::make_unique<TSkinHeader>(nullptr);
    Skinner->Inithwnd(Header, Data.get(), nullptr, nullptr);
    EXPECT_EQ(Skinner->indexitem, -1);
    HeaderPump();
    {
        SCOPED_TRACE("cells: cold headings and the rest of the window in cell 1");
        Hdr.OwnPaints = 0;
        const TPicture P = Painted();
        EXPECT_EQ(Hdr.OwnPaints, 0);
        ASSERT_EQ(Skinner->Items.size(), 3u);
        EXPECT_EQ(Skinner->Items[1].left, 103);
        EXPECT_EQ(Skinner->Items[1].right, 197);
        for (int X : {0, 50, 99, 100, 199, 285, 299}) EXPECT_EQ(P.At(X, 10), HeaderCell[0]) << X;
        // An empty text is drawn without its image.
        for (int X = 0; X < 100; ++X)
            for (int Y = 0; Y < 20; ++Y) ASSERT_EQ(P.At(X, Y), HeaderCell[0]) << X << "," << Y;
    }
    {
        SCOPED_TRACE("one repaint per change of hot heading, none in the dead zones");
        struct TMove {
            int X;
            int Hot, Paints;
        };
        const TMove Moves[] = {
            {10, 0, 1},  {50, 0, 0},  {98, 0, 0},  {101, 0, 0},
            {150, 1, 1}, {280, 1, 0}, {210, 2, 1}, {150, 1, 1},
        };
        for (const TMove& M : Moves) {
            const int Before = Hdr.Paints;
            MoveTo(M.X, 10);
            EXPECT_EQ(Skinner->indexitem, M.Hot) << "x " << M.X;
            EXPECT_EQ(Hdr.Paints - Before, M.Paints) << "x " << M.X;
        }
        const TPicture P = Painted();
        EXPECT_EQ(P.At(50, 10), HeaderCell[0]);
        EXPECT_EQ(P.At(150, 10), HeaderCell[1]);
        EXPECT_EQ(P.At(101, 2), HeaderCell[1]);
        EXPECT_EQ(P.At(290, 10), HeaderCell[0]);

        // Off the header onto its parent: one leave, everything cold.
        const int Before = Hdr.Paints;
        MoveTo(150, 60);
        EXPECT_EQ(Skinner->indexitem, -1);
        EXPECT_EQ(Hdr.Paints - Before, 1);
        EXPECT_EQ(Painted().At(150, 10), HeaderCell[0]);
        const int Away = Hdr.Paints;
        MoveTo(150, 80);
        EXPECT_EQ(Hdr.Paints, Away);
    }
    {
        SCOPED_TRACE("a right-aligned heading with an image ends 2 pixels before its edge");
        // The text's width as the skinner measures it: the same DC font.
        TBitmap M(10, 10);
        RECT T{0, 0, 80 + 18, 20};
        {
            TCanvasLock L(M.Canvas());
            SkinDrawText(M.Canvas().Handle(), u"Name", T,
                         DT_END_ELLIPSIS | DT_EXPANDTABS | DT_CALCRECT | DT_NOCLIP);
        }
        const int w = T.right - T.left;
        ASSERT_GT(w, 0);
        const int ImageX = 200 + 80 - 16 - w - 2;
        ASSERT_GT(ImageX, 201);
        const TPicture P = Painted();
        int First = -1, Last = -1;
        for (int X = 200; X < 280; ++X)
            if (P.At(X, 10) == Lime) {
                if (First < 0) First = X;
                Last = X;
            }
        EXPECT_EQ(First, ImageX);
        EXPECT_EQ(Last, ImageX + 15);
        bool Text = false;
        for (int X = ImageX + 16; X < 278; ++X)
            for (int Y = 0; Y < 20; ++Y)
                if (P.At(X, Y) != HeaderCell[0]) Text = true;
        EXPECT_TRUE(Text);
        for (int X = 278; X < 280; ++X)
            for (int Y = 0; Y < 20; ++Y) EXPECT_EQ(P.At(X, Y), HeaderCell[0]) << X << "," << Y;
    }
    {
        SCOPED_TRACE("a header that claims a huge number of headings");
        // Only so many are asked for and tracked.
        Hdr.Count = 1 << 30;
        const TPicture P = Painted();
        EXPECT_EQ(P.At(290, 10), HeaderCell[0]);
        EXPECT_EQ(Skinner->Items.size(), 4096u);
        Hdr.Count = -1;
    }
}

TEST_F(HeaderSkinner, ListViewHeader) {
    // The list view's skinner belongs to the scroll-bar family; it gives
    // the list view's header window a header skinner of its own.
    RegisterTrackSpinHeaderSkinners();
    RegisterScrollBarSkinners();
    auto D = std::make_unique<TSkinData>(nullptr);
    const std::span<const uint8_t> Packed = OwnSkinArchive();
    TMemoryStream In;
    In.WriteBuffer(Packed.data(), int64_t(Packed.size()));
    D->LoadFromStream(In);
    ASSERT_FALSE(D->Empty);
    Hdr.Items = {{100, u"Name", HDF_LEFT, -1}, {80, u"Size", HDF_RIGHT, -1}};
    vcl::TForm F(nullptr);
    F.SetBounds(50, 50, 400, 300);
    auto* Lv = new THeaderListView(&F);
    Lv->SetParent(&F);
    Lv->SetBounds(10, 10, 300, 200);
    F.Show();
    Lv->HeaderWnd =
        Make(u"HeaderTestHeader", &HeaderProc, WS_CHILD, RECT{0, 0, 300, 20}, Lv->Handle());
    EXPECT_NE(SendMessageW(Lv->HeaderWnd, SM_SKINQUERY, 0, 0), 1);
    TSkinControl* S = CreateSkinControl("TSkinListView", Lv);
    ASSERT_NE(S, nullptr);
    S->InitScrollbar(Lv, D.get(), nullptr, nullptr);
    EXPECT_EQ(SendMessageW(Lv->HeaderWnd, SM_SKINQUERY, 0, 0), 1);
    // Painted by the header skinner, not by the window itself.
    TBitmap B = skindrawtest::ToBitmap(TPicture(300, 20, 0));
    Hdr.Paints = Hdr.OwnPaints = 0;
    {
        TCanvasLock L(B.Canvas());
        SendMessageW(Lv->HeaderWnd, WM_PAINT, WPARAM(B.Canvas().Handle()), 0);
    }
    EXPECT_EQ(Hdr.Paints, 1);
    EXPECT_EQ(Hdr.OwnPaints, 0);
}

}  // namespace velmo
