// DCs used from several threads: DCs over different bitmaps draw at the same
// time, a DC or bitmap deleted by one thread stays whole under another
// thread's paint, and drawing that shares bitmaps neither deadlocks nor
// tears pixels. Every wait is bounded, so a lock held too widely fails a
// test instead of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gdi/DC.h"
#include "tests/platform/DcTarget.h"

using namespace velmo;

namespace {

constexpr auto Patience = std::chrono::seconds(10);

// A point that N threads reach; each waits there, at most Patience, for the
// others.
class TMeeting {
public:
    explicit TMeeting(int Count) : FCount(Count) {}
    // False when the others did not come in time.
    bool Meet() {
        std::unique_lock<std::mutex> L(FLock);
        ++FArrived;
        FChanged.notify_all();
        return FChanged.wait_for(L, Patience, [&] { return FArrived >= FCount; });
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    const int FCount;
    int FArrived = 0;
};

// Runs each job on a thread of its own; false when they have not all ended
// well after every wait in them would have given up (they are then left
// running, so that a deadlock fails the test instead of hanging it).
bool RunTogether(const std::vector<std::function<void()>>& Jobs) {
    auto Done = std::make_shared<std::atomic<int>>(0);
    std::vector<std::thread> Threads;
    for (const auto& Job : Jobs)
        Threads.emplace_back([Job, Done] {
            Job();
            ++*Done;
        });
    const auto Until = std::chrono::steady_clock::now() + 3 * Patience;
    while (*Done < int(Jobs.size()) && std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool AllDone = *Done == int(Jobs.size());
    for (std::thread& T : Threads) AllDone ? T.join() : T.detach();
    return AllDone;
}

TEST(GdiThreads, DcsOverTheirOwnBitmapsPaintAtTheSameTime) {
    TTarget A(8, 8), B(8, 8);
    TMeeting BothPainting(2);
    std::atomic<bool> MetInA{false}, MetInB{false};
    auto Paint = [&](TTarget& T, std::atomic<bool>& Met, COLORREF Colour) {
        return [&T, &Met, &BothPainting, Colour] {
            EXPECT_TRUE(WithDcTarget(T.Dc, [&](TBitmap& Bitmap, const pixman_region32*) {
                // Each body waits inside its paint for the other body: two
                // paints that took turns could not both be here at once.
                Met = BothPainting.Meet();
                Bitmap.SetPixel(1, 1, TColor(Colour));
            }));
        };
    };
    ASSERT_TRUE(RunTogether({Paint(A, MetInA, 0x0000FF), Paint(B, MetInB, 0x00FF00)}));
    EXPECT_TRUE(MetInA);
    EXPECT_TRUE(MetInB);
    EXPECT_EQ(A.At(1, 1), 0x0000FFu);
    EXPECT_EQ(B.At(1, 1), 0x00FF00u);
}

// A paint under way keeps its bitmap: another thread deletes the DC and the
// bitmap object meanwhile without waiting for it, and the paint ends on
// live pixels (the sanitizers would report a use after free).
TEST(GdiThreads, DeletingADcAndItsBitmapDuringAPaintNeitherWaitsNorFreesIt) {
    HDC Dc = CreateCompatibleDC(nullptr);
    HBITMAP Bitmap = CreateBitmapObject(TBitmap(16, 16));
    HGDIOBJ Old = SelectObject(Dc, Bitmap);
    ASSERT_NE(Old, nullptr);
    TMeeting InPaint(2), Deleted(2);
    bool DeletedInTime = false;
    BOOL DcDeleted = 0, BitmapDeleted = 0;
    std::atomic<bool> Painted{false};
    ASSERT_TRUE(RunTogether({
        [&] {
            EXPECT_TRUE(WithDcTarget(Dc, [&](TBitmap& B, const pixman_region32*) {
                InPaint.Meet();
                DeletedInTime = Deleted.Meet();
                for (int Y = 0; Y < B.Height(); ++Y)
                    for (int X = 0; X < B.Width(); ++X) B.SetPixel(X, Y, TColor(0x123456));
                Painted = true;
            }));
        },
        [&] {
            InPaint.Meet();
            SelectObject(Dc, Old);
            DcDeleted = DeleteDC(Dc);
            BitmapDeleted = DeleteObject(Bitmap);
            Deleted.Meet();
        },
    }));
    EXPECT_TRUE(DeletedInTime);
    EXPECT_TRUE(Painted);
    EXPECT_EQ(DcDeleted, 1);
    EXPECT_EQ(BitmapDeleted, 1);
    TBitmap Gone;
    EXPECT_FALSE(GetBitmapObject(Bitmap, Gone));
}

// Letting an attached bitmap go waits for a paint on it to end, and later
// paints through a DC that had it selected do not reach it.
TEST(GdiThreads, DetachingABitmapWaitsForItsPaint) {
    auto Pixels = std::make_unique<TBitmap>(4, 4);
    HDC Dc = CreateCompatibleDC(nullptr);
    HBITMAP Object = AttachBitmapObject(*Pixels);
    HGDIOBJ Old = SelectObject(Dc, Object);
    TMeeting InPaint(2);
    std::atomic<bool> Detached{false}, DetachedDuringPaint{false};
    ASSERT_TRUE(RunTogether({
        [&] {
            WithDcTarget(Dc, [&](TBitmap& B, const pixman_region32*) {
                InPaint.Meet();
                // Long enough for a detach that does not wait to be seen.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                DetachedDuringPaint = Detached.load();
                B.SetPixel(0, 0, TColor(0xFFFFFF));
            });
        },
        [&] {
            InPaint.Meet();
            DetachBitmapObject(Object);
            Detached = true;
        },
    }));
    EXPECT_FALSE(DetachedDuringPaint);
    EXPECT_EQ(Pixels->GetPixel(0, 0), TColor(0xFFFFFF));
    EXPECT_EQ(GetCurrentObject(Dc, OBJ_BITMAP), Old);
    EXPECT_TRUE(WithDcTarget(Dc, [&](TBitmap& B, const pixman_region32*) {
        EXPECT_NE(&B, Pixels.get());
    }));
    DeleteDC(Dc);
}

// Blits in both directions between two bitmaps, and fills through one DC
// from two threads at once: no deadlock, and each call's pixels land whole.
TEST(GdiThreads, CrossedBlitsAndOneSharedDcFinish) {
    TTarget A(32, 32, pf24bit, 0x0000FF), B(32, 32, pf24bit, 0x00FF00);
    constexpr int Rounds = 300;
    auto Blits = [](HDC To, HDC From) {
        return [To, From] {
            for (int I = 0; I < Rounds; ++I)
                EXPECT_EQ(BitBlt(To, 0, 0, 16, 32, From, 16, 0, SRCCOPY), 1);
        };
    };
    auto Fills = [&](COLORREF Colour) {
        return [&A, Colour] {
            HBRUSH Brush = CreateSolidBrush(Colour);
            const RECT Rect{16, 0, 32, 32};
            for (int I = 0; I < Rounds; ++I) EXPECT_EQ(FillRect(A.Dc, &Rect, Brush), 1);
            EXPECT_EQ(DeleteObject(Brush), 1);
        };
    };
    ASSERT_TRUE(RunTogether({Blits(A.Dc, B.Dc), Blits(B.Dc, A.Dc), Fills(0x101010),
                             Fills(0x202020)}));
    // The right half of A was filled whole by one of the two brushes last.
    const COLORREF Last = A.At(16, 0);
    EXPECT_TRUE(Last == 0x101010u || Last == 0x202020u) << std::hex << Last;
    for (int Y = 0; Y < 32; ++Y)
        for (int X = 16; X < 32; ++X) ASSERT_EQ(A.At(X, Y), Last) << X << "," << Y;
}

}  // namespace
