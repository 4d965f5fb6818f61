// The document's tables over a table that records what the document asks of
// it: sizes accepted and refused, failed allocations, look-ups by address,
// drawing through the document and freeing with it.
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <stdexcept>
#include <vector>

#include "document/Document.h"
#include "document/EngineServices.h"
#include "document/TableBase.h"

namespace velmo {
namespace {

struct TTableLog {
    int32_t Made = 0;
    int32_t Freed = 0;
};

class TFakeTable : public TPDFTableBase {
public:
    TFakeTable(TTableLog& ALog, int32_t ARows, int32_t AColumns)
        : Log(ALog), Rows(ARows), Columns(AColumns) {
        ++Log.Made;
    }
    ~TFakeTable() override { ++Log.Freed; }

    double DrawTableRows(double Left, double Top, double Height, int32_t FirstRow,
                         int32_t LastRow, TPDFDocument* Doc) override {
        Calls.push_back({Left, Top, Height, FirstRow, LastRow, Doc});
        return Height / 2;
    }

    struct TCall {
        double Left, Top, Height;
        int32_t FirstRow, LastRow;
        TPDFDocument* Doc;
    };
    TTableLog& Log;
    int32_t Rows, Columns;
    std::vector<TCall> Calls;
};

// Services whose table factory makes fake tables, for the test's documents.
class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        Services.NewTable = [this](int32_t R, int32_t C) -> std::unique_ptr<TPDFTableBase> {
            ++Asked;
            return std::make_unique<TFakeTable>(Log, R, C);
        };
    }

    TPDFEngineServices Services;
    TTableLog Log;
    int32_t Asked = 0;
};

TEST_F(Tables, SizesAcceptedAndRefused) {
    struct TCase {
        int32_t Rows, Columns;
        bool Made;
    };
    const TCase Cases[] = {
        {0, 5, false},          {5, 0, false},        {-1, 3, false},
        {3, INT32_MIN, false},  {1, 1, true},         {200, 7, true},
        {4000, 4000, true},     // exactly 16 million cells
        {1, 16'000'000, true},  {16'000'000, 1, true},
        {4000, 4001, false},    {16'000'001, 1, false},
        // The product overflows 32 bits.
        {65536, 65536, false},  {INT32_MAX, INT32_MAX, false},
        {INT32_MAX, 1, false},
    };
    TPDFDocument Doc(Services);
    size_t Kept = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Rows) + " x " + std::to_string(C.Columns));
        const int32_t AskedBefore = Asked;
        TPDFTableBase* T = Doc.CreateTable(C.Rows, C.Columns);
        EXPECT_EQ(T != nullptr, C.Made);
        // A refused size never reaches the table's constructor.
        EXPECT_EQ(Asked - AskedBefore, C.Made ? 1 : 0);
        if (T) {
            ++Kept;
            auto* F = dynamic_cast<TFakeTable*>(T);
            ASSERT_NE(F, nullptr);
            EXPECT_EQ(F->Rows, C.Rows);
            EXPECT_EQ(F->Columns, C.Columns);
            EXPECT_EQ(Doc.FTables.back().get(), T);
        }
        EXPECT_EQ(Doc.FTables.size(), Kept);
    }
}

TEST_F(Tables, RefusedOrFailedAllocationGivesNoTable) {
    struct TCase {
        const char* Name;
        TPDFTableFactory Factory;
    };
    const TCase Cases[] = {
        {"no factory", nullptr},
        {"refused", [](int32_t, int32_t) { return std::unique_ptr<TPDFTableBase>(); }},
        {"bad_alloc",
         [](int32_t, int32_t) -> std::unique_ptr<TPDFTableBase> { throw std::bad_alloc(); }},
        {"length_error",
         [](int32_t, int32_t) -> std::unique_ptr<TPDFTableBase> {
             throw std::length_error("vector");
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Services.NewTable = C.Factory;
        TPDFDocument Doc(Services);
        TPDFTableBase* T = nullptr;
        EXPECT_NO_THROW(T = Doc.CreateTable(10, 10));
        EXPECT_EQ(T, nullptr);
        EXPECT_TRUE(Doc.FTables.empty());
        EXPECT_TRUE(Doc.FTableIndex.empty());
    }
}

TEST_F(Tables, FindTableKnowsOnlyItsOwnTables) {
    TPDFDocument Doc(Services), Other(Services);
    TPDFTableBase* A = Doc.CreateTable(2, 2);
    TPDFTableBase* B = Doc.CreateTable(3, 1);
    TPDFTableBase* Foreign = Other.CreateTable(2, 2);
    ASSERT_TRUE(A && B && Foreign);
    EXPECT_EQ(Doc.FindTable(A), A);
    EXPECT_EQ(Doc.FindTable(B), B);
    EXPECT_EQ(Doc.FindTable(Foreign), nullptr);
    EXPECT_EQ(Doc.FindTable(nullptr), nullptr);
    EXPECT_EQ(Other.FindTable(Foreign), Foreign);
    // A refused request adds nothing that could be found.
    EXPECT_EQ(Doc.CreateTable(0, 5), nullptr);
    EXPECT_EQ(Doc.FTables.size(), 2u);
}

TEST_F(Tables, DrawTableRowsHandsTheDocumentToTheTable) {
    TPDFDocument Doc(Services);
    auto* T = dynamic_cast<TFakeTable*>(Doc.CreateTable(5, 2));
    ASSERT_NE(T, nullptr);
    EXPECT_DOUBLE_EQ(Doc.DrawTableRows(T, 36, 800, 700, 2, 0), 350);
    ASSERT_EQ(T->Calls.size(), 1u);
    const TFakeTable::TCall& Call = T->Calls[0];
    EXPECT_EQ(Call.Left, 36);
    EXPECT_EQ(Call.Top, 800);
    EXPECT_EQ(Call.Height, 700);
    EXPECT_EQ(Call.FirstRow, 2);
    EXPECT_EQ(Call.LastRow, 0);
    EXPECT_EQ(Call.Doc, &Doc);
    EXPECT_EQ(Doc.DrawTableRows(nullptr, 0, 0, 100, 1, 1), 0);
}

TEST_F(Tables, TablesLiveUntilTheDocumentIsFreed) {
    {
        TPDFDocument Doc(Services);
        Doc.CreateTable(1, 1);
        Doc.CreateTable(2, 2);
        // Clearing the document's objects keeps its tables.
        Doc.CreateBlank();
        Doc.Reset();
        EXPECT_EQ(Doc.FTables.size(), 2u);
        EXPECT_EQ(Log.Freed, 0);
    }
    EXPECT_EQ(Log.Made, 2);
    EXPECT_EQ(Log.Freed, 2);
}

}  // namespace
}  // namespace velmo
