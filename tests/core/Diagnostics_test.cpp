#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/Diagnostics.h"
#include "velmopdf/Stream.h"

namespace velmo {
namespace {

TEST(Diagnostics, KeepsWhatTheCaughtExceptionSays) {
    TPDFDiagnostics List;
    EVelmoError Located("bad /Length", ekDamagedData, 12, 3456);
    List.Add(Located, "object not read");
    List.Add(EReadError("Error"), "");
    List.Add(std::out_of_range("index 9"), "table row");

    ASSERT_EQ(List.Items().size(), 3u);
    const TPDFDiagnostic& First = List.Items()[0];
    EXPECT_EQ(First.Code, ekDamagedData);
    EXPECT_EQ(First.ObjNum, 12);
    EXPECT_EQ(First.Offset, 3456);
    EXPECT_EQ(First.Text, "object not read: bad /Length");
    // The stream errors are file access; an exception of the standard
    // library is a fault of the engine, not of the file.
    EXPECT_EQ(List.Items()[1].Code, ekFileAccess);
    EXPECT_EQ(List.Items()[1].Text, "Error");
    EXPECT_EQ(List.Items()[2].Code, ekInternal);
    EXPECT_TRUE(List.Contains("index 9"));
    EXPECT_FALSE(List.Contains("index 10"));
}

TEST(Diagnostics, AFileFailingAtEveryObjectFillsTheListOnce) {
    TPDFDiagnostics List;
    for (size_t I = 0; I < TPDFDiagnostics::MaxItems + 250; ++I)
        List.Add(ekDamagedData, "object " + std::to_string(I), static_cast<int32_t>(I));
    EXPECT_EQ(List.Items().size(), TPDFDiagnostics::MaxItems);
    EXPECT_EQ(List.Dropped(), 250u);
    EXPECT_EQ(List.Items().back().ObjNum, static_cast<int32_t>(TPDFDiagnostics::MaxItems - 1));
    List.Clear();
    EXPECT_TRUE(List.Empty());
    EXPECT_EQ(List.Dropped(), 0u);
}

TEST(Diagnostics, LocateKeepsWhatIsKnown) {
    EVelmoError E("cut short", ekDamagedData);
    E.Locate(7, 100);
    E.Locate(8, 200);  // an outer caller knows less than the inner one
    EXPECT_EQ(E.ObjectNumber(), 7);
    EXPECT_EQ(E.Offset(), 100);
}

}  // namespace
}  // namespace velmo
