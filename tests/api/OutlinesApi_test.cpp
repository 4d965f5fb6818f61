// Outline items, destinations, actions and the open action through the
// public class: ID handling, ranges, unit conversion and what is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

constexpr double kEps = 1e-6;

// A library whose selected document has three 612 x 792 pages.
void ThreePages(TVelmoPDFImpl& L) {
    ASSERT_EQ(L.NewPages(2), 3);
    for (int32_t P = 1; P <= 3; ++P) {
        ASSERT_EQ(L.SelectPage(P), 1);
        ASSERT_EQ(L.SetPageDimensions(612, 792), 1);
    }
    ASSERT_EQ(L.SelectPage(1), 1);
}

TPDFObject* Followed(TPDFObject* O) {
    if (O != nullptr && O->SpyType == TPDFIndRef::Tag) return static_cast<TPDFIndRef*>(O)->Obj();
    return O;
}

// The array a destination ID names (a reference followed); nil else.
TPDFArray* DestArray(TVelmoPDFImpl& L, int32_t DestID) {
    auto* O = static_cast<TPDFObject*>(L.IDToObject(DestID, TVPLIDKind::idDestination));
    return ObjAs<TPDFArray>(Followed(O));
}

// The fit name and the numbers after it, e.g. "XYZ 0 700 16.01".
std::string DestText(TPDFArray* A) {
    if (A == nullptr) return "<none>";
    std::string S;
    for (int32_t I = 1; I < A->Count(); ++I) {
        TPDFObject* O = A->GetItem(I);
        if (!S.empty()) S += ' ';
        if (auto* N = ObjAs<TPDFName>(O)) S += N->FValue;
        else if (auto* V = ObjAs<TPDFNumeric>(O)) {
            char Buf[32];
            std::snprintf(Buf, sizeof Buf, "%g", V->AsDouble());
            S += Buf;
        } else S += '?';
    }
    return S;
}

std::string OutlineDestText(TVelmoPDFImpl& L, int32_t Item) {
    return DestText(DestArray(L, L.GetOutlineDest(Item)));
}

std::string OpenDestText(TVelmoPDFImpl& L) {
    return DestText(DestArray(L, L.GetOpenActionDestination()));
}

TEST(OutlinesApi, TreeBuiltWalkedAndMoved) {
    TVelmoPDFImpl L;
    ThreePages(L);
    const int32_t A = L.NewOutline(0, u"A", 1, 10);
    ASSERT_NE(A, 0);
    const int32_t A1 = L.NewOutline(A, u"A1", 2, 10);
    const int32_t B = L.NewStaticOutline(0, u"B");
    ASSERT_NE(A1, 0);
    ASSERT_NE(B, 0);
    // A parent that is no outline item: another kind of ID, a forged value.
    const int32_t Doc = L.SelectedDocument();
    EXPECT_EQ(L.NewOutline(Doc, u"X", 1, 0), 0);
    EXPECT_EQ(L.NewStaticOutline(Doc, u"X"), 0);
    EXPECT_EQ(L.NewStaticOutline(12345, u"X"), 0);
    EXPECT_EQ(L.OutlineCount(), 3);

    std::vector<std::u16string> Titles;
    for (int32_t I = 1; I <= L.OutlineCount(); ++I) Titles.push_back(L.OutlineTitle(L.GetOutlineID(I)));
    EXPECT_EQ(Titles, (std::vector<std::u16string>{u"A", u"A1", u"B"}));
    EXPECT_EQ(L.GetOutlineID(0), 0);
    EXPECT_EQ(L.GetOutlineID(4), 0);

    // The same item gets the same ID however it is reached.
    EXPECT_EQ(L.GetFirstOutline(), A);
    EXPECT_EQ(L.GetOutlineID(2), A1);
    EXPECT_EQ(L.GetFirstChildOutline(A), A1);
    EXPECT_EQ(L.GetParentOutline(A1), A);
    EXPECT_EQ(L.GetNextOutline(A), B);
    EXPECT_EQ(L.GetPrevOutline(B), A);
    EXPECT_EQ(L.GetNextOutline(B), 0);
    EXPECT_EQ(L.GetParentOutline(A), 0);
    EXPECT_EQ(L.CompareOutlines(L.GetOutlineID(1), A), 1);
    EXPECT_EQ(L.CompareOutlines(A, B), 0);
    EXPECT_GT(L.GetOutlineObjectNumber(A), 0);
    EXPECT_EQ(L.GetOutlineObjectNumber(Doc), 0);

    EXPECT_EQ(L.MoveOutlineAfter(A, A), 0);
    EXPECT_EQ(L.MoveOutlineAfter(A, A1), 0);  // into its own subtree
    EXPECT_EQ(L.GetParentOutline(A1), A);
    EXPECT_EQ(L.MoveOutlineBefore(B, 0), 0);
    EXPECT_EQ(L.MoveOutlineBefore(B, A), 1);
    EXPECT_EQ(L.GetFirstOutline(), B);
    EXPECT_EQ(L.GetNextOutline(B), A);

    EXPECT_EQ(L.SetOutlineTitle(B, u"\u0411"), 1);
    EXPECT_EQ(L.OutlineTitle(B), u"\u0411");
    EXPECT_EQ(L.SetOutlineStyle(B, 1, 1), 1);
    EXPECT_EQ(L.GetOutlineStyle(B), 3);
    EXPECT_EQ(L.SetOutlineStyle(B, 0, 1), 1);
    EXPECT_EQ(L.GetOutlineStyle(B), 2);
    EXPECT_EQ(L.SetOutlineColor(B, 1, 0.5, 0), 1);
    EXPECT_NEAR(L.GetOutlineColor(B, 1), 0.5, kEps);  // components from 0
    EXPECT_EQ(L.SetOutlineTitle(Doc, u"X"), 0);
}

TEST(OutlinesApi, RemovedItemsAndClosedDocumentsResolveToNothing) {
    TVelmoPDFImpl L;
    ThreePages(L);
    const int32_t A = L.NewOutline(0, u"A", 1, 0);
    const int32_t A1 = L.NewOutline(A, u"A1", 2, 0);
    const int32_t B = L.NewOutline(0, u"B", 3, 0);
    const int32_t Dest = L.GetOutlineDest(B);
    ASSERT_NE(Dest, 0);
    EXPECT_EQ(L.RemoveOutline(A), 1);
    for (int32_t Gone : {A, A1}) {
        EXPECT_EQ(L.OutlineTitle(Gone), u"");
        EXPECT_EQ(L.GetOutlineObjectNumber(Gone), 0);
        EXPECT_EQ(L.GetNextOutline(Gone), 0);
        EXPECT_EQ(L.RemoveOutline(Gone), 0);
        EXPECT_EQ(L.NewOutline(Gone, u"X", 1, 0), 0);
    }
    EXPECT_EQ(L.OutlineCount(), 1);
    EXPECT_EQ(L.GetFirstOutline(), B);

    // Replacing an item's target lets its old destination go.
    ASSERT_EQ(L.SetOutlineWebLink(B, u"https://example.org/"), 1);
    EXPECT_EQ(L.GetDestType(Dest), 0);
    EXPECT_EQ(L.GetDestPage(Dest), 0);

    // An open action's destination dies with the open action.
    ASSERT_EQ(L.SetOpenActionDestination(2, -1), 1);
    const int32_t Open = L.GetOpenActionDestination();
    EXPECT_EQ(L.GetDestPage(Open), 2);
    EXPECT_EQ(L.RemoveOpenAction(), 1);
    EXPECT_EQ(L.RemoveOpenAction(), 0);
    EXPECT_EQ(L.GetDestPage(Open), 0);
    EXPECT_EQ(L.GetOpenActionDestination(), 0);

    // Everything of a closed document.
    const int32_t Doc = L.SelectedDocument();
    ASSERT_NE(L.NewDocument(), 0);
    EXPECT_EQ(L.RemoveDocument(Doc), 1);
    EXPECT_EQ(L.OutlineTitle(B), u"");
    EXPECT_EQ(L.GetOutlineActionID(B), 0);
}

TEST(OutlinesApi, OutlineZoomsAndTheirViews) {
    struct Case {
        int32_t Zoom, Result;
        const char* View;  // the item's destination after the call
    };
    // Zooms the document cannot show as a plain percentage are still XYZ
    // views: a destination holding only its page is invalid.
    const Case Cases[] = {
        {-3, 0, "XYZ 0 692 1"},      {-2, 1, "FitH 692"},         {-1, 1, "Fit"},
        {0, 1, "XYZ 0 692 0"},       {1600, 1, "XYZ 0 692 16"},   {1601, 1, "XYZ 0 692 16.01"},
        {2000, 1, "XYZ 0 692 20"},   {6400, 1, "XYZ 0 692 64"},   {6401, 0, "XYZ 0 692 1"},
    };
    for (const Case& C : Cases) {
        TVelmoPDFImpl L;
        ThreePages(L);
        ASSERT_EQ(L.SetOrigin(1), 1);  // positions from the top
        const int32_t Item = L.NewStaticOutline(0, u"T");
        ASSERT_EQ(L.SetOutlineDestinationZoom(Item, 2, 100, 100), 1);
        EXPECT_EQ(L.SetOutlineDestinationZoom(Item, 2, 100, C.Zoom), C.Result) << C.Zoom;
        EXPECT_EQ(OutlineDestText(L, Item), C.View) << C.Zoom;
        EXPECT_EQ(L.GetOutlinePage(Item), 2) << C.Zoom;
    }
}

TEST(OutlinesApi, OpenActionZoomsAndTheirViews) {
    struct Case {
        int32_t Zoom, Result;
        const char* View;
    };
    const Case Cases[] = {
        {-3, 0, "<none>"}, {-2, 1, "FitH 792"},     {-1, 1, "Fit"},
        {0, 1, "XYZ 0 792 0"},  {1601, 1, "XYZ 0 792 16.01"}, {2000, 1, "XYZ 0 792 20"},
        {6400, 1, "XYZ 0 792 64"}, {6401, 0, "<none>"},
    };
    for (const Case& C : Cases) {
        TVelmoPDFImpl L;
        ThreePages(L);
        EXPECT_EQ(L.SetOpenActionDestination(3, C.Zoom), C.Result) << C.Zoom;
        EXPECT_EQ(OpenDestText(L), C.View) << C.Zoom;
    }
    TVelmoPDFImpl L;
    ThreePages(L);
    EXPECT_EQ(L.SetOpenActionDestination(4, 100), 0);
    EXPECT_EQ(L.SetOpenActionDestination(0, 100), 0);
    EXPECT_EQ(L.GetOpenActionDestination(), 0);
}

TEST(OutlinesApi, DestTypeAndZoomOutsideTheirRangesChangeNothing) {
    TVelmoPDFImpl L;
    ThreePages(L);
    const int32_t Item = L.NewOutline(0, u"T", 2, 100);
    const std::string Before = OutlineDestText(L, Item);
    const int32_t Dest = L.NewDestination(1, 100, 2, 0, 0, 0, 0);
    ASSERT_NE(Dest, 0);
    ASSERT_EQ(L.SetOpenActionDestination(1, -1), 1);
    for (int32_t Type : {0, 9, -1}) {
        SCOPED_TRACE(Type);
        EXPECT_EQ(L.SetOutlineDestinationFull(Item, 1, 100, Type, 1, 2, 3, 4), 0);
        EXPECT_EQ(L.SetOutlineRemoteDestination(Item, u"other.pdf", 1, 100, Type, 1, 2, 3, 4, 1), 0);
        EXPECT_EQ(L.NewDestination(1, 100, Type, 1, 2, 3, 4), 0);
        EXPECT_EQ(L.SetDestProperties(Dest, 100, Type, 1, 2, 3, 4), 0);
        EXPECT_EQ(L.SetOpenActionDestinationFull(1, 100, Type, 1, 2, 3, 4), 0);
    }
    for (int32_t Zoom : {-1, 6401}) {
        SCOPED_TRACE(Zoom);
        EXPECT_EQ(L.SetOutlineDestinationFull(Item, 1, Zoom, 1, 1, 2, 3, 4), 0);
        EXPECT_EQ(L.SetDestProperties(Dest, Zoom, 1, 1, 2, 3, 4), 0);
        EXPECT_EQ(L.SetOpenActionDestinationFull(1, Zoom, 1, 1, 2, 3, 4), 0);
    }
    EXPECT_EQ(OutlineDestText(L, Item), Before);
    EXPECT_EQ(L.GetOutlineActionID(Item), 0);
    EXPECT_EQ(DestText(DestArray(L, Dest)), "Fit");
    EXPECT_EQ(OpenDestText(L), "Fit");

    // Full forms inside the ranges: 6400 percent is an XYZ view too.
    EXPECT_EQ(L.SetOutlineDestinationFull(Item, 3, 6400, 1, 10, 20, 0, 0), 1);
    EXPECT_EQ(OutlineDestText(L, Item), "XYZ 10 20 64");
    EXPECT_EQ(L.SetOutlineDestinationFull(Item, 3, 0, 5, 10, 20, 30, 5), 1);
    EXPECT_EQ(OutlineDestText(L, Item), "FitR 10 5 30 20");
    EXPECT_EQ(L.SetOpenActionDestinationFull(2, 0, 7, 0, 300, 0, 0), 1);
    EXPECT_EQ(OpenDestText(L), "FitBH 300");
}

TEST(OutlinesApi, DestinationToAMissingPageLeavesTheItemUnchanged) {
    TVelmoPDFImpl L;
    ThreePages(L);
    ASSERT_EQ(L.SetOrigin(1), 1);
    const int32_t Item = L.NewOutline(0, u"T", 2, 100);
    const std::string Before = OutlineDestText(L, Item);
    EXPECT_EQ(L.SetOutlineDestination(Item, 4, 50), 0);
    EXPECT_EQ(L.SetOutlineDestinationZoom(Item, 0, 50, 100), 0);
    EXPECT_EQ(L.SetOutlineDestinationZoom(Item, 9, 50, 2000), 0);
    EXPECT_EQ(L.SetOutlineDestinationFull(Item, 4, 100, 2, 0, 0, 0, 0), 0);
    EXPECT_EQ(OutlineDestText(L, Item), Before);
    EXPECT_EQ(L.GetOutlinePage(Item), 2);
    EXPECT_EQ(L.SetOutlineDestination(Item, 3, 50), 1);
    EXPECT_EQ(OutlineDestText(L, Item), "XYZ 0 742 0");
    EXPECT_EQ(L.GetOutlinePage(Item), 3);
    // A new item to a page the document lacks is refused and adds nothing:
    // its destination would name the page by a bare number.
    for (const int32_t Page : {4, 99, 0, -1}) {
        EXPECT_EQ(L.NewOutline(0, u"X", Page, 50), 0) << Page;
        EXPECT_EQ(L.NewOutline(Item, u"X", Page, 50), 0) << Page;
    }
    EXPECT_EQ(L.OutlineCount(), 1);
}

TEST(OutlinesApi, DestinationValuesInTheCallersUnitsAndOrigin) {
    TVelmoPDFImpl L;
    ThreePages(L);
    ASSERT_EQ(L.SetMeasurementUnits(1), 1);  // millimetres
    ASSERT_EQ(L.SetOrigin(1), 1);            // top left
    const int32_t D = L.NewDestination(2, 150, 1, 10, 20, 0, 0);
    ASSERT_NE(D, 0);
    TPDFArray* A = DestArray(L, D);
    ASSERT_NE(A, nullptr);
    ASSERT_EQ(A->Count(), 5);
    EXPECT_NEAR(ObjAs<TPDFNumeric>(A->GetItem(2))->AsDouble(), 10 * 72 / 25.4, 1e-4);
    EXPECT_NEAR(ObjAs<TPDFNumeric>(A->GetItem(3))->AsDouble(), 792 - 20 * 72 / 25.4, 1e-4);
    EXPECT_EQ(L.GetDestPage(D), 2);
    EXPECT_EQ(L.GetDestType(D), 1);
    EXPECT_NEAR(L.GetDestValue(D, 1), 10, 1e-6);
    EXPECT_NEAR(L.GetDestValue(D, 2), 20, 1e-6);
    EXPECT_NEAR(L.GetDestValue(D, 5), 150, 1e-6);
    EXPECT_EQ(L.GetDestValue(D, 3), 0.0);  // XYZ has no bottom
    EXPECT_EQ(L.SetDestValue(D, 3, 5), 0);
    EXPECT_EQ(L.SetDestValue(D, 5, 200), 1);
    EXPECT_NEAR(ObjAs<TPDFNumeric>(A->GetItem(4))->AsDouble(), 2, kEps);
    EXPECT_EQ(L.SetDestValue(D, 2, 30), 1);
    EXPECT_NEAR(L.GetDestValue(D, 2), 30, 1e-6);

    // Rebuilt in points, unconverted, after the page.
    EXPECT_EQ(L.SetDestProperties(D, 0, 5, 1, 2, 3, 4), 1);
    EXPECT_EQ(DestText(A), "FitR 1 4 3 2");
    EXPECT_EQ(L.GetDestPage(D), 2);
    EXPECT_EQ(L.GetDestType(D), 5);
    EXPECT_EQ(L.SetDestProperties(D, 250, 1, 7, 8, 0, 0), 1);
    EXPECT_EQ(DestText(A), "XYZ 7 8 2.5");
    EXPECT_EQ(L.NewDestination(4, 100, 1, 0, 0, 0, 0), 0);
}

// Keys of the destination tree written as UTF-16 text strings (as some
// producers do) are found by the name they spell, Latin or not; a key in
// bytes is still found by its bytes.
TEST(OutlinesApi, NamedDestinationKeysInUtf16) {
    const std::string Pdf = vpltest::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 5 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Names [ (plain) [4 0 R /Fit] <FEFF00690064> [3 0 R /Fit] "
        "<FEFF0413043B04300432> [4 0 R /FitH 10] ] >>",
    });
    TVelmoPDFImpl L;
    ASSERT_EQ(L.LoadFromString(Pdf, u""), 1);
    const std::vector<std::pair<std::u16string, int32_t>> Cases = {
        {u"id", 1}, {u"\u0413\u043B\u0430\u0432", 2}, {u"plain", 2}, {u"other", 0}};
    for (const auto& [Name, Page] : Cases) {
        const int32_t D = L.GetNamedDestination(Name);
        EXPECT_EQ(D != 0 ? L.GetDestPage(D) : 0, Page);
    }
}

TEST(OutlinesApi, NamedDestinations) {
    TVelmoPDFImpl L;
    ThreePages(L);
    const int32_t D = L.NewDestination(3, 0, 2, 0, 0, 0, 0);
    EXPECT_EQ(L.NewNamedDestination(u"Chapter", D), 1);
    EXPECT_EQ(L.NewNamedDestination(u"Nothing", 0), 0);
    const int32_t Named = L.GetNamedDestination(u"Chapter");
    ASSERT_NE(Named, 0);
    EXPECT_EQ(L.GetDestPage(Named), 3);
    EXPECT_EQ(L.GetNamedDestination(u"Missing"), 0);

    const int32_t Item = L.NewStaticOutline(0, u"T");
    EXPECT_EQ(L.GetOutlinePage(Item), 0);
    EXPECT_EQ(L.SetOutlineNamedDestination(Item, u"Chapter"), 1);
    const int32_t ItemDest = L.GetOutlineDest(Item);
    EXPECT_EQ(L.GetDestName(ItemDest), u"Chapter");
    EXPECT_EQ(L.GetDestPage(ItemDest), 3);
    EXPECT_EQ(L.GetDestType(ItemDest), 2);
    EXPECT_EQ(L.GetOutlinePage(Item), 3);
    EXPECT_EQ(L.GetDestName(D), u"");
}

TEST(OutlinesApi, ActionsOfItems) {
    TVelmoPDFImpl L;
    ThreePages(L);
    const int32_t Item = L.NewStaticOutline(0, u"T");
    EXPECT_EQ(L.GetOutlineActionID(Item), 0);
    EXPECT_EQ(L.SetOutlineWebLink(Item, u"https://example.org/a"), 1);
    int32_t Action = L.GetOutlineActionID(Item);
    EXPECT_EQ(L.GetActionType(Action), u"URI");
    EXPECT_EQ(L.GetOutlineWebLink(Item), u"https://example.org/a");
    EXPECT_EQ(L.GetOutlineDest(Item), 0);

    const int32_t Script = L.NewStaticOutline(0, u"S");
    EXPECT_EQ(L.SetOutlineJavaScript(Script, u"app.alert('\u00e9');"), 1);
    EXPECT_EQ(L.GetOutlineJavaScript(Script), u"app.alert('\u00e9');");
    EXPECT_EQ(L.GetActionType(L.GetOutlineActionID(Script)), u"JavaScript");

    EXPECT_EQ(L.SetOutlineOpenFile(Item, u"notes.txt"), 1);
    Action = L.GetOutlineActionID(Item);
    EXPECT_EQ(L.GetActionType(Action), u"Launch");
    EXPECT_EQ(L.GetOutlineOpenFile(Item), u"notes.txt");

    // A URL written into the action's filespec.
    EXPECT_EQ(L.SetActionURL(Action, u"https://example.org/b"), 1);
    EXPECT_EQ(L.GetActionURL(Action), u"https://example.org/b");
    EXPECT_EQ(L.SetActionURL(L.SelectedDocument(), u"x"), 0);
    EXPECT_EQ(L.GetActionType(Item), u"");  // an outline ID is no action ID

    // A remote go-to counts pages of the other file and is only read.
    EXPECT_EQ(L.SetOutlineRemoteDestination(Item, u"other.pdf", 5, 0, 2, 0, 0, 0, 0, 1), 1);
    Action = L.GetOutlineActionID(Item);
    EXPECT_EQ(L.GetActionType(Action), u"GoToR");
    const int32_t Remote = L.GetActionDest(Action);
    TPDFArray* RemoteArray = DestArray(L, Remote);
    ASSERT_NE(RemoteArray, nullptr);
    auto* First = ObjAs<TPDFNumeric>(RemoteArray->GetItem(0));
    ASSERT_NE(First, nullptr);
    const int32_t Expected = First->AsInteger() + 1;
    EXPECT_EQ(L.GetDestPage(Remote), Expected);
    EXPECT_EQ(L.GetOutlinePage(Item), Expected);
    EXPECT_EQ(L.GetDestPage(Action), Expected);
    EXPECT_NE(ObjAs<TPDFNumeric>(RemoteArray->GetItem(0)), nullptr);

    // A shared action becomes the item's own.
    EXPECT_EQ(L.CloneOutlineAction(Item), 1);
    EXPECT_EQ(L.GetActionType(L.GetOutlineActionID(Item)), u"GoToR");
}

TEST(OutlinesApi, SavedAndLoadedBack) {
    std::string Saved;
    {
        TVelmoPDFImpl L;
        ThreePages(L);
        const int32_t A = L.NewOutline(0, u"A", 2, 300);
        const int32_t A1 = L.NewStaticOutline(A, u"A1");
        const int32_t B = L.NewStaticOutline(0, u"B");
        ASSERT_EQ(L.SetOutlineWebLink(A1, u"https://example.org/"), 1);
        ASSERT_EQ(L.SetOutlineDestinationZoom(B, 3, 100, 2000), 1);
        ASSERT_EQ(L.CloseOutline(A), 1);
        // Handed-out objects that died before the save are not written.
        const int32_t D = L.NewDestination(1, 0, 2, 0, 0, 0, 0);
        ASSERT_NE(D, 0);
        ASSERT_EQ(L.SetOpenActionDestination(1, -1), 1);
        ASSERT_NE(L.GetOpenActionDestination(), 0);
        ASSERT_EQ(L.SetOpenActionMenu(u"FullScreen"), 1);
        Saved = L.SaveToString();
    }
    ASSERT_FALSE(Saved.empty());
    ASSERT_NE(Saved.find("/FullScreen"), std::string::npos);  // objects written plainly
    EXPECT_EQ(Saved.find("/Fit"), std::string::npos);
    TVelmoPDFImpl L;
    ASSERT_NE(L.LoadFromString(Saved, u""), 0);
    ASSERT_EQ(L.OutlineCount(), 3);
    const int32_t A = L.GetOutlineID(1), A1 = L.GetOutlineID(2), B = L.GetOutlineID(3);
    EXPECT_EQ(L.OutlineTitle(A), u"A");
    EXPECT_EQ(L.GetParentOutline(A1), A);
    EXPECT_EQ(L.OutlineTitle(B), u"B");
    EXPECT_EQ(L.GetOutlinePage(A), 2);
    EXPECT_EQ(L.GetOutlineWebLink(A1), u"https://example.org/");
    EXPECT_EQ(OutlineDestText(L, B), "XYZ 0 100 20");
    EXPECT_EQ(L.GetOpenActionDestination(), 0);
}

// A document written by hand: an outline item whose destination names its
// page by number, and a page with a link annotation and a URI annotation.
std::string LinkFile() {
    const std::vector<std::string> Objs = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R] >>",
        "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
        "<< /Title (Numbered) /Parent 4 0 R /Dest [0 /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [8 0 R /FitH 500] >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (https://x.example/) >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    };
    return vpltest::PdfFromObjects(Objs, "1.4");
}

TEST(OutlinesApi, LoadedDestinationsAndAnnotations) {
    TVelmoPDFImpl L;
    ASSERT_NE(L.LoadFromString(LinkFile(), u""), 0);
    const int32_t Item = L.GetFirstOutline();
    ASSERT_NE(Item, 0);
    EXPECT_EQ(L.OutlineTitle(Item), u"Numbered");
    const int32_t Dest = L.GetOutlineDest(Item);
    EXPECT_EQ(L.GetDestPage(Dest), 1);
    EXPECT_EQ(L.GetOutlinePage(Item), 1);
    // Reading changes nothing: the number stays.
    EXPECT_NE(ObjAs<TPDFNumeric>(DestArray(L, Dest)->GetItem(0)), nullptr);

    ASSERT_EQ(L.SelectPage(1), 1);
    const int32_t Link = L.GetAnnotDest(1);
    EXPECT_EQ(L.GetDestPage(Link), 2);
    EXPECT_EQ(L.GetDestType(Link), 3);
    EXPECT_NEAR(L.GetDestValue(Link, 2), 500, kEps);
    EXPECT_EQ(L.GetAnnotActionID(1), 0);
    EXPECT_EQ(L.GetAnnotDest(2), 0);
    const int32_t Uri = L.GetAnnotActionID(2);
    EXPECT_EQ(L.GetActionType(Uri), u"URI");
    EXPECT_EQ(L.GetAnnotDest(3), 0);
    EXPECT_EQ(L.GetAnnotActionID(0), 0);
}

TEST(OutlinesApi, OpenActionKeepsTheSelectedPageAndFont) {
    TVelmoPDFImpl L;
    ThreePages(L);
    ASSERT_NE(L.AddStandardFont(4), 0);
    ASSERT_EQ(L.SelectPage(2), 1);
    ASSERT_EQ(L.SetTextSize(20), 1);
    EXPECT_EQ(L.SetOpenActionDestination(3, 100), 1);
    EXPECT_EQ(L.SelectedPage(), 2);
    EXPECT_NEAR(L.GetTextSize(), 20, kEps);
    EXPECT_EQ(L.SetOpenActionDestinationFull(1, 100, 2, 0, 0, 0, 0), 1);
    EXPECT_EQ(L.SelectedPage(), 2);
    EXPECT_NEAR(L.GetTextSize(), 20, kEps);
    EXPECT_EQ(L.DrawText(10, 10, u"Text"), 1);

    EXPECT_EQ(L.SetOpenActionMenu(u"FullScreen"), 1);
    EXPECT_EQ(L.GetOpenActionDestination(), 0);
    EXPECT_EQ(L.SetPageActionMenu(u"NextPage"), 1);
    EXPECT_EQ(L.RemoveOpenAction(), 1);
}

}  // namespace
}  // namespace velmo
